#include "catalogue/name_rules.h"

#include <array>
#include <functional>

#include "catalogue/records.h"
#include "catalogue/text.h"
#include "codepage/case_folding.h"
#include "codepage/lower_case.h"
#include "codepage/utf8.h"

namespace notix {
namespace {

constexpr std::size_t kBaseMax = 8;
constexpr std::size_t kExtensionMax = 3;
// Besides the controls and the blank, the characters DOS refuses in a name.
constexpr std::u32string_view kRefusedByDos = U"\"*+,./:;<=>?[\\]|";

// The ASCII characters a DOS name may hold: printable, and not one DOS
// refuses. A table, as it is asked for every character of every name.
constexpr std::array<bool, 0x80> kAsciiDosNameCharacters = [] {
  std::array<bool, 0x80> table{};
  for (char32_t cp = 0; cp < 0x80; ++cp) {
    table.at(cp) = cp > U' ' && cp != 0x7F && kRefusedByDos.find(cp) == std::u32string_view::npos;
  }
  return table;
}();

// A character a DOS name may hold: that, or any other code page 437 has.
bool DosNameMayHold(char32_t cp) {
  return cp < 0x80 ? kAsciiDosNameCharacters.at(cp)
                   : SingleByteOf(Encoding::kCp437, cp).has_value();
}

// How many characters `part` holds when each is one a DOS name may hold;
// nothing otherwise.
std::optional<std::size_t> DosCharacters(std::string_view part) {
  std::size_t count = 0;
  while (!part.empty()) {
    if (static_cast<unsigned char>(part.front()) < 0x80) {  // most names are ASCII
      if (!DosNameMayHold(static_cast<char32_t>(part.front()))) return std::nullopt;
      part.remove_prefix(1);
      ++count;
      continue;
    }
    const Utf8Char c = DecodeUtf8(part);
    if (c.Status != Utf8Status::kChar || !DosNameMayHold(c.CodePoint)) return std::nullopt;
    part.remove_prefix(c.Length);
    ++count;
  }
  return count;
}

bool PartFits(std::string_view part, std::size_t max) {
  const std::optional<std::size_t> count = DosCharacters(part);
  return count && *count >= 1 && *count <= max;
}

bool HoldsControl(std::string_view text) {
  for (std::string_view rest = text; !rest.empty();) {
    const Utf8Char c = DecodeUtf8(rest);
    if (c.Status != Utf8Status::kChar) return true;
    if (c.CodePoint < 0x20 || (c.CodePoint >= 0x7F && c.CodePoint < 0xA0)) return true;
    rest.remove_prefix(c.Length);
  }
  return false;
}

}  // namespace

bool IsDosShaped(std::string_view name, bool caseTwin) {
  if (caseTwin) return false;
  if (name == "." || name == "..") return true;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return PartFits(name, kBaseMax);
  return PartFits(name.substr(0, dot), kBaseMax) && PartFits(name.substr(dot + 1), kExtensionMax);
}

std::size_t DescKeyHash::operator()(const DescKey& key) const {
  return std::hash<std::string>()(key.Name) * 4 + static_cast<std::size_t>(key.Rule);
}

DescKey KeyForName(std::string_view name, bool caseTwin) {
  if (IsDosShaped(name, caseTwin)) return DescKey{KeyRule::kDosName, LowerCaseMap(name)};
  if (caseTwin) return DescKey{KeyRule::kExact, std::string(name)};
  return DescKey{KeyRule::kFolded, FoldedText(name)};
}

DescKey KeyForHostName(std::string_view hostName, Encoding hostEncoding, bool caseTwin) {
  const DecodedText name = DecodeText(hostName, hostEncoding);
  if (!name.Lossless) return DescKey{};
  return KeyForName(name.Text, caseTwin);
}

std::optional<DescKey> RecordKey(std::string_view written, bool quoted, KeyRule rule) {
  if (written.empty()) return std::nullopt;
  switch (rule) {
    case KeyRule::kDosName:
      // A name DOS programs wrote: bare, and no longer than a row shows it.
      if (quoted || Columns(written) > kNameMax) return std::nullopt;
      return DescKey{rule, LowerCaseMap(written)};
    case KeyRule::kFolded:
      return DescKey{rule, FoldedText(written)};
    case KeyRule::kExact:
      return DescKey{rule, std::string(written)};
    case KeyRule::kNone:
      break;
  }
  return std::nullopt;
}

bool RecordNameMatches(std::string_view written, bool quoted, const DescKey& key) {
  return RecordKey(written, quoted, key.Rule) == key;
}

bool NeedsQuotes(std::string_view name) {
  if (name.find(' ') != std::string_view::npos || Columns(name) > kNameMax) return true;
  if (HoldsControl(name)) return true;
  return !EncodeText(name, Encoding::kCp437).has_value();
}

}  // namespace notix
