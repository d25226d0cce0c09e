#include "term/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kit/key_codes.h"

namespace notix {
namespace {

std::string Printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// What the tables expect of an event: a key's code, or typed text and
// refused bytes as written here.
using Event = uint32_t;
constexpr Event TypedChar(char32_t ch) { return 0x01000000 | ch; }
constexpr Event kInvalidText = 0xFFFFFFFF;

Event EventOf(const KeyEvent& event) {
  switch (event.Kind) {
    case KeyEventKind::kText:
      return TypedChar(event.Char);
    case KeyEventKind::kInvalidText:
      return kInvalidText;
    default:
      return event.Code;
  }
}

// Every key in `bytes`, all of them having arrived.
std::vector<Event> DecodeAll(const KeyDecoder& decoder, std::string bytes) {
  std::vector<Event> keys;
  while (!bytes.empty()) {
    DecodeResult r = decoder.Decode(bytes, true);
    if (r.status == DecodeStatus::kNeedMore || r.bytesConsumed == 0) {
      ADD_FAILURE() << "no progress at " << Printable(bytes);
      break;
    }
    if (r.status == DecodeStatus::kComplete) {
      keys.push_back(EventOf(r.event));
    }
    bytes.erase(0, r.bytesConsumed);
  }
  return keys;
}

struct KeyCase {
  std::string bytes;
  std::vector<Event> keys;
};

void ExpectKeys(const KeyDecoder& decoder, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(DecodeAll(decoder, c.bytes), c.keys) << "bytes: " << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, CursorAndEditingKeysWithModifiers) {
  ExpectKeys(KeyDecoder(), {
                               {"\x1b[A", {kKeyUp}},
                               {"\x1bOA", {kKeyUp}},
                               {"\x1b[1;2A", {kKeyUp}},
                               {"\x1b[1;5A", {kKeyCtrlUp}},
                               {"\x1b[1;3B", {kKeyAltDown}},
                               {"\x1b[1;5D", {kKeyCtrlLeft}},
                               {"\x1b[1;5C", {kKeyCtrlRight}},
                               {"\x1bOd", {kKeyCtrlLeft}},  // rxvt
                               {"\x1b[c", {kKeyRight}},     // rxvt Shift-Right
                               {"\x1b[H", {kKeyHome}},
                               {"\x1bOF", {kKeyEnd}},
                               {"\x1b[1~", {kKeyHome}},  // console, tmux
                               {"\x1b[4~", {kKeyEnd}},
                               {"\x1b[7~", {kKeyHome}},  // rxvt
                               {"\x1b[1;5H", {kKeyCtrlHome}},
                               {"\x1b[1;5F", {kKeyCtrlEnd}},
                               {"\x1b[7^", {kKeyCtrlHome}},
                               {"\x1b[8^", {kKeyCtrlEnd}},
                               {"\x1b[5~", {kKeyPgUp}},
                               {"\x1b[6~", {kKeyPgDn}},
                               {"\x1b[5;5~", {kKeyCtrlPgUp}},
                               {"\x1b[6;5~", {kKeyCtrlPgDn}},
                               {"\x1b[5^", {kKeyCtrlPgUp}},
                               {"\x1b[6;7~", {kKeyAltPgDn}},  // Ctrl-Alt: Alt wins, as on the PC
                               // Ins and Del count as keypad keys with NumLock off.
                               {"\x1b[2~", {kKeyIns}},
                               {"\x1b[2;2~", {kKeyShiftIns}},
                               {"\x1b[2$", {kKeyShiftIns}},
                               {"\x1b[2;5~", {kKeyCtrlIns}},
                               {"\x1b[2^", {kKeyCtrlIns}},
                               {"\x1b[3~", {kKeyDel}},
                               {"\x1b[3;2~", {kKeyShiftDel}},
                               {"\x1b[3;5~", {kKeyCtrlDel}},
                               {"\x1b[3;6~", {kKeyCtrlDel}},
                               // The application keypad sends digits: keypad codes.
                               {"\x1bOp", {kKeyPad0}},
                               {"\x1bOn", {kKeyPadPoint}},
                               {"\x1bOM", {kKeyEnter}},
                           });
}

TEST(KeyDecoderTest, FunctionKeysFromEveryTerminal) {
  ExpectKeys(KeyDecoder(), {
                               {"\x1bOP", {kKeyF1}},
                               {"\x1b[11~", {kKeyF1}},  // rxvt, putty
                               {"\x1b[[A", {kKeyF1}},   // Linux console
                               {"\x1b[[E", {0x3F00}},
                               {"\x1b[21~", {kKeyF10}},
                               {"\x1b[21;2~", {0x5D00}},
                               {"\x1b[1;3S", {kKeyAltF4}},
                               {"\x1b[14;3~", {kKeyAltF4}},
                               {"\x1bO3S", {kKeyAltF4}},       // old xterm
                               {"\x1b\x1b[14~", {kKeyAltF4}},  // rxvt: Esc before the key
                               {"\x1b[25~", {kKeyShiftF1}},    // console Shift-F1
                               {"\x1b[24;5~", {kKeyCtrlF12}},
                           });
}

TEST(KeyDecoderTest, ControlAndTypedKeys) {
  ExpectKeys(KeyDecoder(), {
                               {"\r", {kKeyEnter}},
                               {"\t", {kKeyTab}},
                               {"\x1b[Z", {kKeyShiftTab}},
                               {"\x7f", {kKeyBackspace}},
                               {"\b", {kKeyCtrlBackspace}},  // Backspace sends DEL here
                               {"\x01", {kKeyCtrlA}},
                               {"\x03", {kKeyCtrlC}},
                               {"\x10", {kKeyCtrlP}},
                               {"\x11", {kKeyCtrlQ}},
                               {"\x13", {kKeyCtrlS}},
                               {"\x1a", {kKeyCtrlZ}},
                               {"\x1c", {kKeyCtrlBackslash}},
                               {std::string(1, '\0'), {kKeyCtrlAt}},
                               {"a", {0x1E61}},
                               {"A", {0x1E41}},
                               {"0", {0x0B30}},
                               {".", {0x342E}},
                               {" ", {0x3920}},
                               {"~", {0x297E}},
                               // Text that is not ASCII: its characters.
                               {"\xc3\xa9", {TypedChar(U'é')}},
                               {"\xe2\x94\x80", {TypedChar(U'─')}},
                               {"\xe2\x82\xac", {TypedChar(U'€')}},
                               {"\xe6\x97\xa5\xe6\x9c\xac", {TypedChar(U'日'), TypedChar(U'本')}},
                               {"\xf0\x9f\x98\x80x", {TypedChar(U'😀'), 0x2D78}},
                               {"e\xcc\x81", {0x1265, TypedChar(0x301)}},  // e, combining acute
                               // Bytes that are no UTF-8, and C1 controls, are refused.
                               {"\xff", {kInvalidText}},
                               {"\xc3(", {kInvalidText, 0x0A28}},
                               {"\xe2\x82", {kInvalidText}},  // cut short, nothing more coming
                               {"\xc2\x85", {kInvalidText}},
                               {"\x1b\xc3\xa9", {TypedChar(U'é')}},  // Alt does not change text
                               // Alt as Esc before the key.
                               {"\x1bx", {kKeyAltX}},
                               {"\x1bX", {kKeyAltX}},
                               {"\x1b"
                                "1",
                                {kKeyAlt1}},
                               {"\x1b"
                                "0",
                                {kKeyAlt0}},
                               {"\x1b\r", {kKeyAltEnter}},
                               {"\x1b\x7f", {kKeyAltBackspace}},
                               {"\x1b\x18", {kKeyAltX}},  // Ctrl-Alt-X: Alt wins
                               {"ab\r", {0x1E61, 0x3062, kKeyEnter}},
                           });
}

TEST(KeyDecoderTest, KittyProtocolAndModifyOtherKeys) {
  ExpectKeys(KeyDecoder(), {
                               {"\x1b[27u", {kKeyEsc}},
                               {"\x1b[99;5u", {kKeyCtrlC}},
                               {"\x1b[112;5u", {kKeyCtrlP}},
                               {"\x1b[120;3u", {kKeyAltX}},
                               {"\x1b[13;5u", {kKeyCtrlEnter}},
                               {"\x1b[127;5u", {kKeyCtrlBackspace}},
                               {"\x1b[57414u", {kKeyEnter}},    // keypad Enter
                               {"\x1b[99;5:3u", {}},            // a release
                               {"\x1b[57376u", {}},             // F13: no PC key
                               {"\x1b[27;5;99~", {kKeyCtrlC}},  // xterm modifyOtherKeys
                               {"\x1b[1;133A", {kKeyCtrlUp}},   // NumLock bit besides Ctrl
                           });
}

// The keypad Ins/0 and Del/. keys as a PC keyboard reports them: the digit
// when exactly one of Shift and NumLock is in force.
TEST(KeyDecoderTest, KittyKeypadFollowsNumLockAndShift) {
  struct PadCase {
    std::string bytes;
    KeyCode code;
    bool numLock;
  };
  const PadCase cases[] = {
      {"\x1b[57425u", kKeyIns, false},         // KP_INSERT
      {"\x1b[57399;2u", kKeyPad0, false},      // Shift, NumLock off: KP_0
      {"\x1b[57399;129u", kKeyPad0, true},     // NumLock on: KP_0
      {"\x1b[57425;130u", kKeyIns, true},      // Shift and NumLock: KP_INSERT
      {"\x1b[57399u", kKeyPad0, true},         // KP_0 without the lock bit: NumLock was on
      {"\x1b[57426u", kKeyDel, false},         // KP_DELETE
      {"\x1b[57409;2u", kKeyPadPoint, false},  // Shift-KP_DECIMAL
      {"\x1b[57409;129u", kKeyPadPoint, true}, {"\x1b[57426;130u", kKeyDel, true},
      {"\x1b[57426;5u", kKeyCtrlDel, false},   {"\x1b[57425;133u", kKeyCtrlIns, true},
      {"\x1b[57406;129u", kKeyPad7, true},     {"\x1b[57423u", kKeyHome, false},
  };
  KeyDecoder decoder;
  decoder.Settings().KeypadReported = true;
  for (const PadCase& c : cases) {
    DecodeResult r = decoder.Decode(c.bytes, false);
    ASSERT_EQ(r.status, DecodeStatus::kComplete) << Printable(c.bytes);
    EXPECT_EQ(r.event.Code, c.code) << Printable(c.bytes);
    EXPECT_EQ(r.event.NumLock, c.numLock) << Printable(c.bytes);
    EXPECT_TRUE(r.locksReported) << Printable(c.bytes);
    EXPECT_EQ(r.bytesConsumed, c.bytes.size());
  }
  // Under the protocol the Ins and Del sequences are the separate keys,
  // which ignore Shift.
  ExpectKeys(decoder,
             {{"\x1b[2;2~", {kKeyIns}}, {"\x1b[3;2~", {kKeyDel}}, {"\x1b[2;5~", {kKeyCtrlIns}}});
}

// The keypad's Ins/0 and Del/. keys without the kitty protocol, as each
// terminal sends them with NumLock off: alone they switch the insert mode
// and delete a character, with Shift they paste and delete to the end of
// the field. The editor takes the digit codes with NumLock off for paste
// and delete-to-end, and with NumLock on for Ins and Del.
TEST(KeyDecoderTest, ModifiedKeypadKeysOfEveryTerminal) {
  struct PadCase {
    const char* terminal;
    std::string bytes;
    KeyCode code;
    bool numLock;
  };
  const PadCase cases[] = {
      {"xterm, st: Shift-KP_Ins", "\x1b[2;2~", kKeyPad0, false},
      {"xterm, st: Shift-KP_Del", "\x1b[3;2~", kKeyPadPoint, false},
      {"rxvt-unicode: Shift-KP_Ins", "\x1b[2$", kKeyPad0, false},
      {"rxvt-unicode: Shift-KP_Del", "\x1b[3$", kKeyPadPoint, false},
      {"rxvt-unicode: KP_Ins (keypad transmit)", "\x1bOp", kKeyPad0, true},
      {"rxvt-unicode: KP_Del (keypad transmit)", "\x1bOn", kKeyPadPoint, true},
      {"xterm without its NumLock: Shift-KP_Ins", "\x1bO2p", kKeyPad0, false},
      {"xterm without its NumLock: Shift-KP_Del", "\x1bO2n", kKeyPadPoint, false},
      {"Shift-KP_Ins, long form", "\x1bO1;2p", kKeyPad0, false},
      // Ctrl copies whatever NumLock is; a digit form without Shift takes it as on.
      {"Ctrl-KP_Ins", "\x1bO5p", kKeyCtrlIns, true},
      {"Ctrl-KP_Del", "\x1bO5n", kKeyCtrlDel, true},
      {"Shift-KP_End", "\x1bO2q", kKeyPad1, false},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.terminal);
    DecodeResult r = KeyDecoder().Decode(c.bytes, false);
    ASSERT_EQ(r.status, DecodeStatus::kComplete) << Printable(c.bytes);
    EXPECT_EQ(r.event.Code, c.code) << Printable(c.bytes);
    EXPECT_EQ(r.bytesConsumed, c.bytes.size()) << Printable(c.bytes);
    EXPECT_EQ(r.event.NumLock, c.numLock) << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, KeyboardProtocolReplyIsNoKey) {
  DecodeResult r = KeyDecoder().Decode("\x1b[?1ux", false);
  EXPECT_EQ(r.status, DecodeStatus::kNotAKey);
  EXPECT_EQ(r.bytesConsumed, 5u);
  EXPECT_EQ(r.keyboardFlagsReply, 1);
}

// The answers to the queries, as xterm, rxvt-unicode and st give them: no
// keys, and each consumed whole.
TEST(KeyDecoderTest, AnswersToQueriesAreNoKeys) {
  struct AnswerCase {
    std::string bytes;
    std::optional<int> cursorStyle;
    bool deviceAttributes;
  };
  const AnswerCase cases[] = {
      {"\x1bP1$r4 q\x1b\\", 4, false},  // xterm: a steady underline
      {"\x1bP1$r0 q\x1b\\", 0, false},
      {"\x1bP0$r\x1b\\", std::nullopt, false},                         // a request not understood
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", std::nullopt, true},  // xterm
      {"\x1b[?1;2c", std::nullopt, true},                              // rxvt-unicode
      {"\x1b[?6c", std::nullopt, true},                                // st
  };
  KeyDecoder decoder;
  for (const AnswerCase& c : cases) {
    const std::string bytes = c.bytes + "x";
    for (std::size_t n = 1; n < c.bytes.size(); ++n) {
      EXPECT_EQ(decoder.Decode(bytes.substr(0, n), false).status, DecodeStatus::kNeedMore)
          << Printable(bytes.substr(0, n));
    }
    DecodeResult r = decoder.Decode(bytes, false);
    EXPECT_EQ(r.status, DecodeStatus::kNotAKey) << Printable(c.bytes);
    EXPECT_EQ(r.bytesConsumed, c.bytes.size()) << Printable(c.bytes);
    EXPECT_EQ(r.cursorStyleReply, c.cursorStyle) << Printable(c.bytes);
    EXPECT_EQ(r.deviceAttributesReply, c.deviceAttributes) << Printable(c.bytes);
  }
  // Esc P that begins no answer is Alt-P, typed.
  ExpectKeys(decoder, {{"\x1bP", {0x1900}}, {"\x1bPx", {0x1900, 0x2D78}}});
}

// Esc in front of a key is how most terminals send Alt; the key alone goes
// with it, for a reader to which the Alt key means nothing.
TEST(KeyDecoderTest, EscPrefixedKeysTellTheKeyAlone) {
  struct PrefixCase {
    std::string bytes;
    bool pauseOver;
    KeyCode alt;
    KeyCode alone;
  };
  const PrefixCase cases[] = {
      {"\x1bv", false, 0x2F00, 0x2F76},         {"\x1b\x1b[A", false, kKeyAltUp, kKeyUp},
      {"\x1b\x1bOA", false, kKeyAltUp, kKeyUp}, {"\x1b\r", false, kKeyAltEnter, kKeyEnter},
      {"\x1b[", true, 0x1A00, 0x1A5B},  // cut short by the pause
  };
  KeyDecoder decoder;
  for (const PrefixCase& c : cases) {
    DecodeResult r = decoder.Decode(c.bytes, c.pauseOver);
    ASSERT_EQ(r.status, DecodeStatus::kComplete) << Printable(c.bytes);
    EXPECT_EQ(r.event.Code, c.alt) << Printable(c.bytes);
    EXPECT_EQ(r.bytesConsumed, c.bytes.size()) << Printable(c.bytes);
    ASSERT_TRUE(r.event.AfterEsc) << Printable(c.bytes);
    EXPECT_EQ(r.event.AfterEsc->Code, c.alone) << Printable(c.bytes);
  }
  // Sequences whose Esc is their own say nothing of the kind.
  for (std::string bytes : {"\x1b[A", "\x1bOB", "\x1b[21~", "\x1b"}) {
    EXPECT_FALSE(decoder.Decode(bytes, true).event.AfterEsc) << Printable(bytes);
  }
}

TEST(KeyDecoderTest, KnownSequencesAndTheirStarts) {
  KeyDecoder decoder;
  decoder.AddSequence("\x1bZZ", TermKey::kF5, 0);
  const struct {
    std::string bytes;
    SequenceMatch match;
    std::size_t length;
  } cases[] = {
      {"\x1b", SequenceMatch::kPrefix, 1},     {"\x1b[", SequenceMatch::kPrefix, 2},
      {"\x1bO", SequenceMatch::kPrefix, 2},    {"\x1b[2", SequenceMatch::kPrefix, 3},
      {"\x1b[1;5", SequenceMatch::kPrefix, 5}, {"\x1bZ", SequenceMatch::kPrefix, 2},
      {"\x1b[B", SequenceMatch::kFull, 3},     {"\x1bOBn", SequenceMatch::kFull, 3},
      {"\x1b[21~x", SequenceMatch::kFull, 5},  {"\x1bZZ", SequenceMatch::kFull, 3},
      {"\x1b\x1b[B", SequenceMatch::kNone, 0}, {"\x1bx", SequenceMatch::kNone, 0},
      {"[B", SequenceMatch::kNone, 0},         {"\x1b[?6c", SequenceMatch::kNone, 0},
  };
  for (const auto& c : cases) {
    const KnownSequence known = decoder.MatchKnownSequence(c.bytes);
    EXPECT_EQ(known.match, c.match) << Printable(c.bytes);
    if (c.match != SequenceMatch::kNone) {
      EXPECT_EQ(known.length, c.length) << Printable(c.bytes);
    }
  }
}

TEST(KeyDecoderTest, LoneEscWaitsForThePause) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Decode("\x1b", false).status, DecodeStatus::kNeedMore);
  DecodeResult r = decoder.Decode("\x1b", true);
  EXPECT_EQ(r.status, DecodeStatus::kComplete);
  EXPECT_EQ(r.event.Code, kKeyEsc);
  EXPECT_EQ(r.bytesConsumed, 1u);
  // Esc pressed twice: two Esc keys, not Alt-Esc.
  EXPECT_EQ(decoder.Decode("\x1b\x1b", false).status, DecodeStatus::kNeedMore);
  EXPECT_EQ(DecodeAll(decoder, "\x1b\x1b"), (std::vector<Event>{kKeyEsc, kKeyEsc}));
  // Esc followed by a sequence that is no key: Esc, and the rest dropped.
  EXPECT_EQ(DecodeAll(decoder, "\x1b\x1b[99z"), (std::vector<Event>{kKeyEsc}));
  // Esc then a key typed after the pause.
  EXPECT_EQ(DecodeAll(decoder, "\x1b"), (std::vector<Event>{kKeyEsc}));
  EXPECT_EQ(DecodeAll(decoder, "\x1b[B"), (std::vector<Event>{kKeyDown}));
  // Esc [ and Esc O with nothing after them are Alt keys.
  EXPECT_EQ(DecodeAll(decoder, "\x1b["), (std::vector<Event>{0x1A00}));
  EXPECT_EQ(DecodeAll(decoder, "\x1bO"), (std::vector<Event>{0x1800}));
}

// A key split over several reads: every part before the last asks for
// more, and the whole decodes as the key.
TEST(KeyDecoderTest, SplitReadsAskForMore) {
  const std::vector<std::pair<std::string, Event>> keys = {
      {"\x1b[1;5A", kKeyCtrlUp},
      {"\x1b[3;2~", kKeyShiftDel},
      {"\x1bOP", kKeyF1},
      {"\x1b[[A", kKeyF1},
      {"\x1b[21~", kKeyF10},
      {"\x1b[57399;129u", kKeyPad0},
      {"\xe2\x94\x80", TypedChar(U'─')},
      {"\xf0\x9f\x8e\x89", TypedChar(U'🎉')},
      {"\x1bx", kKeyAltX},
      {"\x1b\x1b[A", kKeyAltUp},
      {"\x1b[27;5;99~", kKeyCtrlC},
  };
  KeyDecoder decoder;
  for (const auto& [bytes, code] : keys) {
    for (std::size_t n = 1; n < bytes.size(); ++n) {
      EXPECT_EQ(decoder.Decode(bytes.substr(0, n), false).status, DecodeStatus::kNeedMore)
          << Printable(bytes.substr(0, n));
    }
    DecodeResult r = decoder.Decode(bytes, false);
    EXPECT_EQ(r.status, DecodeStatus::kComplete) << Printable(bytes);
    EXPECT_EQ(EventOf(r.event), code) << Printable(bytes);
    EXPECT_EQ(r.bytesConsumed, bytes.size()) << Printable(bytes);
  }
}

TEST(KeyDecoderTest, GarbageIsConsumedAndLaterKeysSurvive) {
  ExpectKeys(KeyDecoder(), {
                               {"\x1b[999z"
                                "a",
                                {0x1E61}},
                               {"\x1b[1;5"
                                "\x01",
                                {kKeyCtrlA}},  // a broken sequence ends at the control
                               {"\x1bO5"
                                "\x1b[A",
                                {kKeyUp}},
                               {"\x1b[<35;1;1M"
                                "b",
                                {0x3062}},  // a mouse report
                               // Bytes that are no UTF-8 are refused, each
                               // run that no character starts with once.
                               {"\xff\xfe"
                                "c",
                                {kInvalidText, kInvalidText, 0x2E63}},
                               {"\xc3("
                                "d",
                                {kInvalidText, 0x0A28, 0x2064}},  // a broken character
                               {"\xed\xa0\x80", {kInvalidText}},  // a surrogate
                               {"\xe0\x80\xaf", {kInvalidText}},  // overlong
                           });
}

TEST(KeyDecoderTest, RandomBytesAlwaysMakeProgress) {
  // Bytes drawn mostly from what sequences are made of.
  const std::string alphabet =
      std::string("\x1b\x1b\x1b[[O;;~u^$@0123456789ABCDHFPQRSZabcdpqn\r\t\x7f\b\x03 ?<>:") +
      "\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80\xff\x80";
  std::mt19937 random(437);
  KeyDecoder decoder;
  decoder.AddSequence("\x1bZZ", TermKey::kF5, 0);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      bytes.push_back(random() % 8 == 0 ? static_cast<char>(random() % 256)
                                        : alphabet[random() % alphabet.size()]);
    }
    int calls = 0;
    while (!bytes.empty()) {
      ASSERT_LT(++calls, 100) << Printable(bytes);
      const bool noMore = random() % 2 == 0;
      DecodeResult r = decoder.Decode(bytes, noMore);
      if (r.status == DecodeStatus::kNeedMore) {
        ASSERT_FALSE(noMore) << "asked for more after the pause: " << Printable(bytes);
        ASSERT_EQ(r.bytesConsumed, 0u);
        r = decoder.Decode(bytes, true);  // the pause passes
        ASSERT_NE(r.status, DecodeStatus::kNeedMore) << Printable(bytes);
      }
      ASSERT_GE(r.bytesConsumed, 1u) << Printable(bytes);
      ASSERT_LE(r.bytesConsumed, bytes.size()) << Printable(bytes);
      if (r.status == DecodeStatus::kComplete) {
        ASSERT_TRUE(r.event.Kind != KeyEventKind::kKey || r.event.Code != 0) << Printable(bytes);
      }
      bytes.erase(0, r.bytesConsumed);
    }
  }
}

TEST(KeyDecoderTest, TerminfoSequencesComeFirst) {
  const std::map<std::string, std::string> terminfo = {
      {"kcuu1",
       "\x1b"
       "A"},  // a VT52-like terminal: otherwise Alt-A
      {"kf13", "\x1b[99~"},
      {"kDC5", "\x1b[3;9~"},
      {"kbs", "\b"},
  };
  KeyDecoder decoder;
  decoder.AddTerminfoKeys([&](const char* name) {
    auto it = terminfo.find(name);
    return it == terminfo.end() ? std::string() : it->second;
  });
  ExpectKeys(decoder, {
                          {"\x1b"
                           "A",
                           {kKeyUp}},
                          {"\x1b[99~", {kKeyShiftF1}},
                          {"\x1b[3;9~", {kKeyCtrlDel}},
                          {"\b", {kKeyBackspace}},  // Backspace sends ^H here
                          {"\x7f", {kKeyBackspace}},
                          {"\x1b[A", {kKeyUp}},  // the built-in table still holds
                      });
}

TEST(KeyDecoderTest, LatinOneInputWithoutUtf8) {
  KeyDecoder decoder;
  decoder.Settings().Utf8 = false;
  ExpectKeys(decoder, {{"\xe9", {TypedChar(U'é')}},
                       {"\xa4", {TypedChar(U'¤')}},
                       {"\xc3\xa9", {TypedChar(U'Ã'), TypedChar(U'©')}},
                       {"\x85", {kInvalidText}}});
}

TEST(KeyDecoderTest, BracketedPasteStartIsNoKey) {
  DecodeResult r = KeyDecoder().Decode("\x1b[200~abc", false);
  EXPECT_EQ(r.status, DecodeStatus::kNotAKey);
  EXPECT_EQ(r.bytesConsumed, 6u);
  EXPECT_TRUE(r.pasteStart);
  EXPECT_FALSE(KeyDecoder().Decode("\x1b[201~", false).pasteStart);
}

TEST(KeyDecoderTest, PastedBytesBecomeUtf8Text) {
  const struct {
    std::string bytes;
    bool utf8;
    std::string text;
    bool lost;
  } cases[] = {
      {"alpha\rbeta\rgamma", true, "alpha beta gamma", false},  // as terminals send lines
      {"a\r\nb\nc\td\r", true, "a b c d ", false},              // each line break one blank
      {"caf\xc3\xa9 \xe2\x94\x80 \xe2\x82\xac", true, "café ─ €", false},
      {"\xe6\x97\xa5"
       "e\xcc\x81\xf0\x9f\x8e\x89",
       true, "日e\u0301🎉", false},
      {"a\x1b[Ab\x7f\xc2\x85", true, "a[Ab", true},  // control characters never go in
      {"a\xff"
       "b\xc3",
       true, "ab", true},                    // bytes that are no UTF-8
      {"caf\xe9\x85", false, "café", true},  // ISO 8859-1 without UTF-8
  };
  for (const auto& c : cases) {
    PastedText paste = DecodePaste(c.bytes, c.utf8);
    EXPECT_EQ(paste.Text, c.text) << Printable(c.bytes);
    EXPECT_EQ(paste.Lost, c.lost) << Printable(c.bytes);
  }
}

}  // namespace
}  // namespace notix
