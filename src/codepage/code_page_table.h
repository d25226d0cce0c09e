#pragma once
// The table of a single-byte code page: the character of each byte, and the
// byte of each character, for text files in that code page.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace notix {

class CodePageTable {
 public:
  // A byte that stands for no character.
  static constexpr char32_t kNoChar = 0xFFFFFFFF;

  // From the character of each byte (kNoChar for none). A character that
  // two bytes stand for keeps only the first: each character decoded must
  // encode back to the byte it came from.
  explicit CodePageTable(const std::array<char32_t, 256>& chars);

  char32_t CharOf(uint8_t byte) const { return chars_[byte]; }
  // The byte of `cp`, or nothing when the code page lacks it.
  std::optional<uint8_t> ByteOf(char32_t cp) const;

 private:
  struct ByteOfChar {
    char32_t Char;
    uint8_t Byte;
  };
  std::array<char32_t, 256> chars_;
  std::array<ByteOfChar, 256> bytes_{};  // by character, for the way back
  std::size_t byteCount_ = 0;
};

// The characters of the code page `iconvName` as the C library's iconv
// converts each byte alone; nothing when iconv does not know it, or it is
// not one byte a character (a byte that starts a longer sequence).
std::optional<std::array<char32_t, 256>> CodePageCharsFromIconv(const std::string& iconvName);

}  // namespace notix
