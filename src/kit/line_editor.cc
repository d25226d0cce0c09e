#include "kit/line_editor.h"

#include <algorithm>

namespace notix {

namespace {

constexpr uint8_t kCtrlS = CharCode(kKeyCtrlS);
constexpr uint8_t kCtrlD = CharCode(kKeyCtrlD);
constexpr uint8_t kCtrlY = CharCode(kKeyCtrlY);
constexpr uint8_t kCtrlL = CharCode(kKeyCtrlL);

KeyBinding Bind(KeyCode key, LineCommand command) {
  return KeyBinding{key, std::nullopt, static_cast<int>(command)};
}

KeyBinding BindCtrlQ(uint8_t then, LineCommand command) {
  return KeyBinding{kKeyCtrlQ, then, static_cast<int>(command)};
}

// The kit's default editing keys.
KeyTable DefaultEditKeys() {
  return KeyTable(
      {
          Bind(kKeyLeft, LineCommand::kLeft),
          Bind(kKeyCtrlS, LineCommand::kLeft),
          Bind(kKeyRight, LineCommand::kRight),
          Bind(kKeyCtrlD, LineCommand::kRight),
          Bind(kKeyHome, LineCommand::kStartOfField),
          BindCtrlQ(kCtrlS, LineCommand::kStartOfField),
          Bind(kKeyEnd, LineCommand::kEndOfField),
          BindCtrlQ(kCtrlD, LineCommand::kEndOfField),
          Bind(kKeyCtrlLeft, LineCommand::kWordLeft),
          Bind(kKeyCtrlA, LineCommand::kWordLeft),
          Bind(kKeyCtrlRight, LineCommand::kWordRight),
          Bind(kKeyCtrlF, LineCommand::kWordRight),
          Bind(kKeyBackspace, LineCommand::kDeleteLeft),
          Bind(kKeyCtrlBackspace, LineCommand::kDeleteLeft),
          Bind(kKeyDel, LineCommand::kDeleteChar),
          Bind(kKeyCtrlG, LineCommand::kDeleteChar),
          Bind(kKeyCtrlT, LineCommand::kDeleteWord),
          Bind(kKeyCtrlEnd, LineCommand::kDeleteToEnd),
          BindCtrlQ(kCtrlY, LineCommand::kDeleteToEnd),
          Bind(kKeyCtrlHome, LineCommand::kDeleteToStart),
          Bind(kKeyCtrlX, LineCommand::kDeleteLine),
          Bind(kKeyCtrlY, LineCommand::kDeleteLine),
          Bind(kKeyCtrlR, LineCommand::kRestore),
          BindCtrlQ(kCtrlL, LineCommand::kRestore),
          Bind(kKeyCtrlL, LineCommand::kRedraw),
          Bind(kKeyIns, LineCommand::kToggleInsert),
          Bind(kKeyF1, LineCommand::kHelp),
          Bind(kKeyCtrlP, LineCommand::kInsertLiteral),
          Bind(kKeyEnter, LineCommand::kAccept),
          Bind(kKeyEsc, LineCommand::kEscape),
          Bind(kKeyCtrlBreak, LineCommand::kEscape),
      },
      LineEditor::kKeyTableCapacity);
}

bool IsCharacter(KeyCode key) {
  uint8_t ch = CharCode(key);
  return ch >= 32 && ch != 127;
}

// The text being edited and the cursor position p (1 .. maxLen + 1, never
// beyond the text length plus 1). Index p - 1 is the character at p.
class Field {
 public:
  Field(std::string_view start, int maxLen)
      : maxLen_(maxLen), start_(start.substr(0, static_cast<std::size_t>(maxLen))), text_(start_) {}

  const std::string& Text() const { return text_; }
  bool Changed() const { return text_ != start_; }
  int Pos() const { return pos_; }
  int Length() const { return static_cast<int>(text_.size()); }

  void MoveTo(int pos) { pos_ = std::clamp(pos, 1, Length() + 1); }

  // Insert mode: only while the text is shorter than maxLen. Overwrite
  // mode: only while the cursor is on or just after the text within maxLen.
  // False when there is no room.
  bool Type(char ch, bool insert) {
    if (insert) {
      if (Length() >= maxLen_) return false;
      text_.insert(Index(), 1, ch);
    } else {
      if (pos_ > maxLen_) return false;
      if (pos_ <= Length()) {
        text_[Index()] = ch;
      } else {
        text_.push_back(ch);
      }
    }
    ++pos_;
    return true;
  }

  void WordLeft() {
    int p = pos_;
    while (p > 1 && At(p - 1) == ' ') --p;
    while (p > 1 && At(p - 1) != ' ') --p;
    pos_ = p;
  }

  void WordRight() { pos_ = NextWordStart(); }

  void DeleteLeft() {
    if (pos_ <= 1) return;
    --pos_;
    text_.erase(Index(), 1);
  }

  void DeleteChar() {
    if (pos_ <= Length()) text_.erase(Index(), 1);
  }

  void DeleteWord() { text_.erase(Index(), static_cast<std::size_t>(NextWordStart() - pos_)); }

  void DeleteToEnd() { text_.erase(Index()); }

  void DeleteToStart() {
    text_.erase(0, Index());
    pos_ = 1;
  }

  void Clear() {
    text_.clear();
    pos_ = 1;
  }

  void Restore() {
    text_ = start_;
    pos_ = 1;
  }

 private:
  std::size_t Index() const { return static_cast<std::size_t>(pos_ - 1); }
  char At(int p) const { return text_[static_cast<std::size_t>(p - 1)]; }

  // From p: over the rest of the word, then over the blanks after it. Stays
  // at p when p is beyond the text.
  int NextWordStart() const {
    int p = pos_;
    while (p <= Length() && At(p) != ' ') ++p;
    while (p <= Length() && At(p) == ' ') ++p;
    return p;
  }

  int maxLen_;
  std::string start_;
  std::string text_;
  int pos_ = 1;
};

void DrawField(Screen& screen, int row, int fieldCol, int maxLen, uint8_t textAttr,
               uint8_t ctrlAttr, const Field& field, bool insertMode) {
  const std::string& text = field.Text();
  for (int i = 0; i <= maxLen; ++i) {
    auto ch = static_cast<uint8_t>(i < field.Length() ? text[static_cast<std::size_t>(i)] : ' ');
    screen.FillAt(row, fieldCol + i, 1, ch, ch < 32 ? ctrlAttr : textAttr);
  }
  screen.MoveCursor(row, std::min(fieldCol - 1 + field.Pos(), Screen::kColumns));
  screen.SetCursorShape(insertMode ? CursorShape::kInsert : CursorShape::kNormal);
}

char Upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

// Typing into the field as the editor's options and filter say.
struct Typist {
  const LineEditorOptions& options;
  const bool& insertMode;
  const std::function<bool(uint8_t)>& accepts;

  bool Accepts(char ch) const { return !accepts || accepts(static_cast<uint8_t>(ch)); }

  // False when the character is refused.
  bool Type(Field& field, char ch, bool firstKey) const {
    if (!Accepts(ch)) return false;
    if (firstKey && options.clearOnFirstChar) field.Clear();
    return field.Type(options.forceUpper ? Upper(ch) : ch, insertMode);
  }

  // Types what it can of a paste; false when anything was refused.
  bool Paste(Field& field, const PastedText& paste, bool firstKey) const {
    if (firstKey && options.clearOnFirstChar) field.Clear();
    bool whole = !paste.lost;
    for (char ch : paste.text) whole = Type(field, ch, false) && whole;
    return whole;
  }
};

bool EndsEditing(int command) {
  return command >= kFirstAddedCommand || command == static_cast<int>(LineCommand::kAccept) ||
         command == static_cast<int>(LineCommand::kEscape);
}

// The commands that move the cursor or change the text; others (help, an
// unknown number) do nothing.
void ApplyCommand(LineCommand command, Field& field, bool& insertMode) {
  switch (command) {
    case LineCommand::kLeft:
      field.MoveTo(field.Pos() - 1);
      break;
    case LineCommand::kRight:
      field.MoveTo(field.Pos() + 1);
      break;
    case LineCommand::kStartOfField:
      field.MoveTo(1);
      break;
    case LineCommand::kEndOfField:
      field.MoveTo(field.Length() + 1);
      break;
    case LineCommand::kWordLeft:
      field.WordLeft();
      break;
    case LineCommand::kWordRight:
      field.WordRight();
      break;
    case LineCommand::kDeleteLeft:
      field.DeleteLeft();
      break;
    case LineCommand::kDeleteChar:
      field.DeleteChar();
      break;
    case LineCommand::kDeleteWord:
      field.DeleteWord();
      break;
    case LineCommand::kDeleteToEnd:
      field.DeleteToEnd();
      break;
    case LineCommand::kDeleteToStart:
      field.DeleteToStart();
      break;
    case LineCommand::kDeleteLine:
      field.Clear();
      break;
    case LineCommand::kRestore:
      field.Restore();
      break;
    case LineCommand::kToggleInsert:
      insertMode = !insertMode;
      break;
    default:
      break;
  }
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

LineEditor::LineEditor(Keyboard& keyboard, bool& insertMode)
    : readKey_([&keyboard] { return keyboard.ReadKey(); }),
      keyboard_(keyboard),
      insertMode_(insertMode),
      keys_(DefaultEditKeys()) {}

EditResult LineEditor::Edit(Screen& screen, int row, int col, int maxLen, uint8_t promptAttr,
                            uint8_t textAttr, uint8_t ctrlAttr, std::string_view prompt,
                            std::string_view startText) {
  maxLen = std::max(maxLen, 0);
  screen.WriteAt(row, col, prompt, promptAttr);
  const int fieldCol = col + static_cast<int>(prompt.size());
  Field field(startText, maxLen);
  field.MoveTo(options_.cursorAtStart ? 1 : field.Length() + 1);
  auto draw = [&] {
    DrawField(screen, row, fieldCol, maxLen, textAttr, ctrlAttr, field, insertMode_);
  };
  const Typist typist{options_, insertMode_, accepts_};

  // A key the table binds to nothing, or the second key of an unknown
  // two-key command.
  auto unbound = [&](const KeyLookup& lookup, bool firstKey) {
    switch (lookup.twoKey ? lookup.second : lookup.key) {
      case kKeyPaste:
        if (!typist.Paste(field, keyboard_.TakenPaste(), firstKey)) screen.Bell();
        return;
      case kKeyForeignChar:
        screen.Bell();
        return;
      case kKeyResize:
        if (resizeHook_) row = resizeHook_();
        screen.WriteAt(row, col, prompt, promptAttr);
        return;
      default:
        break;
    }
    // A character when it gives one (not DEL); the rest, and an unknown
    // two-key sequence, are ignored.
    if (!lookup.twoKey && IsCharacter(lookup.key) &&
        !typist.Type(field, static_cast<char>(CharCode(lookup.key)), firstKey)) {
      screen.Bell();
    }
  };

  draw();
  EditResult result;
  for (bool firstKey = true;; firstKey = false) {
    KeyLookup lookup = keys_.Read(readKey_);
    auto command = static_cast<LineCommand>(lookup.command);
    if (EndsEditing(lookup.command)) {
      if (command == LineCommand::kEscape) {
        field.Restore();
        result.escaped = true;
      }
      result.command = lookup.command;
      break;
    }
    if (command == LineCommand::kNone) {
      unbound(lookup, firstKey);
    } else if (command == LineCommand::kInsertLiteral) {
      if (!typist.Type(field, static_cast<char>(CharCode(readKey_())), false)) screen.Bell();
    } else if (command == LineCommand::kRedraw) {
      screen.RequestRedraw();
    } else {
      ApplyCommand(command, field, insertMode_);
    }
    draw();
  }
  draw();
  result.changed = field.Changed();
  // Only a text the user changed is trimmed: blanks an untouched text had
  // are part of what it was.
  result.text =
      options_.trimBlanks && result.changed ? std::string(TrimBlanks(field.Text())) : field.Text();
  return result;
}

}  // namespace notix
