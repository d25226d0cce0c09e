#include "catalogue/match_name.h"

#include <algorithm>

#include "codepage/case_folding.h"
#include "codepage/lower_case.h"
#include "codepage/utf8.h"

namespace notix {
namespace {

constexpr std::size_t kNameTextMax = 255;  // bytes
constexpr std::size_t kBaseMax = 8;        // characters
constexpr std::size_t kExtensionMax = 3;   // characters

bool IsWildcard(char c) { return c == '*' || c == '?'; }

bool HasWildcard(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsWildcard(c); });
}

// The bytes of the character `text` starts with; a byte that is no valid
// UTF-8 is a character of its own.
std::size_t CharLength(std::string_view text) {
  if (static_cast<unsigned char>(text.front()) < 0x80) return 1;
  const Utf8Char c = DecodeUtf8(text);
  return c.Status == Utf8Status::kChar ? c.Length : 1;
}

// The first `count` characters of `text`.
std::string_view FirstChars(std::string_view text, std::size_t count) {
  std::size_t end = AsciiPrefix(text.substr(0, count));
  if (end == count) return text.substr(0, end);
  count -= end;
  for (; count > 0 && end < text.size(); --count) end += CharLength(text.substr(end));
  return text.substr(0, end);
}

// The texts compared here are a few characters long: a loop beats a call.
bool StartsWith(std::string_view text, std::string_view start) {
  if (start.size() > text.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (text[i] != start[i]) return false;
  }
  return true;
}

// Where `run` first begins in `text` at the start of a character.
std::size_t Find(std::string_view text, std::string_view run) {
  for (std::size_t at = 0; at + run.size() <= text.size(); at += CharLength(text.substr(at))) {
    if (StartsWith(text.substr(at), run)) return at;
  }
  return std::string_view::npos;
}

// Copies `text` lower-cased into `out`, which holds kCapacity bytes; the
// number of bytes. Lowering a character never makes it longer.
template <std::size_t kCapacity>
uint8_t CopyLowered(std::string_view text, char (&out)[kCapacity]) {
  if (AsciiPrefix(text) == text.size()) {  // most names: no string made
    const std::size_t size = std::min(text.size(), kCapacity);
    std::transform(text.begin(), text.begin() + size, out, LowerAscii);
    return static_cast<uint8_t>(size);
  }
  const std::string lowered = LowerCaseMap(text);
  const std::size_t size = std::min(lowered.size(), kCapacity);
  std::copy_n(lowered.begin(), size, out);
  return static_cast<uint8_t>(size);
}

// One matching step over the remaining name part `s` and pattern part `p`,
// both shortened in place.
bool MatchStep(std::string_view& s, std::string_view& p) {
  bool star = false;
  while (!p.empty() && IsWildcard(p.front())) {
    if (p.front() == '?' && !star) {
      if (!s.empty()) s.remove_prefix(CharLength(s));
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
  // No literal run left: the pattern part is used up, and so must the name
  // part be.
  if (literal.empty()) return s.empty();
  // Without a star the literal run must begin the name part.
  if (!star) {
    if (!StartsWith(s, literal)) return false;
    s.remove_prefix(literal.size());
    return true;
  }
  // After a star: its first occurrence; there is no second try at a later one.
  const std::size_t found = Find(s, literal);
  if (found == std::string_view::npos) return false;
  s.remove_prefix(found + literal.size());
  return true;
}

// `wild`: `p` holds a wildcard. A part without one matches only itself:
// the common extension.
bool MatchPart(std::string_view s, std::string_view p, bool wild) {
  if (!wild) return s.size() == p.size() && StartsWith(s, p);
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
    baseSize_ = CopyLowered(FirstChars(text, kBaseMax), base_);
    extension_[0] = '*';
    extensionSize_ = 1;
  } else {
    baseSize_ = CopyLowered(FirstChars(text.substr(0, dot), kBaseMax), base_);
    extensionSize_ = CopyLowered(FirstChars(text.substr(dot + 1), kExtensionMax), extension_);
  }
  baseIsWild_ = HasWildcard(Base());
  extensionIsWild_ = HasWildcard(Extension());
}

bool PartsMatch(const MatchParts& name, const MatchParts& pattern) {
  // A base that begins with a literal run needs a name that begins with it:
  // most names fail on their first character.
  if (pattern.baseSize_ > 0 && !IsWildcard(pattern.base_[0]) &&
      (name.baseSize_ == 0 || name.base_[0] != pattern.base_[0])) {
    return false;
  }
  return MatchPart(name.Base(), pattern.Base(), pattern.baseIsWild_) &&
         MatchPart(name.Extension(), pattern.Extension(), pattern.extensionIsWild_);
}

bool AnyPartsMatch(const MatchParts& name, std::span<const MatchParts> patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&name](const MatchParts& pattern) { return PartsMatch(name, pattern); });
}

bool MatchName(std::string_view name, std::string_view pattern) {
  return PartsMatch(MatchParts(name), MatchParts(pattern));
}

bool MatchLongName(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) pattern = "*.*";
  const std::size_t patternDot = pattern.rfind('.');
  if (patternDot == std::string_view::npos) return MatchesFolded(name, pattern);
  const std::size_t nameDot = name.rfind('.');
  const std::string_view base = name.substr(0, nameDot);
  const std::string_view extension =
      nameDot == std::string_view::npos ? std::string_view() : name.substr(nameDot + 1);
  return MatchesFolded(base, pattern.substr(0, patternDot)) &&
         MatchesFolded(extension, pattern.substr(patternDot + 1));
}

}  // namespace notix
