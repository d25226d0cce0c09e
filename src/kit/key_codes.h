#pragma once
// Key codes as the PC keyboard BIOS reports them: scan code in the high
// byte, character in the low byte (0 for keys without one). The one home of
// every key code in the program.

#include <cstdint>

namespace notix {

using KeyCode = uint16_t;

inline constexpr KeyCode kKeyCtrlBreak = 0x0000;
inline constexpr KeyCode kKeyEsc = 0x011B;
inline constexpr KeyCode kKeyBackspace = 0x0E08;
inline constexpr KeyCode kKeyCtrlBackspace = 0x0E7F;
inline constexpr KeyCode kKeyTab = 0x0F09;
inline constexpr KeyCode kKeyShiftTab = 0x0F00;
inline constexpr KeyCode kKeyEnter = 0x1C0D;
inline constexpr KeyCode kKeyCtrlEnter = 0x1C0A;

inline constexpr KeyCode kKeyF1 = 0x3B00;
inline constexpr KeyCode kKeyF2 = 0x3C00;
inline constexpr KeyCode kKeyF3 = 0x3D00;
inline constexpr KeyCode kKeyF4 = 0x3E00;
inline constexpr KeyCode kKeyF5 = 0x3F00;
inline constexpr KeyCode kKeyF6 = 0x4000;
inline constexpr KeyCode kKeyF7 = 0x4100;
inline constexpr KeyCode kKeyF8 = 0x4200;
inline constexpr KeyCode kKeyF9 = 0x4300;
inline constexpr KeyCode kKeyF10 = 0x4400;
inline constexpr KeyCode kKeyAltF4 = 0x6B00;

inline constexpr KeyCode kKeyHome = 0x4700;
inline constexpr KeyCode kKeyUp = 0x4800;
inline constexpr KeyCode kKeyPgUp = 0x4900;
inline constexpr KeyCode kKeyLeft = 0x4B00;
inline constexpr KeyCode kKeyRight = 0x4D00;
inline constexpr KeyCode kKeyEnd = 0x4F00;
inline constexpr KeyCode kKeyDown = 0x5000;
inline constexpr KeyCode kKeyPgDn = 0x5100;
inline constexpr KeyCode kKeyIns = 0x5200;
inline constexpr KeyCode kKeyDel = 0x5300;
// The keypad Ins/0 and Del/. keys when they give their digit or point.
inline constexpr KeyCode kKeyPad0 = 0x5230;
inline constexpr KeyCode kKeyPadPoint = 0x532E;
// The same keys with Shift, where the terminal cannot tell keypad from the
// separate keys: they count as keypad keys with NumLock off.
inline constexpr KeyCode kKeyShiftIns = kKeyPad0;
inline constexpr KeyCode kKeyShiftDel = kKeyPadPoint;

inline constexpr KeyCode kKeyCtrlLeft = 0x7300;
inline constexpr KeyCode kKeyCtrlRight = 0x7400;
inline constexpr KeyCode kKeyCtrlEnd = 0x7500;
inline constexpr KeyCode kKeyCtrlPgDn = 0x7600;
inline constexpr KeyCode kKeyCtrlHome = 0x7700;
inline constexpr KeyCode kKeyCtrlPgUp = 0x8400;
inline constexpr KeyCode kKeyCtrlUp = 0x8D00;
inline constexpr KeyCode kKeyCtrlDown = 0x9100;
inline constexpr KeyCode kKeyCtrlIns = 0x9200;
inline constexpr KeyCode kKeyCtrlDel = 0x9300;

// Ctrl-A .. Ctrl-Z: the letter's scan code with the control character.
inline constexpr KeyCode kKeyCtrlA = 0x1E01;
inline constexpr KeyCode kKeyCtrlB = 0x3002;
inline constexpr KeyCode kKeyCtrlC = 0x2E03;
inline constexpr KeyCode kKeyCtrlD = 0x2004;
inline constexpr KeyCode kKeyCtrlE = 0x1205;
inline constexpr KeyCode kKeyCtrlF = 0x2106;
inline constexpr KeyCode kKeyCtrlG = 0x2207;
inline constexpr KeyCode kKeyCtrlH = 0x2308;
inline constexpr KeyCode kKeyCtrlI = 0x1709;
inline constexpr KeyCode kKeyCtrlJ = 0x240A;
inline constexpr KeyCode kKeyCtrlK = 0x250B;
inline constexpr KeyCode kKeyCtrlL = 0x260C;
inline constexpr KeyCode kKeyCtrlM = 0x320D;
inline constexpr KeyCode kKeyCtrlN = 0x310E;
inline constexpr KeyCode kKeyCtrlO = 0x180F;
inline constexpr KeyCode kKeyCtrlP = 0x1910;
inline constexpr KeyCode kKeyCtrlQ = 0x1011;
inline constexpr KeyCode kKeyCtrlR = 0x1312;
inline constexpr KeyCode kKeyCtrlS = 0x1F13;
inline constexpr KeyCode kKeyCtrlT = 0x1414;
inline constexpr KeyCode kKeyCtrlU = 0x1615;
inline constexpr KeyCode kKeyCtrlV = 0x2F16;
inline constexpr KeyCode kKeyCtrlW = 0x1117;
inline constexpr KeyCode kKeyCtrlX = 0x2D18;
inline constexpr KeyCode kKeyCtrlY = 0x1519;
inline constexpr KeyCode kKeyCtrlZ = 0x2C1A;

// Keys that the terminal can report but no part of the program binds; the
// key decoder gives them their BIOS codes so that they reach the program
// as the PC would report them.
inline constexpr KeyCode kKeyAltEsc = 0x0100;
inline constexpr KeyCode kKeyAltBackspace = 0x0E00;
inline constexpr KeyCode kKeyAltEnter = 0x1C00;
inline constexpr KeyCode kKeyCtrlTab = 0x9400;
inline constexpr KeyCode kKeyAltTab = 0xA500;
// NUL from the terminal: Ctrl-@ (Ctrl-2 on the PC).
inline constexpr KeyCode kKeyCtrlAt = 0x0300;
inline constexpr KeyCode kKeyCtrlBackslash = 0x2B1C;
inline constexpr KeyCode kKeyCtrlRightBracket = 0x1B1D;
inline constexpr KeyCode kKeyCtrlCaret = 0x071E;
inline constexpr KeyCode kKeyCtrlUnderscore = 0x0C1F;
inline constexpr KeyCode kKeyCtrlLeftBracket = 0x1A1B;

inline constexpr KeyCode kKeyF11 = 0x8500;
inline constexpr KeyCode kKeyF12 = 0x8600;
// F1..F10 with Shift, Ctrl and Alt: these plus (n - 1) << 8.
inline constexpr KeyCode kKeyShiftF1 = 0x5400;
inline constexpr KeyCode kKeyCtrlF1 = 0x5E00;
inline constexpr KeyCode kKeyAltF1 = 0x6800;
inline constexpr KeyCode kKeyShiftF11 = 0x8700;
inline constexpr KeyCode kKeyShiftF12 = 0x8800;
inline constexpr KeyCode kKeyCtrlF11 = 0x8900;
inline constexpr KeyCode kKeyCtrlF12 = 0x8A00;
inline constexpr KeyCode kKeyAltF11 = 0x8B00;
inline constexpr KeyCode kKeyAltF12 = 0x8C00;

// The cursor and editing keys with Alt (the 101-key keyboard's codes).
inline constexpr KeyCode kKeyAltHome = 0x9700;
inline constexpr KeyCode kKeyAltUp = 0x9800;
inline constexpr KeyCode kKeyAltPgUp = 0x9900;
inline constexpr KeyCode kKeyAltLeft = 0x9B00;
inline constexpr KeyCode kKeyAltRight = 0x9D00;
inline constexpr KeyCode kKeyAltEnd = 0x9F00;
inline constexpr KeyCode kKeyAltDown = 0xA000;
inline constexpr KeyCode kKeyAltPgDn = 0xA100;
inline constexpr KeyCode kKeyAltIns = 0xA200;
inline constexpr KeyCode kKeyAltDel = 0xA300;

// Keypad keys: the navigation code (NumLock off), the digit code (NumLock
// on, or Shift), and the code with Ctrl.
inline constexpr KeyCode kKeyPadCenter = 0x4C00;  // the 5 key without NumLock
inline constexpr KeyCode kKeyPad1 = 0x4F31;
inline constexpr KeyCode kKeyPad2 = 0x5032;
inline constexpr KeyCode kKeyPad3 = 0x5133;
inline constexpr KeyCode kKeyPad4 = 0x4B34;
inline constexpr KeyCode kKeyPad5 = 0x4C35;
inline constexpr KeyCode kKeyPad6 = 0x4D36;
inline constexpr KeyCode kKeyPad7 = 0x4737;
inline constexpr KeyCode kKeyPad8 = 0x4838;
inline constexpr KeyCode kKeyPad9 = 0x4939;
inline constexpr KeyCode kKeyCtrlPadCenter = 0x8F00;
inline constexpr KeyCode kKeyPadStar = 0x372A;
inline constexpr KeyCode kKeyPadMinus = 0x4A2D;
inline constexpr KeyCode kKeyPadPlus = 0x4E2B;
// The keypad's / and Enter report the main keyboard's codes, as the
// standard BIOS read gives them.
inline constexpr KeyCode kKeyPadSlash = 0x352F;
inline constexpr KeyCode kKeyCtrlPadStar = 0x9600;
inline constexpr KeyCode kKeyCtrlPadMinus = 0x8E00;
inline constexpr KeyCode kKeyCtrlPadPlus = 0x9000;
inline constexpr KeyCode kKeyCtrlPadSlash = 0x9500;
inline constexpr KeyCode kKeyAltPadStar = 0x3700;
inline constexpr KeyCode kKeyAltPadMinus = 0x4A00;
inline constexpr KeyCode kKeyAltPadPlus = 0x4E00;
inline constexpr KeyCode kKeyAltPadSlash = 0xA400;

// Alt with a digit row key: Alt-1 .. Alt-9, Alt-0, Alt-minus, Alt-equals.
inline constexpr KeyCode kKeyAlt1 = 0x7800;
inline constexpr KeyCode kKeyAlt0 = 0x8100;
inline constexpr KeyCode kKeyAltMinus = 0x8200;
inline constexpr KeyCode kKeyAltEquals = 0x8300;
inline constexpr KeyCode kKeyAltX = 0x2D00;

inline constexpr KeyCode MakeKeyCode(uint8_t scan, uint8_t ch) {
  return static_cast<KeyCode>((scan << 8) | ch);
}

inline constexpr uint8_t ScanCode(KeyCode k) { return static_cast<uint8_t>(k >> 8); }
inline constexpr uint8_t CharCode(KeyCode k) { return static_cast<uint8_t>(k & 0xFF); }

// A key that types its character: one with a printable ASCII character
// code. Every other key is a command or nothing (other characters come as
// typed text, KeyEventKind::kText).
inline constexpr bool IsTypedCharacter(KeyCode k) {
  const uint8_t ch = CharCode(k);
  return ch >= 32 && ch < 127;
}

}  // namespace notix
