#include "catalogue/match_name.h"

#include <algorithm>

#include "catalogue/text.h"

namespace notix {
namespace {

constexpr std::size_t kNameTextMax = 255;
constexpr std::size_t kBaseMax = 8;
constexpr std::size_t kExtensionMax = 3;

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Copies `text` lower-cased into `out`; the number of characters.
uint8_t CopyLowered(std::string_view text, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = LowerCaseChar(text[i]);
  return static_cast<uint8_t>(text.size());
}

// One matching step over the remaining name part `s` and pattern part `p`,
// both shortened in place.
bool MatchStep(std::string_view& s, std::string_view& p) {
  bool star = false;
  while (!p.empty() && IsWildcard(p.front())) {
    if (p.front() == '?' && !star) {
      if (!s.empty()) s.remove_prefix(1);
    } else if (p.front() == '*') {
      if (p.size() == 1) {
        s = {};
        p = {};
        return true;
      }
      star = true;
    }
    p.remove_prefix(1);
  }
  std::size_t run = 0;
  while (run < p.size() && !IsWildcard(p[run])) ++run;
  const std::string_view literal = p.substr(0, run);
  p.remove_prefix(run);
  if (s.empty() && literal.empty()) return true;

  // There is no second try at a later occurrence of the literal run.
  std::size_t pos = 0;  // 1-based; 0 when not found
  if (!literal.empty()) {
    const std::size_t found = s.find(literal);
    if (found != std::string_view::npos) pos = found + 1;
  }
  const bool ok = star ? pos > 0 : pos == 1;
  std::size_t from = pos + literal.size();
  if (from == 0) from = 1;
  s = from > s.size() ? std::string_view() : s.substr(from - 1);
  return ok;
}

bool MatchPart(std::string_view s, std::string_view p) {
  bool ok;
  do {
    ok = MatchStep(s, p);
  } while (ok && !(s.empty() && p.empty()));
  return ok;
}

}  // namespace

// A name without a dot gets the extension "*" as literal text, for the
// name as much as for the pattern.
MatchParts::MatchParts(std::string_view text) {
  text = text.substr(0, kNameTextMax);
  if (text.empty()) text = "*.*";
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    baseSize_ = CopyLowered(text.substr(0, kBaseMax), base_);
    extension_[0] = '*';
    extensionSize_ = 1;
    return;
  }
  baseSize_ = CopyLowered(text.substr(0, std::min(dot, kBaseMax)), base_);
  extensionSize_ = CopyLowered(text.substr(dot + 1, kExtensionMax), extension_);
}

bool PartsMatch(const MatchParts& name, const MatchParts& pattern) {
  return MatchPart(name.Base(), pattern.Base()) && MatchPart(name.Extension(), pattern.Extension());
}

bool MatchName(std::string_view name, std::string_view pattern) {
  return PartsMatch(MatchParts(name), MatchParts(pattern));
}

}  // namespace notix
