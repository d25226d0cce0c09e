#pragma once
// The two encodings text reaches NOTIX in: code page 437, one byte a
// character, and UTF-8. Inside, every character is one code page 437 byte;
// these functions translate at the edges.
//
// As a text encoding, code page 437 keeps ASCII as it is (0x01 is a
// control character, not the smiling face the screen draws for it), and
// its upper half is the PC's letters, lines and symbols.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codepage/utf8.h"

namespace notix {

enum class Encoding { kCp437, kUtf8 };

// The encoding a name stands for: "437" (or "cp437") and "UTF-8" (or
// "utf8"), in any case; nothing for any other text.
std::optional<Encoding> EncodingNamed(std::string_view name);

// One character of UTF-8 at the start of `bytes`: its code point and its
// length, or nothing when the bytes there are not a complete, valid, shortest
// encoding of a code point (surrogates and values above U+10FFFF are not).
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
std::optional<Utf8Char> DecodeUtf8Char(std::string_view bytes);

// Checks UTF-8 a byte at a time, for text read as a stream.
class Utf8Checker {
 public:
  void Feed(uint8_t byte);
  // Every byte so far belongs to a complete, valid character.
  bool Valid() const { return !broken_ && pending_.empty(); }
  // Some byte so far was above 0x7F.
  bool SawHighBytes() const { return sawHigh_; }

 private:
  std::string pending_;  // the start of a character not yet complete
  bool broken_ = false;
  bool sawHigh_ = false;
};

// Text in an encoding, as code page 437 characters.
struct Cp437Text {
  std::string text;
  bool lossless = true;  // false: a character code page 437 lacks, or a byte
                         // that is no character, was replaced by kStandIn
};
inline constexpr char kStandIn = '?';

Cp437Text DecodeText(std::string_view bytes, Encoding encoding);
// Every code page 437 character has a place in both encodings.
std::string EncodeText(std::string_view cp437, Encoding encoding);

// The code page 437 character that stands for `codePoint` in a text file,
// or nothing when the code page lacks it.
std::optional<uint8_t> Cp437TextCharFor(char32_t codePoint);

}  // namespace notix
