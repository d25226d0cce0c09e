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
  char32_t codePoint;
  uint8_t byte;
};

std::array<HighChar, 128> MakeHighChars() {
  std::array<HighChar, 128> chars{};
  for (int i = 0; i < 128; ++i) {
    const auto byte = static_cast<uint8_t>(kHighHalf + i);
    chars[static_cast<std::size_t>(i)] = {Cp437ToUnicode(byte), byte};
  }
  std::sort(chars.begin(), chars.end(),
            [](const HighChar& a, const HighChar& b) { return a.codePoint < b.codePoint; });
  return chars;
}

// How many bytes a UTF-8 character starting with `lead` has; 0 for a byte
// that cannot start one.
std::size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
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

std::optional<Utf8Char> DecodeUtf8Char(std::string_view bytes) {
  std::size_t pos = 0;
  const std::optional<char32_t> cp = NextUtf8(bytes, pos);
  if (!cp) return std::nullopt;
  return Utf8Char{*cp, pos};
}

void Utf8Checker::Feed(uint8_t byte) {
  if (byte >= kHighHalf) sawHigh_ = true;
  if (broken_) return;
  if (pending_.empty() && byte < kHighHalf) return;
  pending_.push_back(static_cast<char>(byte));
  const std::size_t length = Utf8Length(static_cast<uint8_t>(pending_[0]));
  if (length == 0) {
    broken_ = true;
  } else if (pending_.size() == length) {
    broken_ = !DecodeUtf8Char(pending_).has_value();
    pending_.clear();
  } else if ((byte & 0xC0) != 0x80 && pending_.size() > 1) {
    broken_ = true;
  }
}

std::optional<uint8_t> Cp437TextCharFor(char32_t codePoint) {
  if (codePoint < kHighHalf) return static_cast<uint8_t>(codePoint);
  static const std::array<HighChar, 128> kHighChars = MakeHighChars();
  const auto found =
      std::lower_bound(kHighChars.begin(), kHighChars.end(), codePoint,
                       [](const HighChar& c, char32_t cp) { return c.codePoint < cp; });
  if (found == kHighChars.end() || found->codePoint != codePoint) return std::nullopt;
  return found->byte;
}

Cp437Text DecodeText(std::string_view bytes, Encoding encoding) {
  Cp437Text out;
  if (encoding == Encoding::kCp437) {
    out.text = std::string(bytes);
    return out;
  }
  out.text.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::optional<Utf8Char> c = DecodeUtf8Char(bytes);
    const std::optional<uint8_t> byte = c ? Cp437TextCharFor(c->codePoint) : std::nullopt;
    if (byte) {
      out.text.push_back(static_cast<char>(*byte));
    } else {
      out.text.push_back(kStandIn);
      out.lossless = false;
    }
    bytes.remove_prefix(c ? c->length : 1);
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
