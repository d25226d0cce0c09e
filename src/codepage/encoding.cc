#include "codepage/encoding.h"

#include <strings.h>
#include <algorithm>
#include <array>

#include "codepage/cp437.h"

namespace notix {
namespace {

constexpr uint8_t kHighHalf = 0x80;

// The upper half of code page 437 by code point, for the way back.
struct HighChar {
  char32_t CodePoint;
  uint8_t Byte;
};

std::array<HighChar, 128> MakeHighChars() {
  std::array<HighChar, 128> chars{};
  for (int i = 0; i < 128; ++i) {
    const auto byte = static_cast<uint8_t>(kHighHalf + i);
    chars[static_cast<std::size_t>(i)] = {Cp437ToUnicode(byte), byte};
  }
  std::sort(chars.begin(), chars.end(),
            [](const HighChar& a, const HighChar& b) { return a.CodePoint < b.CodePoint; });
  return chars;
}

// The code page 437 character that stands for `codePoint` in a text file,
// or nothing when the code page lacks it.
std::optional<uint8_t> Cp437TextCharFor(char32_t codePoint) {
  if (codePoint < kHighHalf) return static_cast<uint8_t>(codePoint);
  static const std::array<HighChar, 128> kHighChars = MakeHighChars();
  const auto found =
      std::lower_bound(kHighChars.begin(), kHighChars.end(), codePoint,
                       [](const HighChar& c, char32_t cp) { return c.CodePoint < cp; });
  if (found == kHighChars.end() || found->CodePoint != codePoint) return std::nullopt;
  return found->Byte;
}

}  // namespace

std::optional<Encoding> EncodingNamed(std::string_view name) {
  const std::string text(name);
  if (text == "437" || strcasecmp(text.c_str(), "cp437") == 0) return Encoding::kCp437;
  if (strcasecmp(text.c_str(), "utf-8") == 0 || strcasecmp(text.c_str(), "utf8") == 0) {
    return Encoding::kUtf8;
  }
  return std::nullopt;
}

Cp437Text DecodeText(std::string_view bytes, Encoding encoding) {
  Cp437Text out;
  if (encoding == Encoding::kCp437) {
    out.Text = std::string(bytes);
    return out;
  }
  out.Text.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Char c = DecodeUtf8(bytes);
    const bool isChar = c.Status == Utf8Status::kChar;
    const std::optional<uint8_t> byte = isChar ? Cp437TextCharFor(c.CodePoint) : std::nullopt;
    if (byte) {
      out.Text.push_back(static_cast<char>(*byte));
    } else {
      out.Text.push_back(kStandIn);
      out.Lossless = false;
    }
    // Each byte that is no character stands out on its own.
    bytes.remove_prefix(isChar ? c.Length : 1);
  }
  return out;
}

std::string EncodeText(std::string_view cp437, Encoding encoding) {
  if (encoding == Encoding::kCp437) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto c = static_cast<uint8_t>(ch);
    AppendUtf8(out, c < kHighHalf ? char32_t{c} : Cp437ToUnicode(c));
  }
  return out;
}

}  // namespace notix
