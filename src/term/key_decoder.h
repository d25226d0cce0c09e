#pragma once
// Terminal input bytes to PC BIOS key codes, and typed text that is not
// ASCII to text events (KeyEventKind::kText). A pure decoder over a table of
// escape sequences (xterm, tmux, the Linux console, rxvt, the kitty keyboard
// protocol, and whatever terminfo adds for the terminal at hand).
//
// A key that comes as Esc and then the bytes of another key, the way most
// terminals send Alt, is that key with Alt, and the key alone rides with it
// (KeyEvent::AfterEsc): Esc and then a key, typed quickly, look the same,
// and only the reader of the keys knows which the user meant.
//
// The caller keeps the unread bytes and owns the lone-Esc timeout: when
// Decode answers kNeedMore for what may be a lone Esc or the start of a
// sequence, the caller waits a short while for more bytes and, if none
// come, calls again with noMoreBytes set.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/keyboard.h"

namespace notix {

enum class DecodeStatus {
  kComplete,  // a key: `event`, from the first `bytesConsumed` bytes
  kNeedMore,  // the bytes begin a key that needs more bytes; nothing consumed
  kNotAKey,   // the first `bytesConsumed` bytes are no key (or a key the PC lacks)
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kNeedMore;
  KeyEvent event;
  std::size_t bytesConsumed = 0;
  // The key said what the lock keys were (a kitty protocol sequence, or a
  // keypad key whose NumLock state follows from what it sent), so
  // event.numLock is the terminal's word, not a default.
  bool locksReported = false;
  // The terminal's answer to the keyboard protocol query (CSI ? flags u).
  std::optional<int> keyboardFlagsReply;
  // The terminal's answer to the query for the cursor style (DECRQSS for
  // DECSCUSR: DCS 1 $ r Ps SP q ST): the style Ps it shows.
  std::optional<int> cursorStyleReply;
  // The terminal's answer to the primary device attributes query (CSI ? ...
  // c), which every terminal gives, after its answers to earlier queries.
  bool deviceAttributesReply = false;
  // The start of a bracketed paste (CSI 200 ~): the bytes up to its end
  // (CSI 201 ~) are pasted text, not keys.
  bool pasteStart = false;

  bool IsReply() const { return keyboardFlagsReply || cursorStyleReply || deviceAttributesReply; }
};

// How bytes stand against the key sequences a decoder knows.
enum class SequenceMatch {
  kNone,    // they begin no known sequence
  kPrefix,  // they are the start of one, not yet whole
  kFull,    // they begin with a whole one, `length` bytes long
};
struct KnownSequence {
  SequenceMatch match = SequenceMatch::kNone;
  std::size_t length = 0;
};

// The end of a bracketed paste.
inline constexpr std::string_view kPasteEnd = "\x1b[201~";

// The bytes of a bracketed paste as the keyboard takes them: UTF-8 text,
// each line break (CR LF, CR or LF) and tab a blank. Other control
// characters (C0, DEL, C1) and bytes that are no character are left out and
// make the paste lost in part. `utf8` as DecoderSettings::Utf8.
PastedText DecodePaste(std::string_view bytes, bool utf8);

// The keys a terminal names in its escape sequences. Keypad keys are named
// by the physical key: the kitty protocol reports both meanings of each.
// clang-format off
enum class TermKey : uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kBegin,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kEnter, kTab, kBackspace, kEsc,
  kPadIns0, kPadEnd1, kPadDown2, kPadPgDn3, kPadLeft4, kPadBegin5, kPadRight6,
  kPadHome7, kPadUp8, kPadPgUp9, kPadDelPoint,
  kPadSlash, kPadStar, kPadMinus, kPadPlus, kPadEnter,
};
// clang-format on

// Modifier bits as xterm's and the kitty protocol's modifier parameter
// numbers them (the parameter is 1 plus these bits).
inline constexpr unsigned kModShift = 1;
inline constexpr unsigned kModAlt = 2;
inline constexpr unsigned kModCtrl = 4;
inline constexpr unsigned kModNumLock = 128;

struct DecoderSettings {
  // Bytes 0x80-0xFF are UTF-8; otherwise each is an ISO 8859-1 character.
  bool Utf8 = true;
  // The terminal's Backspace sends ^H (terminfo kbs). Otherwise Backspace
  // sends DEL and ^H is Ctrl-Backspace, as xterm and most terminals send it.
  bool BackspaceIsCtrlH = false;
  // The kitty protocol is on: keypad keys come as keypad keys, so Ins and
  // Del sequences are the separate keys, which ignore Shift.
  bool KeypadReported = false;
};

class KeyDecoder {
 public:
  // A decoder with the built-in table of xterm, tmux, console and rxvt
  // sequences.
  KeyDecoder();

  // Adds the key sequences terminfo lists for the terminal, ahead of the
  // built-in ones. `lookup` answers a string capability by name, or "" when
  // the terminal lacks it.
  void AddTerminfoKeys(const std::function<std::string(const char*)>& lookup);
  // Adds one literal sequence for `key` with modifier bits `mods`.
  void AddSequence(std::string_view bytes, TermKey key, unsigned mods);

  DecoderSettings& Settings() { return settings_; }
  const DecoderSettings& Settings() const { return settings_; }

  // Decodes the key at the start of `bytes`. `noMoreBytes` says that no
  // further bytes are coming for now (the lone-Esc pause has passed). A
  // typed character that is not ASCII is a kText event; bytes that are no
  // character (or a C1 control) a kInvalidText event.
  // Given any bytes, it never answers kNeedMore when noMoreBytes is set,
  // and it consumes at least one byte whenever it answers something else.
  DecodeResult Decode(std::string_view bytes, bool noMoreBytes) const;

  // Whether `bytes` begin one of the key sequences of the table (built-in
  // and terminfo's): what the lone-Esc pause and a slow link's late bytes
  // are judged by.
  KnownSequence MatchKnownSequence(std::string_view bytes) const;

 private:
  struct Row {
    std::string Pattern;  // bytes; kParam stands for a modifier parameter
    TermKey Key;
    unsigned Mods;
    bool Literal;    // from terminfo: no placeholders
    bool DigitForm;  // a keypad key sending its digit
  };
  enum class Match { kNone, kPrefix, kFull };

  void AddRow(std::string pattern, TermKey key, unsigned mods, bool digitForm = false);
  static Match MatchRow(const Row& row, std::string_view bytes, std::size_t& consumed,
                        unsigned& mods);

  // `extraMods` are modifiers already known from an Esc in front.
  DecodeResult DecodeEscape(std::string_view bytes, bool noMoreBytes, unsigned extraMods) const;
  std::optional<DecodeResult> DecodeTable(std::string_view bytes, unsigned extraMods,
                                          bool& prefix) const;
  DecodeResult DecodeCsi(std::string_view bytes, bool noMoreBytes, unsigned extraMods) const;
  DecodeResult DecodeSs3(std::string_view bytes, bool noMoreBytes, unsigned extraMods) const;
  DecodeResult DecodeAltPrefixed(std::string_view bytes, bool noMoreBytes) const;
  DecodeResult DecodeStatusReply(std::string_view bytes, bool noMoreBytes,
                                 unsigned extraMods) const;
  DecodeResult DecodeAltText(std::string_view bytes, bool noMoreBytes, unsigned extraMods) const;
  DecodeResult DecodeKittyKey(std::string_view params, std::size_t length,
                              unsigned extraMods) const;
  DecodeResult DecodeText(std::string_view bytes, bool noMoreBytes, unsigned mods) const;
  DecodeResult SequenceKey(DecodeResult result) const;

  DecodeResult NamedKey(TermKey key, unsigned mods, bool digitForm, std::size_t length) const;
  DecodeResult CharKey(char32_t ch, unsigned mods, std::size_t length) const;
  DecodeResult ByteKey(uint8_t byte, unsigned mods, std::size_t length) const;

  std::vector<Row> rows_;
  std::size_t terminfoRows_ = 0;
  DecoderSettings settings_;
};

}  // namespace notix
