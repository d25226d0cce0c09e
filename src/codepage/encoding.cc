/*
 * Decodes a description file's bytes into UTF-8 text and encodes UTF-8 text back, for UTF-8 and
 * for single-byte code pages. Encoding::Named turns a name into a code page number. For any code
 * page but 437 it builds a CodePageTable through iconv and keeps it in a static map. TableOf,
 * which DecodeText, EncodeText and SingleByteOf use, therefore needs Named to have accepted that
 * number first. CodePageTable keeps the byte-to-character array and a sorted character-to-byte
 * array for the way back.
 */
#include "codepage/encoding.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>

#include "codepage/code_page_table.h"
#include "codepage/cp437.h"
#include "codepage/utf8.h"

namespace notix {
namespace {

constexpr uint8_t kHighHalf = 0x80;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Unicode scalar values: at most U+10FFFF and outside the surrogates D800-DFFF, the characters
// UTF-8 can hold.
bool IsScalarValue(char32_t cp) { return cp <= kLastCodePoint && (cp < 0xD800 || cp > 0xDFFF); }

// Only ASCII letters fold. The four-iterator std::equal is false when the lengths differ, so
// "utf8" never matches "utf-8".
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// Code page 437 as a text encoding: ASCII, then the PC's upper half.
std::array<char32_t, 256> Cp437TextChars() {
  std::array<char32_t, 256> chars{};
  for (int byte = 0; byte < 256; ++byte) {
    // Bytes below 0x80 stay themselves, so 0x01 decodes as U+0001 and not as the smiling face
    // Cp437ToUnicode gives.
    chars[static_cast<std::size_t>(byte)] =
        byte < kHighHalf ? static_cast<char32_t>(byte) : Cp437ToUnicode(static_cast<uint8_t>(byte));
  }
  return chars;
}

const CodePageTable& Cp437Table() {
  // Built once, on the first call.
  static const CodePageTable table(Cp437TextChars());
  return table;
}

// The tables of the other code pages named so far, by number.
std::map<int, std::unique_ptr<CodePageTable>>& OtherTables() {
  // Entries are never erased here, so a pointer TableFor returns stays valid for the program's
  // life.
  static std::map<int, std::unique_ptr<CodePageTable>> tables;
  return tables;
}

// Description files are split at ASCII blanks and line ends: a code page
// must keep ASCII as it is.
bool KeepsAscii(const std::array<char32_t, 256>& chars) {
  for (int byte = 0; byte < kHighHalf; ++byte) {
    if (chars[static_cast<std::size_t>(byte)] != static_cast<char32_t>(byte)) return false;
  }
  return true;
}

// The table of code page `number`, read through iconv the first time;
// null when iconv has no such single-byte code page.
const CodePageTable* TableFor(int number) {
  auto& tables = OtherTables();
  // A number that succeeded is answered from the map, so iconv is asked at most once for it; a
  // number that failed is not stored and is tried again on every call.
  if (const auto found = tables.find(number); found != tables.end()) return found->second.get();
  const std::string digits = std::to_string(number);
  // The names the C library gives DOS and Windows code pages.
  for (const std::string& iconvName : {"CP" + digits, "IBM" + digits, "WINDOWS-" + digits}) {
    const std::optional<std::array<char32_t, 256>> chars = CodePageCharsFromIconv(iconvName);
    if (!chars) continue;
    // A table that changes ASCII refuses the number outright, without trying the remaining names.
    if (!KeepsAscii(*chars)) return nullptr;
    return tables.emplace(number, std::make_unique<CodePageTable>(*chars)).first->second.get();
  }
  return nullptr;
}

const CodePageTable& TableOf(Encoding encoding) {
  if (encoding == Encoding::kCp437) return Cp437Table();
  // at() throws std::out_of_range for a number TableFor never stored. Every code page Encoding
  // except 437 and UTF-8 comes from Named, which stores the table first.
  return *OtherTables().at(encoding.CodePage());
}

// The number of a code page named as "866", "cp866", "ibm866" or
// "windows-1251".
std::optional<int> CodePageNumber(std::string_view name) {
  for (std::string_view prefix : {"cp", "ibm", "windows-"}) {
    // At most one prefix is removed, and only when digits could follow it: "IBM850" gives "850".
    if (name.size() > prefix.size() && EqualIgnoringCase(name.substr(0, prefix.size()), prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  // A leading zero is refused, so "0437" fails and "0" can never become 0, the UTF-8 id. Five
  // digits are enough for 65535.
  if (name.empty() || name.size() > 5 || name.front() == '0') return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // The digits must reach the end, so "437x" fails; the cap keeps the number inside Encoding's
  // uint16_t.
  if (error != std::errc() || end != name.data() + name.size() || number > UINT16_MAX) {
    return std::nullopt;
  }
  return number;
}

void DecodeUtf8Text(std::string_view bytes, DecodedText& out) {
  while (!bytes.empty()) {
    if (const std::size_t ascii = AsciiPrefix(bytes)) {
      out.Text.append(bytes.substr(0, ascii));
      bytes.remove_prefix(ascii);
      continue;
    }
    const Utf8Char c = DecodeUtf8(bytes);
    if (c.Status == Utf8Status::kChar) {
      out.Text.append(bytes.substr(0, c.Length));
      bytes.remove_prefix(c.Length);
      continue;
    }
    // Each byte that is no character stands out on its own.
    out.Text += kStandIn;
    out.Lossless = false;
    bytes.remove_prefix(1);
  }
}

void DecodeCodePageText(std::string_view bytes, const CodePageTable& table, DecodedText& out) {
  // ASCII bytes are copied unchanged, which is right because every table keeps ASCII (KeepsAscii,
  // Cp437TextChars).
  const std::size_t ascii = AsciiPrefix(bytes);
  out.Text.append(bytes.substr(0, ascii));
  for (char c : bytes.substr(ascii)) {
    if (IsAscii(c)) {
      out.Text.push_back(c);
      continue;
    }
    const char32_t cp = table.CharOf(static_cast<uint8_t>(c));
    // Undefined bytes, and a byte the constructor cleared as a duplicate, become kStandIn and mark
    // the text lossy.
    if (cp == CodePageTable::kNoChar) {
      out.Text += kStandIn;
      out.Lossless = false;
    } else {
      AppendUtf8(out.Text, cp);
    }
  }
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    if (const std::size_t ascii = AsciiPrefix(text)) {
      text.remove_prefix(ascii);
      continue;
    }
    const Utf8Char c = DecodeUtf8(text);
    if (c.Status != Utf8Status::kChar) return false;
    text.remove_prefix(c.Length);
  }
  return true;
}

std::optional<std::string> EncodeCodePageText(std::string_view utf8, const CodePageTable& table) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    if (const std::size_t ascii = AsciiPrefix(utf8)) {
      out.append(utf8.substr(0, ascii));
      utf8.remove_prefix(ascii);
      continue;
    }
    const Utf8Char c = DecodeUtf8(utf8);
    if (c.Status != Utf8Status::kChar) return std::nullopt;
    // Each character has a single byte, the first that decoded to it, so losslessly decoded text
    // encodes back to its own bytes.
    const std::optional<uint8_t> byte = table.ByteOf(c.CodePoint);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
    utf8.remove_prefix(c.Length);
  }
  return out;
}

}  // namespace

// If 0x41 and 0xC1 both give U+0041, then 0xC1 becomes kNoChar and ByteOf(U+0041) gives 0x41.
CodePageTable::CodePageTable(const std::array<char32_t, 256>& chars) : chars_(chars) {
  for (std::size_t byte = 0; byte < chars_.size(); ++byte) {
    const char32_t cp = chars_[byte];
    if (cp == kNoChar) continue;
    const auto taken = bytes_.begin() + static_cast<std::ptrdiff_t>(byteCount_);
    // The entries filled so far are still unsorted, hence a linear scan: at most 256 by 256
    // comparisons.
    if (std::any_of(bytes_.begin(), taken, [cp](const ByteOfChar& b) { return b.Char == cp; })) {
      chars_[byte] = kNoChar;
      continue;
    }
    bytes_[byteCount_++] = ByteOfChar{cp, static_cast<uint8_t>(byte)};
  }
  // The characters are unique, so sorting by character gives ByteOf a strict order to
  // binary-search.
  std::sort(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(byteCount_),
            [](const ByteOfChar& a, const ByteOfChar& b) { return a.Char < b.Char; });
}

std::optional<uint8_t> CodePageTable::ByteOf(char32_t cp) const {
  const auto end = bytes_.begin() + static_cast<std::ptrdiff_t>(byteCount_);
  // lower_bound gives the first entry not below cp; the equality test rejects a near neighbour.
  const auto found = std::lower_bound(bytes_.begin(), end, cp,
                                      [](const ByteOfChar& b, char32_t c) { return b.Char < c; });
  if (found == end || found->Char != cp) return std::nullopt;
  return found->Byte;
}

std::optional<Encoding> Encoding::Named(std::string_view name) {
  if (EqualIgnoringCase(name, "utf-8") || EqualIgnoringCase(name, "utf8")) return kUtf8;
  const std::optional<int> number = CodePageNumber(name);
  if (!number) return std::nullopt;
  // 437 always uses the built-in table and never reaches iconv.
  if (*number == kCp437.CodePage()) return kCp437;
  if (TableFor(*number) == nullptr) return std::nullopt;
  return Encoding(static_cast<uint16_t>(*number));
}

// Name gives the bare number, such as "866", which Named accepts back.
std::string Encoding::Name() const { return IsUtf8() ? "UTF-8" : std::to_string(codePage_); }

DecodedText DecodeText(std::string_view bytes, Encoding encoding) {
  DecodedText out;
  out.Text.reserve(bytes.size());
  if (encoding.IsUtf8()) {
    DecodeUtf8Text(bytes, out);
  } else {
    DecodeCodePageText(bytes, TableOf(encoding), out);
  }
  return out;
}

std::optional<std::string> EncodeText(std::string_view utf8, Encoding encoding) {
  // EncodeCodePageText checks the UTF-8 itself; for UTF-8 the text is only validated and copied.
  if (!encoding.IsUtf8()) return EncodeCodePageText(utf8, TableOf(encoding));
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return std::string(utf8);
}

bool CanHold(Encoding encoding, char32_t cp) {
  if (encoding.IsUtf8()) return IsScalarValue(cp);
  return SingleByteOf(encoding, cp).has_value();
}

std::optional<uint8_t> SingleByteOf(Encoding encoding, char32_t cp) {
  if (encoding.IsUtf8()) return std::nullopt;
  // ASCII skips the table because every code page table keeps it; for UTF-8 even ASCII gives
  // nothing.
  if (cp < kHighHalf) return static_cast<uint8_t>(cp);
  return TableOf(encoding).ByteOf(cp);
}

}  // namespace notix
