#pragma once
// UTF-8, the encoding of host names, text files and terminals in most Linux
// locales. Every reader of UTF-8 decodes through DecodeUtf8, strictly (no
// overlong forms, no surrogates, nothing above U+10FFFF), so that a name, a
// description and a typed key agree on what is a character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notix {

enum class Utf8Status {
  kChar,        // a complete, valid character
  kIncomplete,  // the start of a valid character, cut short by the end of the bytes
  kInvalid,     // no character
};

// The character at the start of some bytes. `Length` counts the bytes it
// covers: for kChar the character's own; for kIncomplete all there are;
// for kInvalid at least one: a byte no character starts with, a start of a
// character up to the byte that broke it off, or the whole of an overlong
// form, a surrogate or a value above U+10FFFF. A reader that resumes after
// `Length` bytes never skips the start of a valid character.
struct Utf8Char {
  Utf8Status Status = Utf8Status::kIncomplete;
  char32_t CodePoint = 0;  // for kChar only
  std::size_t Length = 0;
};

// The character at the start of `bytes`; kIncomplete (of length 0) for no
// bytes at all.
Utf8Char DecodeUtf8(std::string_view bytes);

// The length of the run of ASCII bytes `text` starts with: most text is
// such runs, which every encoding and every case rule leave as they are
// (but for A-Z), so they are taken whole.
inline bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

inline std::size_t AsciiPrefix(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && IsAscii(text[length])) ++length;
  return length;
}

// `c` with A-Z lower-cased, the one case rule every encoding shares.
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-cases A-Z in `text` from `from` on.
inline void LowerAsciiFrom(std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) text[i] = LowerAscii(text[i]);
}

// Appends the UTF-8 form of `cp` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// Checks UTF-8 a byte at a time, for text read as a stream.
class Utf8Checker {
 public:
  void Feed(uint8_t byte);
  void Feed(std::string_view bytes);
  // Every byte so far belongs to a complete, valid character.
  bool Valid() const { return !broken_ && pending_.empty(); }
  // Some byte so far was above 0x7F.
  bool SawHighBytes() const { return sawHigh_; }

 private:
  std::string pending_;  // the start of a character not yet complete
  bool broken_ = false;
  bool sawHigh_ = false;
};

}  // namespace notix
