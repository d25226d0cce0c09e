#pragma once
// The encodings a description file may be written in. Inside, text is
// UTF-8; a file's bytes are decoded when it is read and encoded when it is
// written, in the encoding decided once for the file:
// - code page 437, the PC's own, built in;
// - UTF-8;
// - another single-byte DOS or Windows code page that the C library's iconv
//   knows (866, 850, 852, 1251, 1252, ...), its table read through iconv
//   once, when the code page is first named.
//
// As a text encoding, a code page keeps ASCII as it is (0x01 is a control
// character, not the smiling face the screen draws for it); its upper half
// is its own letters, lines and symbols.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace notix {

class Encoding {
 public:
  static const Encoding kCp437;
  static const Encoding kUtf8;

  // The encoding `name` stands for, in any case: "UTF-8" or "utf8"; a code
  // page's number alone or after "cp", "ibm" or "windows-" ("437", "cp866",
  // "IBM850", "windows-1251"). Nothing for a name that is none of these, or
  // a code page iconv does not know or that is not one byte a character
  // with ASCII in its lower half.
  static std::optional<Encoding> Named(std::string_view name);

  bool IsUtf8() const { return codePage_ == kUtf8Id; }
  // 0 for UTF-8.
  int CodePage() const { return codePage_; }
  // "UTF-8", "437", "866": the name a user gives for it.
  std::string Name() const;

  bool operator==(const Encoding&) const = default;

 private:
  static constexpr uint16_t kUtf8Id = 0;
  explicit constexpr Encoding(uint16_t codePage) : codePage_(codePage) {}

  uint16_t codePage_;
};

inline constexpr Encoding Encoding::kCp437{437};
inline constexpr Encoding Encoding::kUtf8{Encoding::kUtf8Id};

// The encoding a name stands for (Encoding::Named).
inline std::optional<Encoding> EncodingNamed(std::string_view name) {
  return Encoding::Named(name);
}

// Bytes in an encoding, as UTF-8 text.
struct DecodedText {
  std::string Text;  // always valid UTF-8
  // false: some byte was no character in the encoding (a byte that is no
  // valid UTF-8, a byte a code page leaves undefined); each such byte
  // became kStandIn.
  bool Lossless = true;
};
inline constexpr std::string_view kStandIn = "\xEF\xBF\xBD";  // U+FFFD

DecodedText DecodeText(std::string_view bytes, Encoding encoding);

// The UTF-8 text `utf8` in `encoding`; nothing when the encoding lacks one
// of its characters (or the text is no valid UTF-8). Text decoded
// losslessly comes back as the very bytes it was decoded from.
std::optional<std::string> EncodeText(std::string_view utf8, Encoding encoding);

// Whether text in `encoding` can hold the character `cp`.
bool CanHold(Encoding encoding, char32_t cp);

// The byte that stands for `cp` in a code page; nothing when the code page
// lacks it, and always for UTF-8.
std::optional<uint8_t> SingleByteOf(Encoding encoding, char32_t cp);

}  // namespace notix
