/*
 * Converts host file names between host bytes and DOS code page 437 text, as NameEncoding chooses.
 * kBytes passes bytes through as they stand, and kUtf8 converts through UTF-8. It also derives the
 * text shown on a terminal and the keys under which names that differ only in case compare equal.
 */
#include "dos/host_names.h"

#include <algorithm>

#include "codepage/case_folding.h"
#include "codepage/cp437.h"
#include "codepage/encoding.h"
#include "codepage/lower_case.h"
#include "codepage/utf8.h"

namespace notix {

bool DosTextOf(std::string_view hostName, NameEncoding encoding, std::string& dosText) {
  if (encoding == NameEncoding::kBytes) {
    dosText.assign(hostName);
    return true;
  }
  return Utf8ToCp437(hostName, dosText);
}

std::string DosTextOrBytes(std::string_view hostName, NameEncoding encoding) {
  std::string dosText;
  // If the conversion fails, the raw bytes replace whatever it left in dosText.
  if (!DosTextOf(hostName, encoding, dosText)) dosText.assign(hostName);
  return dosText;
}

std::string HostSpellingOf(std::string_view dosText, NameEncoding encoding) {
  if (encoding == NameEncoding::kBytes) return std::string(dosText);
  return Cp437ToUtf8(dosText);
}

std::string NameText(std::string_view hostName, NameEncoding encoding) {
  return DecodeText(hostName, encoding == NameEncoding::kUtf8 ? Encoding::kUtf8 : Encoding::kCp437)
      .Text;
}

std::string CaseKey(std::string_view hostName, NameEncoding encoding) {
  // A UTF-8 name is folded as it stands. Any other name is first decoded from code page 437 to
  // UTF-8 text.
  return FoldedText(encoding == NameEncoding::kUtf8 ? std::string(hostName)
                                                    : NameText(hostName, encoding));
}

std::string HostTextForDisplay(std::string_view text, bool utf8) {
  if (!utf8) return Cp437ToDisplay(text, false);
  constexpr char32_t kReplacement = U'\uFFFD';
  std::string out;
  while (!text.empty()) {
    const Utf8Char c = DecodeUtf8(text);
    // A length of 0 is raised to 1, so the loop always moves forward by at least one byte.
    const std::size_t length = std::max<std::size_t>(c.Length, 1);
    // Invalid sequences and the C1 controls U+0080 to U+009F become U+FFFD. C0 controls and DEL
    // take the code page 437 display form of their single byte.
    if (c.Status != Utf8Status::kChar || (c.CodePoint >= 0x80 && c.CodePoint < 0xA0)) {
      AppendUtf8(out, kReplacement);
    } else if (c.CodePoint < 0x20 || c.CodePoint == 0x7F) {
      out += Cp437ToDisplay(text.substr(0, 1), true);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

std::string CaseFolded(std::string_view dosText, NameEncoding encoding) {
  return encoding == NameEncoding::kUtf8 ? Cp437LowerCaseMap(dosText) : AsciiLowerCase(dosText);
}

}  // namespace notix
