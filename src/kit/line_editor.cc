#include "kit/line_editor.h"

#include <algorithm>

namespace notix {

namespace {

constexpr uint8_t kCtrlS = CharCode(kKeyCtrlS);
constexpr uint8_t kCtrlD = CharCode(kKeyCtrlD);
constexpr uint8_t kCtrlY = CharCode(kKeyCtrlY);
constexpr uint8_t kCtrlL = CharCode(kKeyCtrlL);

// The kit's default editing keys.
KeyTable DefaultEditKeys() {
  return KeyTable(
      {
          BindKey(kKeyLeft, LineCommand::kLeft),
          BindKey(kKeyCtrlS, LineCommand::kLeft),
          BindKey(kKeyRight, LineCommand::kRight),
          BindKey(kKeyCtrlD, LineCommand::kRight),
          BindKey(kKeyHome, LineCommand::kStartOfField),
          BindTwoKeys(kKeyCtrlQ, kCtrlS, LineCommand::kStartOfField),
          BindKey(kKeyEnd, LineCommand::kEndOfField),
          BindTwoKeys(kKeyCtrlQ, kCtrlD, LineCommand::kEndOfField),
          BindKey(kKeyCtrlLeft, LineCommand::kWordLeft),
          BindKey(kKeyCtrlA, LineCommand::kWordLeft),
          BindKey(kKeyCtrlRight, LineCommand::kWordRight),
          BindKey(kKeyCtrlF, LineCommand::kWordRight),
          BindKey(kKeyBackspace, LineCommand::kDeleteLeft),
          BindKey(kKeyCtrlBackspace, LineCommand::kDeleteLeft),
          BindKey(kKeyDel, LineCommand::kDeleteChar),
          BindKey(kKeyCtrlG, LineCommand::kDeleteChar),
          BindKey(kKeyCtrlT, LineCommand::kDeleteWord),
          BindKey(kKeyCtrlEnd, LineCommand::kDeleteToEnd),
          BindTwoKeys(kKeyCtrlQ, kCtrlY, LineCommand::kDeleteToEnd),
          BindKey(kKeyCtrlHome, LineCommand::kDeleteToStart),
          BindKey(kKeyCtrlX, LineCommand::kDeleteLine),
          BindKey(kKeyCtrlY, LineCommand::kDeleteLine),
          BindKey(kKeyCtrlR, LineCommand::kRestore),
          BindTwoKeys(kKeyCtrlQ, kCtrlL, LineCommand::kRestore),
          BindKey(kKeyCtrlL, LineCommand::kRedraw),
          BindKey(kKeyIns, LineCommand::kToggleInsert),
          BindKey(kKeyF1, LineCommand::kHelp),
          BindKey(kKeyCtrlP, LineCommand::kInsertLiteral),
          BindKey(kKeyEnter, LineCommand::kAccept),
          BindKey(kKeyEsc, LineCommand::kEscape),
          BindKey(kKeyCtrlBreak, LineCommand::kEscape),
      },
      LineEditor::kKeyTableCapacity);
}

// The text being edited and the cursor position p (1 .. maxLen + 1, never
// beyond the text length plus 1). Index p - 1 is the character at p.
class FieldText {
 public:
  FieldText(std::string_view start, int maxLen)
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

bool EndsEditing(int command) {
  return command >= kFirstAddedCommand || command == static_cast<int>(LineCommand::kAccept) ||
         command == static_cast<int>(LineCommand::kEscape);
}

// The commands that move the cursor or change the text; others (help, an
// unknown number) do nothing.
void ApplyCommand(LineCommand command, FieldText& text, bool& insertMode) {
  switch (command) {
    case LineCommand::kLeft:
      text.MoveTo(text.Pos() - 1);
      break;
    case LineCommand::kRight:
      text.MoveTo(text.Pos() + 1);
      break;
    case LineCommand::kStartOfField:
      text.MoveTo(1);
      break;
    case LineCommand::kEndOfField:
      text.MoveTo(text.Length() + 1);
      break;
    case LineCommand::kWordLeft:
      text.WordLeft();
      break;
    case LineCommand::kWordRight:
      text.WordRight();
      break;
    case LineCommand::kDeleteLeft:
      text.DeleteLeft();
      break;
    case LineCommand::kDeleteChar:
      text.DeleteChar();
      break;
    case LineCommand::kDeleteWord:
      text.DeleteWord();
      break;
    case LineCommand::kDeleteToEnd:
      text.DeleteToEnd();
      break;
    case LineCommand::kDeleteToStart:
      text.DeleteToStart();
      break;
    case LineCommand::kDeleteLine:
      text.Clear();
      break;
    case LineCommand::kRestore:
      text.Restore();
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
      insertMode_(insertMode),
      keys_(DefaultEditKeys()) {}

// One editing of a field: the text and its cursor, where the field stands,
// and what each key does to them.
class LineEditor::Session {
 public:
  Session(LineEditor& editor, Screen& screen, const EditField& field, std::string_view startText)
      : editor_(editor),
        screen_(screen),
        field_(field),
        fieldCol_(field.Column + static_cast<int>(field.Prompt.size())),
        text_(startText, field.MaxLength) {
    text_.MoveTo(editor.options_.CursorAtStart ? 1 : text_.Length() + 1);
  }

  EditResult Run() {
    screen_.WriteAt(field_.Row, field_.Column, field_.Prompt, field_.Attr);
    Draw();
    EditResult result;
    for (;;) {
      const KeyLookup lookup = editor_.keys_.Read(editor_.readKey_);
      if (EndsEditing(lookup.Command)) {
        if (lookup.Command == static_cast<int>(LineCommand::kEscape)) {
          text_.Restore();
          result.Escaped = true;
        }
        result.Command = lookup.Command;
        break;
      }
      Act(lookup);
      Draw();
    }
    Draw();
    result.Changed = text_.Changed();
    // Only a text the user changed is trimmed: blanks an untouched text had
    // are part of what it was.
    result.Text = result.Changed ? std::string(TrimBlanks(text_.Text())) : text_.Text();
    return result;
  }

 private:
  void Act(const KeyLookup& lookup) {
    const auto command = static_cast<LineCommand>(lookup.Command);
    switch (command) {
      case LineCommand::kNone:
        ActOnUnbound(lookup);
        break;
      case LineCommand::kInsertLiteral:
        if (!Type(static_cast<char>(CharCode(editor_.readKey_().Code)))) screen_.Bell();
        break;
      case LineCommand::kRedraw:
        screen_.RequestRedraw();
        break;
      default:
        ApplyCommand(command, text_, editor_.insertMode_);
        break;
    }
  }

  // An event the table binds to nothing, or the one after a prefix key that
  // makes no two-key command. A single key that gives a character types it;
  // any other key is ignored.
  void ActOnUnbound(const KeyLookup& lookup) {
    const KeyEvent& event = lookup.TwoKey ? lookup.Second : lookup.First;
    switch (event.Kind) {
      case KeyEventKind::kPaste:
        if (!Paste(event.Paste)) screen_.Bell();
        return;
      case KeyEventKind::kForeignChar:
        screen_.Bell();
        return;
      case KeyEventKind::kResize:
        if (editor_.resizeHook_) field_.Row = editor_.resizeHook_();
        screen_.WriteAt(field_.Row, field_.Column, field_.Prompt, field_.Attr);
        return;
      case KeyEventKind::kKey:
        break;
    }
    if (!lookup.TwoKey && IsTypedCharacter(event.Code) &&
        !Type(static_cast<char>(CharCode(event.Code)))) {
      screen_.Bell();
    }
  }

  // False when the character is refused.
  bool Type(char ch) {
    if (editor_.accepts_ && !editor_.accepts_(static_cast<uint8_t>(ch))) return false;
    return text_.Type(ch, editor_.insertMode_);
  }

  // Types what it can of a paste; false when anything was refused.
  bool Paste(const PastedText& paste) {
    bool whole = !paste.Lost;
    for (char ch : paste.Text) whole = Type(ch) && whole;
    return whole;
  }

  void Draw() {
    std::string cells = text_.Text();
    cells.resize(static_cast<std::size_t>(field_.MaxLength) + 1, ' ');
    screen_.WriteAt(field_.Row, fieldCol_, cells, field_.Attr);
    screen_.MoveCursor(field_.Row, std::min(fieldCol_ - 1 + text_.Pos(), Screen::kColumns));
    screen_.SetCursorShape(editor_.insertMode_ ? CursorShape::kInsert : CursorShape::kNormal);
  }

  LineEditor& editor_;
  Screen& screen_;
  EditField field_;
  int fieldCol_;
  FieldText text_;
};

EditResult LineEditor::Edit(Screen& screen, const EditField& field, std::string_view startText) {
  EditField checked = field;
  checked.MaxLength = std::max(field.MaxLength, 0);
  return Session(*this, screen, checked, startText).Run();
}

}  // namespace notix
