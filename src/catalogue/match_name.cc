#include "catalogue/match_name.h"

#include <string>

#include "catalogue/text.h"

namespace notix {
namespace {

constexpr std::size_t kNameTextMax = 255;
constexpr std::size_t kBaseMax = 8;
constexpr std::size_t kExtensionMax = 3;

struct NameParts {
  std::string base;
  std::string extension;
};

// A name without a dot gets the extension "*" as literal text, for the
// name as much as for the pattern.
NameParts Prepare(std::string_view text) {
  std::string lower = LowerCaseMap(Cut(text, kNameTextMax));
  if (lower.empty()) lower = "*.*";
  std::size_t dot = lower.find('.');
  if (dot == std::string::npos) return {Cut(lower, kBaseMax), "*"};
  return {Cut(lower.substr(0, dot), kBaseMax), lower.substr(dot + 1, kExtensionMax)};
}

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// One matching step over the remaining name part `s` and pattern part `p`,
// both shortened in place.
bool MatchStep(std::string& s, std::string& p) {
  bool star = false;
  std::string literal;
  while (!p.empty() && IsWildcard(p.front())) {
    if (p.front() == '?' && !star) {
      if (!s.empty()) s.erase(0, 1);
    } else if (p.front() == '*') {
      if (p.size() == 1) {
        s.clear();
        p.clear();
        return true;
      }
      star = true;
    }
    p.erase(0, 1);
  }
  while (!p.empty() && !IsWildcard(p.front())) {
    literal.push_back(p.front());
    p.erase(0, 1);
  }
  if (s.empty() && literal.empty()) return true;

  // There is no second try at a later occurrence of the literal run.
  std::size_t pos = 0;  // 1-based; 0 when not found
  if (!literal.empty()) {
    std::size_t found = s.find(literal);
    if (found != std::string::npos) pos = found + 1;
  }
  bool ok = star ? pos > 0 : pos == 1;
  std::size_t from = pos + literal.size();
  if (from == 0) from = 1;
  s = from > s.size() ? std::string() : s.substr(from - 1);
  return ok;
}

bool MatchPart(std::string s, std::string p) {
  bool ok;
  do {
    ok = MatchStep(s, p);
  } while (ok && !(s.empty() && p.empty()));
  return ok;
}

}  // namespace

bool MatchName(std::string_view name, std::string_view pattern) {
  NameParts n = Prepare(name);
  NameParts p = Prepare(pattern);
  return MatchPart(n.base, p.base) && MatchPart(n.extension, p.extension);
}

}  // namespace notix
