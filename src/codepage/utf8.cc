#include "codepage/utf8.h"

#include <algorithm>

namespace notix {
namespace {

constexpr unsigned char kHighHalf = 0x80;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// What a lead byte says of its character: how many bytes it has, the bits
// the lead carries, and the smallest code point it may hold (anything less
// is an overlong form). A length of 0: no character starts with the byte.
struct Lead {
  std::size_t Length = 0;
  char32_t Bits = 0;
  char32_t Smallest = 0;
};

Lead LeadOf(unsigned char byte) {
  // 0xC0 and 0xC1 could only start overlong forms, 0xF5 and above only
  // values past U+10FFFF.
  if (byte >= 0xC2 && byte <= 0xDF) return {2, char32_t{byte} & 0x1F, 0x80};
  if (byte >= 0xE0 && byte <= 0xEF) return {3, char32_t{byte} & 0x0F, 0x800};
  if (byte >= 0xF0 && byte <= 0xF4) return {4, char32_t{byte} & 0x07, 0x10000};
  return {};
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first < kHighHalf) return {Utf8Status::kChar, first, 1};
  const Lead lead = LeadOf(first);
  if (lead.Length == 0) return {Utf8Status::kInvalid, 0, 1};
  const std::size_t available = std::min(lead.Length, bytes.size());
  char32_t cp = lead.Bits;
  for (std::size_t i = 1; i < available; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(next)) return {Utf8Status::kInvalid, 0, i};
    cp = (cp << 6) | (next & 0x3F);
  }
  if (available < lead.Length) return {Utf8Status::kIncomplete, 0, available};
  if (cp < lead.Smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return {Utf8Status::kInvalid, 0, lead.Length};
  }
  return {Utf8Status::kChar, cp, lead.Length};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void Utf8Checker::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // ASCII between characters: nothing to check, nothing to note.
    if (byte < kHighHalf && pending_.empty()) continue;
    Feed(byte);
  }
}

void Utf8Checker::Feed(uint8_t byte) {
  if (byte >= kHighHalf) sawHigh_ = true;
  if (broken_) return;
  if (pending_.empty() && byte < kHighHalf) return;
  pending_.push_back(static_cast<char>(byte));
  switch (DecodeUtf8(pending_).Status) {
    case Utf8Status::kChar:
      pending_.clear();
      break;
    case Utf8Status::kIncomplete:
      break;
    case Utf8Status::kInvalid:
      broken_ = true;
      break;
  }
}

}  // namespace notix
