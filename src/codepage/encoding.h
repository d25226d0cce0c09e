#pragma once
// The two encodings text reaches NOTIX in: code page 437, one byte a
// character, and UTF-8. Inside, every character is one code page 437 byte;
// these functions translate at the edges.
//
// As a text encoding, code page 437 keeps ASCII as it is (0x01 is a
// control character, not the smiling face the screen draws for it), and
// its upper half is the PC's letters, lines and symbols.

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

// Text in an encoding, as code page 437 characters.
struct Cp437Text {
  std::string Text;
  bool Lossless = true;  // false: a character code page 437 lacks, or a byte
                         // that is no character, was replaced by kStandIn
};
inline constexpr char kStandIn = '?';

Cp437Text DecodeText(std::string_view bytes, Encoding encoding);
// Every code page 437 character has a place in both encodings.
std::string EncodeText(std::string_view cp437, Encoding encoding);

}  // namespace notix
