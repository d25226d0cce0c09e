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

inline constexpr uint8_t ScanCode(KeyCode k) { return static_cast<uint8_t>(k >> 8); }
inline constexpr uint8_t CharCode(KeyCode k) { return static_cast<uint8_t>(k & 0xFF); }

}  // namespace notix
