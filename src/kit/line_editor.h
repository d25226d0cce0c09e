#pragma once
// The one-line editor: edits a UTF-8 text of at most MaxLength screen
// columns (a wide character counts two, a joining character none) in a
// field of one screen row, key by key, until a key ends it. A text wider
// than the field scrolls within it (kit/field_view.h). The cursor
// moves by glyphs: a character with the characters that join it. Keys come through a
// replaceable key reader and are looked up in the editor's key table, to
// which the program adds its own commands (numbered from 20); any of those
// ends the editor like accept and is reported as the ending command.
//
// A character the editor refuses (the field is full, the character filter
// says no, the keyboard could not give it) rings the bell. A paste goes in
// as typed characters, with one bell at most however much of it is
// refused; it never ends the editor.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kit/key_codes.h"
#include "kit/key_table.h"
#include "kit/keyboard.h"
#include "kit/screen.h"

namespace notix {

// The editor's own commands. Numbers from kFirstAddedCommand up belong to
// the program.
enum class LineCommand : int {
  kNone = 0,
  kLeft,
  kRight,
  kStartOfField,
  kEndOfField,
  kWordLeft,
  kWordRight,
  kDeleteLeft,
  kDeleteChar,
  kDeleteWord,
  kDeleteToEnd,
  kDeleteToStart,
  kDeleteLine,
  kRestore,
  kToggleInsert,
  kHelp,
  kInsertLiteral,  // the next key goes in as a character, whatever it is
  kAccept,
  kEscape,
  kRedraw,  // the whole screen is drawn again (Ctrl-L)
};

inline constexpr int kFirstAddedCommand = 20;

// The text without its leading and trailing blanks (a blank that a joining
// character joins stays): what the editor gives back of a changed text.
std::string_view TrimBlanks(std::string_view text);

// Where an editing takes place and what it may hold.
struct EditField {
  int Row = 1;
  int Column = 1;  // where the prompt starts; the field follows it
  // The columns the text may take; a longer start text raises it to its own
  // width for that editing, so that nothing the user did not delete is lost.
  int MaxLength = 0;
  std::string_view Prompt;  // may be empty
  uint8_t Attr = 0x07;      // of the prompt and the field
  int Width = 0;            // the field's cells; 0 for MaxLength + 1
};

// Where a field's prompt starts on the screen, and the field's cells there
// (0 to keep them).
struct FieldPlace {
  int Row = 1;
  int Column = 1;
  int Width = 0;
};

struct LineEditorOptions {
  bool CursorAtStart = false;  // else just after the last character
};

struct EditResult {
  // Without its leading and trailing blanks when it changed; an untouched
  // text keeps them.
  std::string Text;
  bool Escaped = false;
  // The text differs from the start text, compared before any trimming: an
  // editor opened and left without a real change changed nothing.
  bool Changed = false;
  int Command = 0;  // the command that ended the editor (LineCommand or an added number)
};

class LineEditor {
 public:
  // Room for the editor's own bindings and a few more, enough for the
  // program's additions.
  static constexpr std::size_t kKeyTableCapacity = 48;

  // `insertMode` is owned by the caller and kept from one editing to the
  // next; Ins switches it. Keys are read with `keyboard.ReadKey()` until
  // SetKeyReader replaces that.
  LineEditor(Keyboard& keyboard, bool& insertMode);

  void SetKeyReader(std::function<KeyEvent()> reader) { readKey_ = std::move(reader); }
  LineEditorOptions& Options() { return options_; }
  // Says whether a typed or pasted character may go into the text; by
  // default every character may.
  void SetCharFilter(std::function<bool(char32_t)> accepts) { accepts_ = std::move(accepts); }
  // Called when the screen changed its size while editing: the owner lays
  // out and draws what lies around the field and answers where the field
  // stands now (its row, and its column and width on a screen of another
  // width).
  // Without it the field stays where it is.
  void SetResizeHook(std::function<FieldPlace()> hook) { resizeHook_ = std::move(hook); }

  // Binds `key` to `command`, re-binding a key the table already binds.
  // False when the table is full.
  bool AddCommand(int command, KeyCode key) { return keys_.Bind(command, key); }
  // The editor's table binds `event` (KeyTable::Binds).
  bool Binds(const KeyEvent& event) const { return keys_.Binds(event); }

  // Edits the whole of `startText` in the field that follows the prompt.
  // The field shows the text, then blanks; where the text and the cursor
  // after it do not fit, a window on the text that follows the cursor, with
  // marks at the edges beyond which text lies. The typing limit is fixed
  // when the editor opens: the larger of MaxLength and the start text's
  // width; a resize does not change it. The field is drawn before the first
  // key and after every key, with the cursor on the field's cell after the
  // glyphs before it, in the insert-mode shape when insert mode is on. The
  // field may move and change its width when the screen is resized (see
  // SetResizeHook).
  EditResult Edit(Screen& screen, const EditField& field, std::string_view startText);

 private:
  class Session;

  std::function<KeyEvent()> readKey_;
  bool& insertMode_;
  LineEditorOptions options_;
  KeyTable keys_;
  std::function<bool(char32_t)> accepts_;
  std::function<FieldPlace()> resizeHook_;
};

}  // namespace notix
