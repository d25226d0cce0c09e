#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace notix {
namespace {

constexpr char kEscByte = '\x1b';
// Stands for a modifier parameter (decimal digits, 1 plus the modifier
// bits) in the patterns of the built-in table. No terminal sends it inside
// a key sequence.
constexpr char kParam = '%';

using enum TermKey;

// --- The built-in sequences -------------------------------------------------

// Keys sent as CSI X, CSI 1;m X, SS3 X and SS3 m X (xterm, tmux, kitty).
struct LetterKey {
  char final;
  TermKey key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kUp},    {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'E', kBegin}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

// Keys sent as CSI n ~ and CSI n;m ~ (xterm, tmux, the console, kitty), and
// as rxvt's CSI n ^ (Ctrl), CSI n $ (Shift) and CSI n @ (Ctrl-Shift).
struct TildeKey {
  int number;
  TermKey key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd},  {5, kPgUp}, {6, kPgDn}, {7, kHome},
    {8, kEnd},  {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},  {15, kF5},  {17, kF6},
    {18, kF7},  {19, kF8}, {20, kF9}, {21, kF10}, {23, kF11}, {24, kF12},
};
struct TildeSuffix {
  std::string_view suffix;
  unsigned mods;
};
constexpr TildeSuffix kTildeSuffixes[] = {
    {"~", 0}, {";%~", 0}, {"^", kModCtrl}, {"$", kModShift}, {"@", kModCtrl | kModShift},
};

// Sequences of one meaning each.
struct FixedSequence {
  std::string_view bytes;
  TermKey key;
  unsigned mods = 0;
  bool digitForm = false;
};
constexpr FixedSequence kFixedSequences[] = {
    {"\033[Z", kTab, kModShift},
    // The Linux console: F1-F5, Shift-F1..F8 (as F13..F20), keypad 5.
    {"\033[[A", kF1},
    {"\033[[B", kF2},
    {"\033[[C", kF3},
    {"\033[[D", kF4},
    {"\033[[E", kF5},
    {"\033[25~", kF1, kModShift},
    {"\033[26~", kF2, kModShift},
    {"\033[28~", kF3, kModShift},
    {"\033[29~", kF4, kModShift},
    {"\033[31~", kF5, kModShift},
    {"\033[32~", kF6, kModShift},
    {"\033[33~", kF7, kModShift},
    {"\033[34~", kF8, kModShift},
    {"\033[G", kBegin},
    // rxvt: Shift and Ctrl with the arrows.
    {"\033[a", kUp, kModShift},
    {"\033[b", kDown, kModShift},
    {"\033[c", kRight, kModShift},
    {"\033[d", kLeft, kModShift},
    {"\033Oa", kUp, kModCtrl},
    {"\033Ob", kDown, kModCtrl},
    {"\033Oc", kRight, kModCtrl},
    {"\033Od", kLeft, kModCtrl},
    // The application keypad (DECKPAM).
    {"\033Op", kPadIns0, 0, true},
    {"\033Oq", kPadEnd1, 0, true},
    {"\033Or", kPadDown2, 0, true},
    {"\033Os", kPadPgDn3, 0, true},
    {"\033Ot", kPadLeft4, 0, true},
    {"\033Ou", kPadBegin5, 0, true},
    {"\033Ov", kPadRight6, 0, true},
    {"\033Ow", kPadHome7, 0, true},
    {"\033Ox", kPadUp8, 0, true},
    {"\033Oy", kPadPgUp9, 0, true},
    {"\033On", kPadDelPoint, 0, true},
    {"\033Oo", kPadSlash, 0, true},
    {"\033Oj", kPadStar, 0, true},
    {"\033Om", kPadMinus, 0, true},
    {"\033Ok", kPadPlus, 0, true},
    {"\033OM", kPadEnter, 0, true},
};

// The kitty protocol's numbers for keypad keys: both meanings of each key.
struct KittyPadKey {
  unsigned number;
  TermKey key;
  bool digitForm;
};
constexpr KittyPadKey kKittyPadKeys[] = {
    {57399, kPadIns0, true},   {57400, kPadEnd1, true},      {57401, kPadDown2, true},
    {57402, kPadPgDn3, true},  {57403, kPadLeft4, true},     {57404, kPadBegin5, true},
    {57405, kPadRight6, true}, {57406, kPadHome7, true},     {57407, kPadUp8, true},
    {57408, kPadPgUp9, true},  {57409, kPadDelPoint, true},  {57410, kPadSlash, true},
    {57411, kPadStar, true},   {57412, kPadMinus, true},     {57413, kPadPlus, true},
    {57414, kPadEnter, true},  {57417, kPadLeft4, false},    {57418, kPadRight6, false},
    {57419, kPadUp8, false},   {57420, kPadDown2, false},    {57421, kPadPgUp9, false},
    {57422, kPadPgDn3, false}, {57423, kPadHome7, false},    {57424, kPadEnd1, false},
    {57425, kPadIns0, false},  {57426, kPadDelPoint, false}, {57427, kPadBegin5, false},
};
// Numbers at and above this are the kitty protocol's private-use keys.
constexpr unsigned kKittyPrivateKeys = 57344;

// --- BIOS codes ---------------------------------------------------------------

constexpr KeyCode Nth(KeyCode first, int n) { return static_cast<KeyCode>(first + ((n - 1) << 8)); }

// A named key alone and with Shift, Ctrl or Alt (Alt before Ctrl before
// Shift when several are held, as the BIOS reads them). 0: the PC has no
// code for that combination.
struct NamedKeyCodes {
  TermKey key;
  KeyCode plain, shift, ctrl, alt;
};
constexpr NamedKeyCodes kNamedKeyCodes[] = {
    {kUp, kKeyUp, kKeyUp, kKeyCtrlUp, kKeyAltUp},
    {kDown, kKeyDown, kKeyDown, kKeyCtrlDown, kKeyAltDown},
    {kLeft, kKeyLeft, kKeyLeft, kKeyCtrlLeft, kKeyAltLeft},
    {kRight, kKeyRight, kKeyRight, kKeyCtrlRight, kKeyAltRight},
    {kHome, kKeyHome, kKeyHome, kKeyCtrlHome, kKeyAltHome},
    {kEnd, kKeyEnd, kKeyEnd, kKeyCtrlEnd, kKeyAltEnd},
    {kPgUp, kKeyPgUp, kKeyPgUp, kKeyCtrlPgUp, kKeyAltPgUp},
    {kPgDn, kKeyPgDn, kKeyPgDn, kKeyCtrlPgDn, kKeyAltPgDn},
    // Where the terminal does not say keypad or separate key, Ins and Del
    // count as keypad keys with NumLock off: Shift gives the digit codes.
    {kIns, kKeyIns, kKeyShiftIns, kKeyCtrlIns, kKeyAltIns},
    {kDel, kKeyDel, kKeyShiftDel, kKeyCtrlDel, kKeyAltDel},
    {kBegin, kKeyPadCenter, kKeyPadCenter, kKeyCtrlPadCenter, 0},
    {kF1, kKeyF1, kKeyShiftF1, kKeyCtrlF1, kKeyAltF1},
    {kF2, Nth(kKeyF1, 2), Nth(kKeyShiftF1, 2), Nth(kKeyCtrlF1, 2), Nth(kKeyAltF1, 2)},
    {kF3, Nth(kKeyF1, 3), Nth(kKeyShiftF1, 3), Nth(kKeyCtrlF1, 3), Nth(kKeyAltF1, 3)},
    {kF4, Nth(kKeyF1, 4), Nth(kKeyShiftF1, 4), Nth(kKeyCtrlF1, 4), kKeyAltF4},
    {kF5, Nth(kKeyF1, 5), Nth(kKeyShiftF1, 5), Nth(kKeyCtrlF1, 5), Nth(kKeyAltF1, 5)},
    {kF6, Nth(kKeyF1, 6), Nth(kKeyShiftF1, 6), Nth(kKeyCtrlF1, 6), Nth(kKeyAltF1, 6)},
    {kF7, Nth(kKeyF1, 7), Nth(kKeyShiftF1, 7), Nth(kKeyCtrlF1, 7), Nth(kKeyAltF1, 7)},
    {kF8, Nth(kKeyF1, 8), Nth(kKeyShiftF1, 8), Nth(kKeyCtrlF1, 8), Nth(kKeyAltF1, 8)},
    {kF9, Nth(kKeyF1, 9), Nth(kKeyShiftF1, 9), Nth(kKeyCtrlF1, 9), Nth(kKeyAltF1, 9)},
    {kF10, kKeyF10, Nth(kKeyShiftF1, 10), Nth(kKeyCtrlF1, 10), Nth(kKeyAltF1, 10)},
    {kF11, kKeyF11, kKeyShiftF11, kKeyCtrlF11, kKeyAltF11},
    {kF12, kKeyF12, kKeyShiftF12, kKeyCtrlF12, kKeyAltF12},
    {kEnter, kKeyEnter, kKeyEnter, kKeyCtrlEnter, kKeyAltEnter},
    {kTab, kKeyTab, kKeyShiftTab, kKeyCtrlTab, kKeyAltTab},
    {kBackspace, kKeyBackspace, kKeyBackspace, kKeyCtrlBackspace, kKeyAltBackspace},
    {kEsc, kKeyEsc, kKeyEsc, kKeyEsc, kKeyAltEsc},
};

// A keypad key: its code without NumLock, its code giving the digit
// (NumLock on, or Shift), and with Ctrl or Alt. The PC gives the digit when
// exactly one of Shift and NumLock is in force.
struct PadKeyCodes {
  TermKey key;
  KeyCode navigation, digit, ctrl, alt;
};
constexpr PadKeyCodes kPadKeyCodes[] = {
    {kPadIns0, kKeyIns, kKeyPad0, kKeyCtrlIns, 0},
    {kPadEnd1, kKeyEnd, kKeyPad1, kKeyCtrlEnd, 0},
    {kPadDown2, kKeyDown, kKeyPad2, kKeyCtrlDown, 0},
    {kPadPgDn3, kKeyPgDn, kKeyPad3, kKeyCtrlPgDn, 0},
    {kPadLeft4, kKeyLeft, kKeyPad4, kKeyCtrlLeft, 0},
    {kPadBegin5, kKeyPadCenter, kKeyPad5, kKeyCtrlPadCenter, 0},
    {kPadRight6, kKeyRight, kKeyPad6, kKeyCtrlRight, 0},
    {kPadHome7, kKeyHome, kKeyPad7, kKeyCtrlHome, 0},
    {kPadUp8, kKeyUp, kKeyPad8, kKeyCtrlUp, 0},
    {kPadPgUp9, kKeyPgUp, kKeyPad9, kKeyCtrlPgUp, 0},
    {kPadDelPoint, kKeyDel, kKeyPadPoint, kKeyCtrlDel, 0},
    {kPadSlash, kKeyPadSlash, kKeyPadSlash, kKeyCtrlPadSlash, kKeyAltPadSlash},
    {kPadStar, kKeyPadStar, kKeyPadStar, kKeyCtrlPadStar, kKeyAltPadStar},
    {kPadMinus, kKeyPadMinus, kKeyPadMinus, kKeyCtrlPadMinus, kKeyAltPadMinus},
    {kPadPlus, kKeyPadPlus, kKeyPadPlus, kKeyCtrlPadPlus, kKeyAltPadPlus},
    {kPadEnter, kKeyEnter, kKeyEnter, kKeyCtrlEnter, kKeyAltEnter},
};

// The US layout's scan code for each printable ASCII character: the
// program tells the main keyboard's 0 and . (0x0B, 0x34) from the keypad's.
constexpr std::array<uint8_t, 128> BuildScanCodes() {
  struct KeyRow {
    uint8_t firstScan;
    std::string_view plain, shifted;
  };
  constexpr KeyRow kRows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  std::array<uint8_t, 128> scan{};
  for (const KeyRow& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      scan[static_cast<uint8_t>(row.plain[i])] = static_cast<uint8_t>(row.firstScan + i);
      scan[static_cast<uint8_t>(row.shifted[i])] = static_cast<uint8_t>(row.firstScan + i);
    }
  }
  scan[' '] = 0x39;
  return scan;
}
constexpr std::array<uint8_t, 128> kScanCodes = BuildScanCodes();

// Ctrl with the keys that give a control character besides the letters.
struct CtrlPunctuation {
  char ch;
  KeyCode code;
};
constexpr CtrlPunctuation kCtrlPunctuation[] = {
    {'@', kKeyCtrlAt},          {'2', kKeyCtrlAt},         {' ', kKeyCtrlAt},
    {'[', kKeyCtrlLeftBracket}, {'\\', kKeyCtrlBackslash}, {']', kKeyCtrlRightBracket},
    {'^', kKeyCtrlCaret},       {'6', kKeyCtrlCaret},      {'_', kKeyCtrlUnderscore},
    {'-', kKeyCtrlUnderscore},
};

// The scan codes of the digit row, which Alt moves to codes of their own.
constexpr uint8_t kFirstDigitRowScan = 0x02;
constexpr uint8_t kLastDigitRowScan = 0x0D;

// --- terminfo ---------------------------------------------------------------

struct TerminfoKey {
  const char* name;
  TermKey key;
  unsigned mods;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", kUp, 0},       {"kcud1", kDown, 0},       {"kcub1", kLeft, 0},
    {"kcuf1", kRight, 0},    {"khome", kHome, 0},       {"kend", kEnd, 0},
    {"kpp", kPgUp, 0},       {"knp", kPgDn, 0},         {"kich1", kIns, 0},
    {"kdch1", kDel, 0},      {"kb2", kBegin, 0},        {"kcbt", kTab, kModShift},
    {"kent", kEnter, 0},     {"kri", kUp, kModShift},   {"kind", kDown, kModShift},
    {"kUP", kUp, kModShift}, {"kDN", kDown, kModShift},
};
// Keys whose modified forms terminfo names with a suffix: kLFT (Shift),
// kLFT3 (Alt), kLFT4 (Shift-Alt), kLFT5 (Ctrl), kLFT6, kLFT7; the suffix is
// the xterm modifier parameter.
struct TerminfoModifiedKey {
  const char* name;
  TermKey key;
};
constexpr TerminfoModifiedKey kTerminfoModifiedKeys[] = {
    {"kUP", kUp},   {"kDN", kDown},  {"kLFT", kLeft}, {"kRIT", kRight}, {"kHOM", kHome},
    {"kEND", kEnd}, {"kPRV", kPgUp}, {"kNXT", kPgDn}, {"kIC", kIns},    {"kDC", kDel},
};
// terminfo's function keys beyond F12 are the modified F1..F12, in blocks
// of twelve: Shift, Ctrl, Ctrl-Shift, Alt.
constexpr unsigned kFunctionKeyBlocks[] = {0, kModShift, kModCtrl, kModCtrl | kModShift, kModAlt};

// --- Results ------------------------------------------------------------------

DecodeResult NeedMore() { return DecodeResult{}; }

DecodeResult NotAKey(std::size_t length) {
  DecodeResult r;
  r.status = DecodeStatus::kNotAKey;
  r.bytesConsumed = length;
  return r;
}

DecodeResult Complete(KeyCode code, std::size_t length) {
  if (code == 0) return NotAKey(length);  // the PC has no code for it
  DecodeResult r;
  r.status = DecodeStatus::kComplete;
  r.event.code = code;
  r.bytesConsumed = length;
  return r;
}

// The number at the start of `text` (up to a ':' or the end), or
// `fallback` when there is none.
unsigned NumberOr(std::string_view text, unsigned fallback) {
  unsigned value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end == text.data()) return fallback;
  return value;
}

// The fields of a CSI parameter string split at ';'.
std::vector<std::string_view> Fields(std::string_view params) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = params.find(';', start);
    fields.push_back(params.substr(
        start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (semi == std::string_view::npos) return fields;
    start = semi + 1;
  }
}

// Modifier bits from a modifier parameter (1 plus the bits; 0 or absent:
// none).
unsigned ModsFromParam(unsigned param) { return param > 1 ? param - 1 : 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

KeyDecoder::KeyDecoder() {
  const std::string esc(1, kEscByte);
  for (const LetterKey& k : kLetterKeys) {
    AddRow(esc + "[" + k.final, k.key, 0);
    AddRow(esc + "[1;" + kParam + k.final, k.key, 0);
    AddRow(esc + "O" + k.final, k.key, 0);
    AddRow(esc + "O" + kParam + k.final, k.key, 0);
  }
  for (const TildeKey& k : kTildeKeys) {
    for (const TildeSuffix& s : kTildeSuffixes) {
      AddRow(esc + "[" + std::to_string(k.number) + std::string(s.suffix), k.key, s.mods);
    }
  }
  for (const FixedSequence& s : kFixedSequences)
    AddRow(std::string(s.bytes), s.key, s.mods, s.digitForm);
}

void KeyDecoder::AddRow(std::string pattern, TermKey key, unsigned mods, bool digitForm) {
  rows_.push_back(Row{std::move(pattern), key, mods, false, digitForm});
}

void KeyDecoder::AddSequence(std::string_view bytes, TermKey key, unsigned mods) {
  // Only escape sequences: single bytes (Backspace's ^H or DEL, ...) are the
  // decoder's own business, and a sequence must not hide a typed key.
  if (bytes.size() < 2 || bytes[0] != kEscByte) return;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(terminfoRows_),
               Row{std::string(bytes), key, mods, true, false});
  ++terminfoRows_;
}

void KeyDecoder::AddTerminfoKeys(const std::function<std::string(const char*)>& lookup) {
  for (const TerminfoKey& k : kTerminfoKeys) AddSequence(lookup(k.name), k.key, k.mods);
  for (const TerminfoModifiedKey& k : kTerminfoModifiedKeys) {
    for (unsigned param = 3; param <= 7; ++param) {
      std::string name = std::string(k.name) + std::to_string(param);
      AddSequence(lookup(name.c_str()), k.key, ModsFromParam(param));
    }
  }
  AddSequence(lookup("kLFT"), kLeft, kModShift);
  AddSequence(lookup("kRIT"), kRight, kModShift);
  AddSequence(lookup("kHOM"), kHome, kModShift);
  AddSequence(lookup("kEND"), kEnd, kModShift);
  AddSequence(lookup("kPRV"), kPgUp, kModShift);
  AddSequence(lookup("kNXT"), kPgDn, kModShift);
  AddSequence(lookup("kIC"), kIns, kModShift);
  AddSequence(lookup("kDC"), kDel, kModShift);
  int n = 1;
  for (unsigned mods : kFunctionKeyBlocks) {
    for (int f = 0; f < 12; ++f, ++n) {
      std::string name = "kf" + std::to_string(n);
      AddSequence(lookup(name.c_str()), static_cast<TermKey>(static_cast<int>(kF1) + f), mods);
    }
  }
  settings_.backspaceIsCtrlH = lookup("kbs") == "\b";
}

KeyDecoder::Match KeyDecoder::MatchRow(const Row& row, std::string_view bytes,
                                       std::size_t& consumed, unsigned& mods) {
  std::size_t i = 0;
  unsigned paramMods = 0;
  for (char p : row.pattern) {
    if (p == kParam && !row.literal) {
      std::size_t start = i;
      unsigned value = 0;
      while (i < bytes.size() && IsDigit(bytes[i])) {
        value = std::min(value * 10 + static_cast<unsigned>(bytes[i] - '0'), 10000u);
        ++i;
      }
      if (i == bytes.size()) return Match::kPrefix;
      if (i == start) return Match::kNone;
      paramMods = ModsFromParam(value);
      continue;
    }
    if (i == bytes.size()) return Match::kPrefix;
    if (bytes[i] != p) return Match::kNone;
    ++i;
  }
  consumed = i;
  mods = paramMods;
  return Match::kFull;
}

DecodeResult KeyDecoder::Decode(std::string_view bytes, bool noMoreBytes) const {
  if (bytes.empty()) return NeedMore();
  if (bytes[0] == kEscByte) return DecodeEscape(bytes, noMoreBytes, 0);
  return DecodeText(bytes, noMoreBytes, 0);
}

std::optional<DecodeResult> KeyDecoder::DecodeTable(std::string_view bytes, unsigned extraMods,
                                                    bool& prefix) const {
  for (const Row& row : rows_) {
    std::size_t consumed = 0;
    unsigned mods = 0;
    switch (MatchRow(row, bytes, consumed, mods)) {
      case Match::kFull:
        return SequenceKey(NamedKey(row.key, row.mods | mods | extraMods, row.digitForm, consumed));
      case Match::kPrefix:
        prefix = true;
        break;
      case Match::kNone:
        break;
    }
  }
  return std::nullopt;
}

DecodeResult KeyDecoder::SequenceKey(DecodeResult result) const {
  // Under the kitty protocol every key that comes as a sequence carries its
  // modifiers, the lock keys among them; no modifier field means none.
  if (settings_.keypadReported && result.status == DecodeStatus::kComplete) {
    result.locksReported = true;
  }
  return result;
}

DecodeResult KeyDecoder::DecodeEscape(std::string_view bytes, bool noMoreBytes,
                                      unsigned extraMods) const {
  bool prefix = false;
  if (auto known = DecodeTable(bytes, extraMods, prefix)) return *known;
  if (bytes.size() == 1 || (prefix && !noMoreBytes)) {
    return noMoreBytes ? Complete(kKeyEsc, 1) : NeedMore();
  }
  switch (bytes[1]) {
    case '[':
      return DecodeCsi(bytes, noMoreBytes, extraMods);
    case 'O':
      return DecodeSs3(bytes, noMoreBytes, extraMods);
    case kEscByte:
      return DecodeAltPrefixed(bytes, noMoreBytes);
    default: {
      // Esc before a typed key: the key with Alt (xterm's and the console's
      // way of sending Alt).
      DecodeResult r = DecodeText(bytes.substr(1), noMoreBytes, kModAlt | extraMods);
      if (r.status != DecodeStatus::kNeedMore) r.bytesConsumed += 1;
      return r;
    }
  }
}

DecodeResult KeyDecoder::DecodeAltPrefixed(std::string_view bytes, bool noMoreBytes) const {
  // Esc before a whole sequence is that key with Alt (rxvt, tmux); Esc
  // before anything else is a lone Esc, so that Esc pressed twice is two
  // keys.
  std::string_view rest = bytes.substr(1);
  if (rest.size() == 1) return noMoreBytes ? Complete(kKeyEsc, 1) : NeedMore();
  if (rest[1] == '[' || rest[1] == 'O') {
    DecodeResult inner = DecodeEscape(rest, noMoreBytes, kModAlt);
    if (inner.status == DecodeStatus::kNeedMore) return inner;
    if (inner.status == DecodeStatus::kComplete && inner.bytesConsumed > 2) {
      inner.bytesConsumed += 1;
      return inner;
    }
  }
  return Complete(kKeyEsc, 1);
}

DecodeResult KeyDecoder::DecodeCsi(std::string_view bytes, bool noMoreBytes,
                                   unsigned extraMods) const {
  const std::size_t n = bytes.size();
  if (n == 2) return noMoreBytes ? CharKey('[', kModAlt | extraMods, 2) : NeedMore();
  if (bytes[2] == '[') {  // the console's CSI [ X: the known ones are in the table
    if (n < 4) return noMoreBytes ? NotAKey(n) : NeedMore();
    return NotAKey(4);
  }
  std::size_t i = 2;
  while (i < n && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const std::size_t paramsEnd = i;
  while (i < n && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i == n) return noMoreBytes ? NotAKey(n) : NeedMore();
  const char final = bytes[i];
  // A byte that cannot end a sequence ends a broken one; it starts anew.
  if (final < 0x40 || final > 0x7E) return NotAKey(i);
  const std::size_t length = i + 1;
  if (paramsEnd != i) return NotAKey(length);  // intermediate bytes: no key of ours
  std::string_view params = bytes.substr(2, paramsEnd - 2);
  if (final == 'u' && !params.empty() && params[0] == '?') {
    DecodeResult reply = NotAKey(length);
    reply.keyboardFlagsReply = static_cast<int>(NumberOr(params.substr(1), 0));
    return reply;
  }
  if (params.empty() || !IsDigit(params[0])) return NotAKey(length);
  if (final == 'u') return SequenceKey(DecodeKittyKey(params, length, extraMods));
  if (final == '~') {
    std::vector<std::string_view> fields = Fields(params);
    unsigned first = NumberOr(fields[0], 0);
    if (first == 27 && fields.size() == 3) {  // xterm's modifyOtherKeys: CSI 27;m;k ~
      unsigned mods = ModsFromParam(NumberOr(fields[1], 1)) | extraMods;
      return SequenceKey(CharKey(NumberOr(fields[2], 0), mods, length));
    }
    if (first >= kKittyPrivateKeys) return SequenceKey(DecodeKittyKey(params, length, extraMods));
  }
  return NotAKey(length);
}

DecodeResult KeyDecoder::DecodeSs3(std::string_view bytes, bool noMoreBytes,
                                   unsigned extraMods) const {
  const std::size_t n = bytes.size();
  if (n == 2) return noMoreBytes ? CharKey('O', kModAlt | extraMods, 2) : NeedMore();
  std::size_t i = 2;
  while (i < n && (IsDigit(bytes[i]) || bytes[i] == ';')) ++i;
  if (i == n) return noMoreBytes ? NotAKey(n) : NeedMore();
  if (bytes[i] < 0x40 || bytes[i] > 0x7E) return NotAKey(i);
  return NotAKey(i + 1);  // the known ones are in the table
}

DecodeResult KeyDecoder::DecodeKittyKey(std::string_view params, std::size_t length,
                                        unsigned extraMods) const {
  // CSI key[:alternates] ; mods[:event] ; text u
  std::vector<std::string_view> fields = Fields(params);
  unsigned number = NumberOr(fields[0], 0);
  unsigned mods = extraMods;
  if (fields.size() > 1) {
    std::string_view modField = fields[1];
    mods |= ModsFromParam(NumberOr(modField, 1));
    std::size_t colon = modField.find(':');
    constexpr unsigned kReleaseEvent = 3;
    if (colon != std::string_view::npos &&
        NumberOr(modField.substr(colon + 1), 1) == kReleaseEvent) {
      return NotAKey(length);
    }
  }
  for (const KittyPadKey& k : kKittyPadKeys) {
    if (k.number == number) return NamedKey(k.key, mods, k.digitForm, length);
  }
  if (number >= kKittyPrivateKeys) return NotAKey(length);
  return CharKey(number, mods, length);
}

DecodeResult KeyDecoder::DecodeText(std::string_view bytes, bool noMoreBytes, unsigned mods) const {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return ByteKey(lead, mods, 1);
  if (!settings_.utf8) return CharKey(lead, mods, 1);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return NotAKey(1);
  }
  const std::size_t available = std::min(length, bytes.size());
  for (std::size_t k = 1; k < available; ++k) {
    const auto b = static_cast<uint8_t>(bytes[k]);
    if ((b & 0xC0) != 0x80) return NotAKey(k);
    cp = (cp << 6) | (b & 0x3F);
  }
  if (available < length) return noMoreBytes ? NotAKey(available) : NeedMore();
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return NotAKey(length);
  return CharKey(cp, mods, length);
}

DecodeResult KeyDecoder::ByteKey(uint8_t byte, unsigned mods, std::size_t length) const {
  switch (byte) {
    case '\t':
      return NamedKey(kTab, mods, false, length);
    case '\r':
      return NamedKey(kEnter, mods, false, length);
    case 0x7F:
      return NamedKey(kBackspace, mods, false, length);
    case '\b':
      return NamedKey(kBackspace, settings_.backspaceIsCtrlH ? mods : mods | kModCtrl, false,
                      length);
    case kEscByte:
      return NamedKey(kEsc, mods, false, length);
    case 0x00:
      return CharKey('@', mods | kModCtrl, length);
    default:
      break;
  }
  if (byte <= 0x1A) return CharKey(static_cast<char32_t>('a' + byte - 1), mods | kModCtrl, length);
  if (byte < 0x20) {
    constexpr std::string_view kCtrlRest = "\\]^_";  // 0x1C-0x1F
    return CharKey(static_cast<char32_t>(kCtrlRest[byte - 0x1C]), mods | kModCtrl, length);
  }
  return CharKey(byte, mods, length);
}

DecodeResult KeyDecoder::CharKey(char32_t ch, unsigned mods, std::size_t length) const {
  if (ch < 0x20 || ch == 0x7F) return ByteKey(static_cast<uint8_t>(ch), mods, length);
  if (ch >= 0x80) {
    // Not on the US keyboard: the character alone, whatever the modifiers.
    int c = UnicodeToCp437(ch);
    if (c < 0) return NotAKey(length);
    return Complete(MakeKeyCode(0, static_cast<uint8_t>(c)), length);
  }
  auto ascii = static_cast<char>(ch);
  if ((mods & kModShift) && ascii >= 'a' && ascii <= 'z')
    ascii = static_cast<char>(ascii - 'a' + 'A');
  const uint8_t scan = kScanCodes[static_cast<uint8_t>(ascii)];
  if (mods & kModAlt) {
    if (scan >= kFirstDigitRowScan && scan <= kLastDigitRowScan) {
      return Complete(
          MakeKeyCode(static_cast<uint8_t>(ScanCode(kKeyAlt1) + scan - kFirstDigitRowScan), 0),
          length);
    }
    return Complete(MakeKeyCode(scan, 0), length);
  }
  if (mods & kModCtrl) {
    if ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z')) {
      return Complete(MakeKeyCode(scan, static_cast<uint8_t>(ascii & 0x1F)), length);
    }
    for (const CtrlPunctuation& p : kCtrlPunctuation) {
      if (p.ch == ascii) return Complete(p.code, length);
    }
    return NotAKey(length);
  }
  return Complete(MakeKeyCode(scan, static_cast<uint8_t>(ascii)), length);
}

DecodeResult KeyDecoder::NamedKey(TermKey key, unsigned mods, bool digitForm,
                                  std::size_t length) const {
  const bool shift = mods & kModShift;
  for (const PadKeyCodes& pad : kPadKeyCodes) {
    if (pad.key != key) continue;
    // A keypad key that sent its digit without Shift, or its other meaning
    // with Shift, was pressed with NumLock on, even where the terminal does
    // not report the lock keys.
    const bool numLockMatters = pad.navigation != pad.digit;
    const bool numLock = (mods & kModNumLock) || (numLockMatters && digitForm != shift);
    KeyCode code = (mods & kModAlt)     ? pad.alt
                   : (mods & kModCtrl)  ? pad.ctrl
                   : (shift != numLock) ? pad.digit
                                        : pad.navigation;
    DecodeResult r = Complete(code, length);
    r.event.numLock = numLock;
    r.locksReported = true;
    return r;
  }
  for (const NamedKeyCodes& named : kNamedKeyCodes) {
    if (named.key != key) continue;
    KeyCode code = (mods & kModAlt)    ? named.alt
                   : (mods & kModCtrl) ? named.ctrl
                   : shift             ? named.shift
                                       : named.plain;
    // Under the kitty protocol Ins and Del sequences are the separate keys,
    // which report the same code whatever the Shift key.
    if (settings_.keypadReported && (key == kIns || key == kDel) && code == named.shift)
      code = named.plain;
    DecodeResult r = Complete(code, length);
    r.event.numLock = mods & kModNumLock;
    return r;
  }
  return NotAKey(length);
}

}  // namespace notix
