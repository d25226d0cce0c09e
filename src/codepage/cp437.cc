#include "codepage/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "codepage/utf8.h"

namespace notix {
namespace {

// Code page 437 as the PC's character generator draws it. 0x00 draws as a
// blank; 0x01-0x1F and 0x7F are the graphic characters, not controls.
// clang-format off
constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    // 0x50
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    // 0x60
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    // 0x70
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// ASCII stand-ins for 0x00-0x1F, for 0x7F, and for 0x80-0xFF: letters lose
// their accents, lines become + - |, shades and blocks #, arrows ^ v < >.
constexpr std::string_view kLowStandIns =
    " oo****o*o******"   // 0x00
    "><|!PS-|^v><L-^v";  // 0x10
constexpr char kDelStandIn = '^';
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--//!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-++++++++-++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFOOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0
static_assert(kLowStandIns.size() == 0x20);
static_assert(kHighStandIns.size() == 0x80);

// The capitals that have a lower-case partner in the code page: A-Z and
// Ç Ä Å É Æ Ö Ü Ñ.
constexpr std::array<uint8_t, 256> MakeLowerTable() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 'a');
  constexpr uint8_t kPairs[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                   {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}};
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}

// Characters that are commonly typed for a code page 437 character the
// table shows with a different code point (Greek beta for German sharp s,
// and so on).
constexpr std::pair<char32_t, uint8_t> kTypedAliases[] = {
    {0x03B2, 0xE1},  // beta
    {0x03BC, 0xE6},  // Greek mu
    {0x2126, 0xEA},  // ohm sign
    {0x2211, 0xE4},  // n-ary summation
    {0x03D5, 0xED},  // phi symbol
    {0x2205, 0xED},  // empty set
    {0x2208, 0xEE},  // element of
};

// Each character of `text` as the code point it shows, in UTF-8.
void AppendAsUtf8(std::string& out, std::string_view text) {
  for (char c : text) AppendUtf8(out, kCp437ToUnicode[static_cast<uint8_t>(c)]);
}

}  // namespace

const std::array<uint8_t, 256> kCp437LowerCase = MakeLowerTable();

char32_t Cp437ToUnicode(uint8_t c) { return kCp437ToUnicode[c]; }

char Cp437ToAscii(uint8_t c) {
  if (c < 0x20) return kLowStandIns[c];
  if (c < 0x7F) return static_cast<char>(c);
  if (c == 0x7F) return kDelStandIn;
  return kHighStandIns[c - 0x80];
}

std::string Cp437ToDisplay(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size() * (utf8 ? 3 : 1));
  if (utf8) {
    AppendAsUtf8(out, text);
  } else {
    for (char c : text) out.push_back(Cp437ToAscii(static_cast<uint8_t>(c)));
  }
  return out;
}

std::string Utf8ToDisplay(std::string_view text, bool utf8) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(text.size());
  const auto printable = [](char c) { return c >= ' ' && c < 0x7F; };
  while (!text.empty()) {
    if (printable(text.front())) {
      // Printable ASCII as it is, a run at a time.
      std::size_t run = 1;
      while (run < text.size() && printable(text[run])) ++run;
      out.append(text.substr(0, run));
      text.remove_prefix(run);
      continue;
    }
    const Utf8Char c = DecodeUtf8(text);
    const bool isChar = c.Status == Utf8Status::kChar;
    if (isChar && c.CodePoint < 0x80) {
      // The controls as the PC draws them.
      out += Cp437ToDisplay(text.substr(0, 1), utf8);
    } else if (!isChar || c.CodePoint < 0xA0) {
      out += utf8 ? kReplacement : "?";
    } else if (utf8) {
      out.append(text.substr(0, c.Length));
    } else {
      const int byte = UnicodeToCp437(c.CodePoint);
      const bool exact = byte >= 0 && Cp437ToUnicode(static_cast<uint8_t>(byte)) == c.CodePoint;
      out.push_back(exact ? Cp437ToAscii(static_cast<uint8_t>(byte)) : '?');
    }
    text.remove_prefix(isChar ? c.Length : 1);
  }
  return out;
}

int UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  // 0x00 shows as a blank too, but a typed blank is 0x20: search from 0x01.
  for (int c = 1; c < 256; ++c) {
    if (kCp437ToUnicode[c] == cp) return c;
  }
  for (const auto& [alias, c] : kTypedAliases) {
    if (alias == cp) return c;
  }
  return -1;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
  out.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    // Printable ASCII, most of any name, stands for itself.
    if (utf8[pos] >= 0x20 && utf8[pos] < 0x7F) {
      out.push_back(utf8[pos++]);
      continue;
    }
    const Utf8Char ch = DecodeUtf8(utf8.substr(pos));
    if (ch.Status != Utf8Status::kChar) return false;
    pos += ch.Length;
    // Only the very character a byte shows counts: a look-alike typed for
    // it (Greek beta for sharp s) would not come back as the same text.
    const int c = UnicodeToCp437(ch.CodePoint);
    if (c < 0 || Cp437ToUnicode(static_cast<uint8_t>(c)) != ch.CodePoint) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

std::string Cp437ToUtf8(std::string_view text) {
  // Names, mostly ASCII: reserved for one byte a character.
  std::string out;
  out.reserve(text.size());
  AppendAsUtf8(out, text);
  return out;
}

}  // namespace notix
