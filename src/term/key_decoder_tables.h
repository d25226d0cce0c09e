#pragma once
// The tables of the key decoder: the escape sequences terminals send, the
// terminfo capabilities that name keys, and the BIOS codes of every key.
// Only key_decoder.cc includes this.

#include <array>
#include <cstdint>
#include <string_view>

#include "kit/key_codes.h"
#include "term/key_decoder.h"

namespace notix::key_tables {

// Stands for a modifier parameter (decimal digits, 1 plus the modifier
// bits) in the patterns of the built-in table. No terminal sends it inside
// a key sequence.
inline constexpr char kParam = '%';

using enum TermKey;

// --- The built-in sequences -------------------------------------------------

// Keys sent as CSI X, CSI 1;m X, SS3 X and SS3 m X (xterm, tmux, kitty).
struct LetterKey {
  char Final;
  TermKey Key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kUp},    {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'E', kBegin}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

// Keys sent as CSI n ~ and CSI n;m ~ (xterm, tmux, the console, kitty), and
// as rxvt's CSI n ^ (Ctrl), CSI n $ (Shift) and CSI n @ (Ctrl-Shift).
struct TildeKey {
  int Number;
  TermKey Key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd},  {5, kPgUp}, {6, kPgDn}, {7, kHome},
    {8, kEnd},  {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},  {15, kF5},  {17, kF6},
    {18, kF7},  {19, kF8}, {20, kF9}, {21, kF10}, {23, kF11}, {24, kF12},
};
struct TildeSuffix {
  std::string_view Suffix;
  unsigned Mods;
};
constexpr TildeSuffix kTildeSuffixes[] = {
    {"~", 0}, {";%~", 0}, {"^", kModCtrl}, {"$", kModShift}, {"@", kModCtrl | kModShift},
};

// Sequences of one meaning each.
struct FixedSequence {
  std::string_view Bytes;
  TermKey Key;
  unsigned Mods = 0;
  bool DigitForm = false;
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
  unsigned Number;
  TermKey Key;
  bool DigitForm;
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
    uint8_t FirstScan;
    std::string_view Plain, Shifted;
  };
  constexpr KeyRow kRows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  std::array<uint8_t, 128> scan{};
  for (const KeyRow& row : kRows) {
    for (std::size_t i = 0; i < row.Plain.size(); ++i) {
      scan[static_cast<uint8_t>(row.Plain[i])] = static_cast<uint8_t>(row.FirstScan + i);
      scan[static_cast<uint8_t>(row.Shifted[i])] = static_cast<uint8_t>(row.FirstScan + i);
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
  const char* Name;
  TermKey Key;
  unsigned Mods;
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
  const char* Name;
  TermKey Key;
};
constexpr TerminfoModifiedKey kTerminfoModifiedKeys[] = {
    {"kUP", kUp},   {"kDN", kDown},  {"kLFT", kLeft}, {"kRIT", kRight}, {"kHOM", kHome},
    {"kEND", kEnd}, {"kPRV", kPgUp}, {"kNXT", kPgDn}, {"kIC", kIns},    {"kDC", kDel},
};
// terminfo's function keys beyond F12 are the modified F1..F12, in blocks
// of twelve: Shift, Ctrl, Ctrl-Shift, Alt.
constexpr unsigned kFunctionKeyBlocks[] = {0, kModShift, kModCtrl, kModCtrl | kModShift, kModAlt};

}  // namespace notix::key_tables
