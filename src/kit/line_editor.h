#pragma once
// The one-line editor: edits a text of at most maxLen characters in a field
// of one screen row, key by key, until a key ends it. Keys come through a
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

// The text without its leading and trailing blanks: what the editor gives
// back of a changed text.
std::string_view TrimBlanks(std::string_view text);

struct LineEditorOptions {
  bool cursorAtStart = false;    // else just after the last character
  bool clearOnFirstChar = true;  // a character as the first key empties the field first
  bool forceUpper = false;       // typed letters become capitals
  bool trimBlanks = true;        // leading and trailing blanks go from a changed text at the end
};

struct EditResult {
  std::string text;  // trimmed when the options say so and the text was changed
  bool escaped = false;
  // The text differs from the start text, compared before any trimming: an
  // editor opened and left without a real change changed nothing.
  bool changed = false;
  int command = 0;  // the command that ended the editor (LineCommand or an added number)
};

class LineEditor {
 public:
  // Room for the editor's own bindings and a few more, enough for the
  // program's additions.
  static constexpr std::size_t kKeyTableCapacity = 40;

  // `insertMode` is owned by the caller and kept from one editing to the
  // next; Ins switches it. Keys are read with `keyboard.ReadKey()` until
  // SetKeyReader replaces that.
  LineEditor(Keyboard& keyboard, bool& insertMode);

  void SetKeyReader(std::function<KeyCode()> reader) { readKey_ = std::move(reader); }
  LineEditorOptions& Options() { return options_; }
  // Says whether a typed or pasted character may go into the text; by
  // default every character may.
  void SetCharFilter(std::function<bool(uint8_t)> accepts) { accepts_ = std::move(accepts); }
  // Called when the screen changed its size while editing: the owner lays
  // out and draws what lies around the field and answers the field's row
  // now. Without it the field stays on its row.
  void SetResizeHook(std::function<int()> hook) { resizeHook_ = std::move(hook); }

  // Binds `key` to `command`, re-binding a key the table already binds.
  // False when the table is full.
  bool AddCommand(int command, KeyCode key) { return keys_.Bind(command, key); }

  // Edits `startText` (cut to maxLen) in the field that follows `prompt` at
  // (row, col). The field spans maxLen + 1 cells: the text, then blanks; the
  // last cell only ever holds the cursor after a full-length text. It is
  // drawn before the first key and after every key, with the cursor on the
  // field's column p (1 .. maxLen + 1) in the insert-mode shape when
  // insert mode is on. The row may change when the screen is resized (see
  // SetResizeHook).
  EditResult Edit(Screen& screen, int row, int col, int maxLen, uint8_t promptAttr,
                  uint8_t textAttr, uint8_t ctrlAttr, std::string_view prompt,
                  std::string_view startText);

 private:
  std::function<KeyCode()> readKey_;
  Keyboard& keyboard_;
  bool& insertMode_;
  LineEditorOptions options_;
  KeyTable keys_;
  std::function<bool(uint8_t)> accepts_;
  std::function<int()> resizeHook_;
};

}  // namespace notix
