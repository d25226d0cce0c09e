#include "term/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "codepage/utf8.h"
#include "kit/key_codes.h"
#include "term/key_decoder_tables.h"

namespace notix {
namespace {

constexpr char kEscByte = '\x1b';
using namespace key_tables;
using enum TermKey;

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
  r.event.Code = code;
  r.bytesConsumed = length;
  return r;
}

DecodeResult CompleteEvent(KeyEvent event, std::size_t length) {
  DecodeResult r;
  r.status = DecodeStatus::kComplete;
  r.event = std::move(event);
  r.bytesConsumed = length;
  return r;
}

// C1 controls: no key sends one, and no text may hold one.
bool IsC1Control(char32_t cp) { return cp >= 0x80 && cp <= 0x9F; }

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

// CSI 200 ~ starts a bracketed paste.
constexpr unsigned kPasteStartNumber = 200;

// The code point at the start of `bytes` and its length in bytes; bytes
// that are no character stand for nothing (code point -1). Without UTF-8
// each byte is an ISO 8859-1 character.
std::pair<long, std::size_t> NextChar(std::string_view bytes, bool utf8) {
  if (!utf8) return {static_cast<uint8_t>(bytes[0]), 1};
  const Utf8Char c = DecodeUtf8(bytes);
  return {c.Status == Utf8Status::kChar ? static_cast<long>(c.CodePoint) : -1, c.Length};
}

}  // namespace

PastedText DecodePaste(std::string_view bytes, bool utf8) {
  PastedText paste;
  paste.Text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto [cp, length] = NextChar(bytes.substr(i), utf8);
    const bool lineBreak = cp == '\r' || cp == '\n';
    i += length;
    // CR LF is one line break.
    if (cp == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
    if (lineBreak || cp == '\t') {
      paste.Text.push_back(' ');
    } else if (cp < 0x20 || cp == 0x7F || IsC1Control(static_cast<char32_t>(cp))) {
      paste.Lost = true;
    } else {
      AppendUtf8(paste.Text, static_cast<char32_t>(cp));
    }
  }
  return paste;
}

KeyDecoder::KeyDecoder() {
  const std::string esc(1, kEscByte);
  for (const LetterKey& k : kLetterKeys) {
    AddRow(esc + "[" + k.Final, k.Key, 0);
    AddRow(esc + "[1;" + kParam + k.Final, k.Key, 0);
    AddRow(esc + "O" + k.Final, k.Key, 0);
    AddRow(esc + "O" + kParam + k.Final, k.Key, 0);
  }
  for (const TildeKey& k : kTildeKeys) {
    for (const TildeSuffix& s : kTildeSuffixes) {
      AddRow(esc + "[" + std::to_string(k.Number) + std::string(s.Suffix), k.Key, s.Mods);
    }
  }
  for (const FixedSequence& s : kFixedSequences) {
    AddRow(std::string(s.Bytes), s.Key, s.Mods, s.DigitForm);
    // The application keypad with modifiers, as SS3 m x and SS3 1;m x:
    // xterm sends Ctrl and Alt with keypad 0 so (SS3 5 p, SS3 3 p) when its
    // numLock resource is off, and Shift where X leaves the key's keysym.
    if (s.DigitForm) {
      const char final = s.Bytes.back();
      AddRow(esc + "O" + kParam + final, s.Key, s.Mods, true);
      AddRow(esc + "O1;" + kParam + final, s.Key, s.Mods, true);
    }
  }
}

void KeyDecoder::AddRow(std::string pattern, TermKey key, unsigned mods, bool digitForm) {
  rows_.push_back(Row{.Pattern = std::move(pattern),
                      .Key = key,
                      .Mods = mods,
                      .Literal = false,
                      .DigitForm = digitForm});
}

void KeyDecoder::AddSequence(std::string_view bytes, TermKey key, unsigned mods) {
  // Only escape sequences: single bytes (Backspace's ^H or DEL, ...) are the
  // decoder's own business, and a sequence must not hide a typed key.
  if (bytes.size() < 2 || bytes[0] != kEscByte) return;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(terminfoRows_),
               Row{.Pattern = std::string(bytes),
                   .Key = key,
                   .Mods = mods,
                   .Literal = true,
                   .DigitForm = false});
  ++terminfoRows_;
}

void KeyDecoder::AddTerminfoKeys(const std::function<std::string(const char*)>& lookup) {
  for (const TerminfoKey& k : kTerminfoKeys) AddSequence(lookup(k.Name), k.Key, k.Mods);
  for (const TerminfoModifiedKey& k : kTerminfoModifiedKeys) {
    for (unsigned param = 3; param <= 7; ++param) {
      std::string name = std::string(k.Name) + std::to_string(param);
      AddSequence(lookup(name.c_str()), k.Key, ModsFromParam(param));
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
  settings_.BackspaceIsCtrlH = lookup("kbs") == "\b";
}

KeyDecoder::Match KeyDecoder::MatchRow(const Row& row, std::string_view bytes,
                                       std::size_t& consumed, unsigned& mods) {
  std::size_t i = 0;
  unsigned paramMods = 0;
  for (char p : row.Pattern) {
    if (p == kParam && !row.Literal) {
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

KnownSequence KeyDecoder::MatchKnownSequence(std::string_view bytes) const {
  KnownSequence found;
  for (const Row& row : rows_) {
    std::size_t consumed = 0;
    unsigned mods = 0;
    switch (MatchRow(row, bytes, consumed, mods)) {
      case Match::kFull:
        return KnownSequence{.match = SequenceMatch::kFull, .length = consumed};
      case Match::kPrefix:
        found = KnownSequence{.match = SequenceMatch::kPrefix, .length = bytes.size()};
        break;
      case Match::kNone:
        break;
    }
  }
  return found;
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
        return SequenceKey(NamedKey(row.Key, row.Mods | mods | extraMods, row.DigitForm, consumed));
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
  if (settings_.KeypadReported && result.status == DecodeStatus::kComplete) {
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
    case 'P':
      return DecodeStatusReply(bytes, noMoreBytes, extraMods);
    default:
      return DecodeAltText(bytes, noMoreBytes, extraMods);
  }
}

DecodeResult KeyDecoder::DecodeAltText(std::string_view bytes, bool noMoreBytes,
                                       unsigned extraMods) const {
  // Esc before a typed key: the key with Alt (xterm's and the console's way
  // of sending Alt), or Esc and then the key.
  DecodeResult r = DecodeText(bytes.substr(1), noMoreBytes, kModAlt | extraMods);
  if (r.status == DecodeStatus::kNeedMore) return r;
  DecodeResult alone = DecodeText(bytes.substr(1), noMoreBytes, extraMods);
  if (alone.status == DecodeStatus::kComplete && alone.bytesConsumed == r.bytesConsumed) {
    r.event.AfterEsc = std::make_shared<const KeyEvent>(alone.event);
  }
  r.bytesConsumed += 1;
  return r;
}

DecodeResult KeyDecoder::DecodeStatusReply(std::string_view bytes, bool noMoreBytes,
                                           unsigned extraMods) const {
  // DECRQSS answers DCS Ps $ r text ST. Esc P that cannot begin such an
  // answer is Alt-P, typed.
  constexpr std::string_view kIntroducer = "0$r";  // the digit stands for any
  constexpr std::size_t kLongestReply = 64;
  constexpr std::string_view kEnd = "\x1b\\";
  const std::string_view body = bytes.substr(2);
  for (std::size_t i = 0; i < kIntroducer.size(); ++i) {
    if (i == body.size()) {
      return noMoreBytes ? DecodeAltText(bytes, noMoreBytes, extraMods) : NeedMore();
    }
    const bool fits = i == 0 ? IsDigit(body[i]) : body[i] == kIntroducer[i];
    if (!fits) return DecodeAltText(bytes, noMoreBytes, extraMods);
  }
  const std::size_t end = bytes.find(kEnd, 2 + kIntroducer.size());
  if (end == std::string_view::npos) {
    if (!noMoreBytes && bytes.size() < kLongestReply) return NeedMore();
    return NotAKey(bytes.size());
  }
  DecodeResult reply = NotAKey(end + kEnd.size());
  // "1$r" then the setting as the request would set it: "Ps SP q" for the
  // cursor style. A 0 says the request was not understood.
  const std::string_view setting =
      bytes.substr(2 + kIntroducer.size(), end - 2 - kIntroducer.size());
  constexpr std::string_view kCursorStyleFinal = " q";
  if (body[0] == '1' && setting.size() > kCursorStyleFinal.size() &&
      setting.ends_with(kCursorStyleFinal) && IsDigit(setting[0])) {
    reply.cursorStyleReply = static_cast<int>(NumberOr(setting, 0));
  }
  return reply;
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
      DecodeResult alone = DecodeEscape(rest, noMoreBytes, 0);
      if (alone.status == DecodeStatus::kComplete && alone.bytesConsumed == inner.bytesConsumed) {
        inner.event.AfterEsc = std::make_shared<const KeyEvent>(alone.event);
      }
      inner.bytesConsumed += 1;
      return inner;
    }
  }
  return Complete(kKeyEsc, 1);
}

DecodeResult KeyDecoder::DecodeCsi(std::string_view bytes, bool noMoreBytes,
                                   unsigned extraMods) const {
  const std::size_t n = bytes.size();
  if (n == 2) return noMoreBytes ? DecodeAltText(bytes, noMoreBytes, extraMods) : NeedMore();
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
  if (!params.empty() && params[0] == '?') {
    DecodeResult reply = NotAKey(length);
    if (final == 'u') reply.keyboardFlagsReply = static_cast<int>(NumberOr(params.substr(1), 0));
    reply.deviceAttributesReply = final == 'c';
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
    if (first == kPasteStartNumber && fields.size() == 1) {
      DecodeResult start = NotAKey(length);
      start.pasteStart = true;
      return start;
    }
  }
  return NotAKey(length);
}

DecodeResult KeyDecoder::DecodeSs3(std::string_view bytes, bool noMoreBytes,
                                   unsigned extraMods) const {
  const std::size_t n = bytes.size();
  if (n == 2) return noMoreBytes ? DecodeAltText(bytes, noMoreBytes, extraMods) : NeedMore();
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
    if (k.Number == number) return NamedKey(k.Key, mods, k.DigitForm, length);
  }
  if (number >= kKittyPrivateKeys) return NotAKey(length);
  return CharKey(number, mods, length);
}

DecodeResult KeyDecoder::DecodeText(std::string_view bytes, bool noMoreBytes, unsigned mods) const {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return ByteKey(lead, mods, 1);
  if (!settings_.Utf8) return CharKey(lead, mods, 1);
  const Utf8Char c = DecodeUtf8(bytes);
  switch (c.Status) {
    case Utf8Status::kChar:
      return CharKey(c.CodePoint, mods, c.Length);
    case Utf8Status::kIncomplete:
      if (!noMoreBytes) return NeedMore();
      break;
    case Utf8Status::kInvalid:
      break;
  }
  return CompleteEvent(KeyEvent::InvalidText(), c.Length);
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
      return NamedKey(kBackspace, settings_.BackspaceIsCtrlH ? mods : mods | kModCtrl, false,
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
    // Not on the US keyboard: typed text, the character alone, whatever
    // the modifiers.
    if (IsC1Control(ch)) return CompleteEvent(KeyEvent::InvalidText(), length);
    return CompleteEvent(KeyEvent::Typed(ch), length);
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
    r.event.NumLock = numLock;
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
    if (settings_.KeypadReported && (key == kIns || key == kDel) && code == named.shift)
      code = named.plain;
    DecodeResult r = Complete(code, length);
    r.event.NumLock = mods & kModNumLock;
    return r;
  }
  return NotAKey(length);
}

}  // namespace notix
