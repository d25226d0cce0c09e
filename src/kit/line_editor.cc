#include "kit/line_editor.h"

#include <algorithm>
#include <vector>

#include "codepage/text_columns.h"
#include "codepage/utf8.h"
#include "kit/field_view.h"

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

// The text being edited, in glyphs, and the cursor: the number of glyphs
// before it (0 .. Count()). Columns are screen columns.
class FieldText {
 public:
  // The limit is `maxColumns`, or the start text's width where that is more:
  // the start text is never cut.
  FieldText(std::string_view start, int maxColumns)
      : maxColumns_(std::max(maxColumns, TextColumns(start))), start_(start), text_(start_) {
    Split();
  }

  const std::string& Text() const { return text_; }
  bool Changed() const { return text_ != start_; }
  int Pos() const { return pos_; }
  int Count() const { return static_cast<int>(bounds_.size()) - 1; }

  void MoveTo(int pos) { pos_ = std::clamp(pos, 0, Count()); }

  // Insert mode, or at the end of the text: only while the text then takes
  // at most maxColumns. Overwrite mode: the glyph at the cursor is replaced,
  // again only within maxColumns. A joining character joins the glyph
  // before the cursor (there must be one) in either mode. False when there
  // is no room.
  bool Type(char32_t ch, bool insert) {
    std::string utf8;
    AppendUtf8(utf8, ch);
    const int columns = CharColumns(ch);
    const std::size_t at = Offset(pos_);
    if (columns == 0) {
      if (pos_ == 0) return false;  // it would join nothing and show nowhere
      text_.insert(at, utf8);
    } else if (insert || pos_ == Count()) {
      if (TextColumns(text_) + columns > maxColumns_) return false;
      text_.insert(at, utf8);
    } else {
      const std::size_t next = Offset(pos_ + 1);
      const int replaced = TextColumns(std::string_view(text_).substr(at, next - at));
      if (TextColumns(text_) - replaced + columns > maxColumns_) return false;
      text_.replace(at, next - at, utf8);
    }
    Split();
    const auto after = std::lower_bound(bounds_.begin(), bounds_.end(), at + utf8.size());
    pos_ = static_cast<int>(after - bounds_.begin());
    return true;
  }

  void WordLeft() {
    int p = pos_;
    while (p > 0 && IsBlank(p - 1)) --p;
    while (p > 0 && !IsBlank(p - 1)) --p;
    pos_ = p;
  }

  void WordRight() { pos_ = NextWordStart(); }

  void DeleteLeft() {
    if (pos_ == 0) return;
    --pos_;
    Erase(pos_, pos_ + 1);
  }

  void DeleteChar() {
    if (pos_ < Count()) Erase(pos_, pos_ + 1);
  }

  void DeleteWord() { Erase(pos_, NextWordStart()); }

  void DeleteToEnd() { Erase(pos_, Count()); }

  void DeleteToStart() {
    Erase(0, pos_);
    pos_ = 0;
  }

  void Clear() {
    text_.clear();
    Split();
    pos_ = 0;
  }

  void Restore() {
    text_ = start_;
    Split();
    pos_ = 0;
  }

 private:
  std::size_t Offset(int glyph) const { return bounds_[static_cast<std::size_t>(glyph)]; }
  bool IsBlank(int glyph) const {
    return Offset(glyph + 1) - Offset(glyph) == 1 && text_[Offset(glyph)] == ' ';
  }

  // Where each glyph starts, and the end of the text.
  void Split() {
    bounds_.assign(1, 0);
    for (std::size_t pos = 0; pos < text_.size();) {
      pos += NextGlyph(text_, pos).length;
      bounds_.push_back(pos);
    }
  }

  // Removes the glyphs from `from` up to `to`.
  void Erase(int from, int to) {
    text_.erase(Offset(from), Offset(to) - Offset(from));
    Split();
  }

  // From the cursor: over the rest of the word, then over the blanks after
  // it. Stays at the cursor when it is at the end of the text.
  int NextWordStart() const {
    int p = pos_;
    while (p < Count() && !IsBlank(p)) ++p;
    while (p < Count() && IsBlank(p)) ++p;
    return p;
  }

  int maxColumns_;
  std::string start_;
  std::string text_;
  std::vector<std::size_t> bounds_;
  int pos_ = 0;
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
      text.MoveTo(0);
      break;
    case LineCommand::kEndOfField:
      text.MoveTo(text.Count());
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
  // A blank that a joining character joins is a glyph of its own.
  if (begin > 0 && NextGlyph(text, begin - 1).length > 1) --begin;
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
        fieldCol_(field.Column + TextColumns(field.Prompt)),
        width_(field.Width > 0 ? field.Width : field.MaxLength + 1),
        text_(startText, field.MaxLength) {
    text_.MoveTo(editor.options_.CursorAtStart ? 0 : text_.Count());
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
        if (!TypeLiteral(editor_.readKey_())) screen_.Bell();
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
      case KeyEventKind::kText:
        if (!Type(event.Char)) screen_.Bell();
        return;
      case KeyEventKind::kInvalidText:
        screen_.Bell();
        return;
      case KeyEventKind::kResize:
        if (editor_.resizeHook_) {
          const FieldPlace place = editor_.resizeHook_();
          field_.Row = place.Row;
          field_.Column = place.Column;
          fieldCol_ = place.Column + TextColumns(field_.Prompt);
          if (place.Width > 0) width_ = place.Width;
        }
        screen_.WriteAt(field_.Row, field_.Column, field_.Prompt, field_.Attr);
        return;
      case KeyEventKind::kKey:
        break;
    }
    if (!lookup.TwoKey && IsTypedCharacter(event.Code) && !Type(CharCode(event.Code))) {
      screen_.Bell();
    }
  }

  // False when the character is refused.
  bool Type(char32_t ch) {
    if (editor_.accepts_ && !editor_.accepts_(ch)) return false;
    return text_.Type(ch, editor_.insertMode_);
  }

  // The key after the literal command goes in as its character, a control
  // character too; a paste or a resize is no character.
  bool TypeLiteral(const KeyEvent& event) {
    switch (event.Kind) {
      case KeyEventKind::kKey:
        return Type(CharCode(event.Code));
      case KeyEventKind::kText:
        return Type(event.Char);
      default:
        return false;
    }
  }

  // Types what it can of a paste; false when anything was refused.
  bool Paste(const PastedText& paste) {
    bool whole = !paste.Lost;
    const std::string_view text = paste.Text;
    for (std::size_t pos = 0; pos < text.size();) {
      const Utf8Char c = DecodeUtf8(text.substr(pos));
      pos += std::max<std::size_t>(c.Length, 1);
      whole = c.Status == Utf8Status::kChar && Type(c.CodePoint) && whole;
    }
    return whole;
  }

  void Draw() {
    const FieldView view = ViewField(text_.Text(), text_.Pos(), firstShown_, width_);
    firstShown_ = view.First;
    screen_.WriteField(field_.Row, fieldCol_, width_, view.Cells, field_.Attr);
    screen_.MoveCursor(field_.Row, std::min(fieldCol_ + view.CursorCell, screen_.Columns()));
    screen_.SetCursorShape(editor_.insertMode_ ? CursorShape::kInsert : CursorShape::kNormal);
  }

  LineEditor& editor_;
  Screen& screen_;
  EditField field_;
  int fieldCol_;
  int width_;
  FieldText text_;
  int firstShown_ = 0;  // the first glyph the field shows
};

EditResult LineEditor::Edit(Screen& screen, const EditField& field, std::string_view startText) {
  EditField checked = field;
  checked.MaxLength = std::max(field.MaxLength, 0);
  return Session(*this, screen, checked, startText).Run();
}

}  // namespace notix
