#pragma once
// Whether a directory entry's name matches one item of the include list.
// A DOS-shaped name (name_rules.h) is matched as DOS matched: name and
// pattern (UTF-8) split into an 8-character base and a 3-character
// extension; case never matters (LowerCaseMap); "?" is one optional
// character; "*" goes on at the first occurrence of the text after it, so
// *ED.TXT selects NOTED.TXT. A long name is matched whole (MatchLongName).

#include <cstdint>
#include <span>
#include <string_view>

namespace notix {

bool MatchName(std::string_view name, std::string_view pattern);

// Whether the long name `name` matches `pattern`: "*" is any run of
// characters, dots included, "?" exactly one character, and case never
// matters (MatchesFolded). The last dot of each starts its extension: a
// pattern with a dot matches the name's base (all before its last dot, the
// whole name when it has none) and its extension (all after it, nothing
// when it has none) apart, so that *.* takes every name and *.conf takes
// ld.so.conf; a pattern without a dot matches the whole name.
bool MatchLongName(std::string_view name, std::string_view pattern);

// A name or a pattern as matching takes it: lower-cased, its base (at most
// 8 characters before the first dot) and its extension (at most 3 after
// it; "*" as literal text when there is no dot). The empty text is "*.*".
class MatchParts {
 public:
  explicit MatchParts(std::string_view text);

  std::string_view Base() const { return {base_, baseSize_}; }
  std::string_view Extension() const { return {extension_, extensionSize_}; }

 private:
  friend bool PartsMatch(const MatchParts& name, const MatchParts& pattern);

  // Up to 8 and 3 characters of up to four bytes each.
  char base_[8 * 4];
  char extension_[3 * 4];
  uint8_t baseSize_ = 0;
  uint8_t extensionSize_ = 0;
  bool baseIsWild_ = false;  // holds "*" or "?"
  bool extensionIsWild_ = false;
};

// MatchName with the name and the pattern split beforehand, for one name
// tested against several patterns or one pattern against many names.
bool PartsMatch(const MatchParts& name, const MatchParts& pattern);
// Whether any of `patterns` matches `name`.
bool AnyPartsMatch(const MatchParts& name, std::span<const MatchParts> patterns);

}  // namespace notix
