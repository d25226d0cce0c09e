#pragma once
// The list screen and the in-place editing of descriptions: the state they
// share for one run, and the routines that the list and the line editor
// call (the item text, the list's command reader, the row editing and the
// editor's key reader).

#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/records.h"
#include "kit/keyboard.h"
#include "kit/line_editor.h"
#include "kit/pick_list.h"
#include "kit/screen.h"
#include "list/row_layout.h"

namespace notix {

enum class ListOutcome { Quit, Save };

// The program's commands added to the line editor, numbered after the kit's.
enum EditCommand : int {
  EditUp = 20,
  EditDown = 21,
  EditFirst = 22,
  EditLast = 23,
  EditCopy = 24,
  EditPaste = 25,
  EditPageUp = 26,
  EditPageDown = 27,
  EditSave = 28,
  EditFind = 29,      // keep the edit and open the search prompt
  EditFindNext = 30,  // keep the edit and find the next match
};

class ListSession {
 public:
  ListSession(Screen& screen, Keyboard& keyboard, EntryTable& rows, uint8_t startAttr);

  // Blinking off, ReverseAttr and ListColors from StartAttr.
  void SetUpListColors();
  // The cursor at the start of a row's description, an empty clipboard and
  // the nine added commands; a refused addition ends the run with code 1.
  void SetUpEditor();
  // Says whether a character may go into a description: whether the
  // description file's encoding can hold it. Typed and pasted characters it
  // refuses ring the bell and are not inserted. By default every character
  // may.
  void SetDescriptionCharFilter(std::function<bool(char32_t)> mayHold) {
    mayHold_ = std::move(mayHold);
  }

  // How many entries of the directory the list leaves out, counted on row 2
  // after the path so that a missing file is no mystery; 0 shows nothing.
  void SetHiddenCount(std::size_t count) { hiddenCount_ = count; }

  // Draws the two header rows, queues Home so that the run starts with the
  // first row's description open, and runs the list. `fullSpec` is DOS
  // text (code page 437).
  ListOutcome ShowListScreen(const std::string& fullSpec);
  ListOutcome RunList(const PickColors& colors, int count);
  // The text of the list's row `item`, UTF-8, laid out for the screen's
  // width.
  std::string ItemText(int item) const;

  // The list's command reader: turns its movement, save and quit keys into
  // the list's commands and opens the editor on the current row for every
  // other key. An Esc read here ends the run.
  PickCommand ReadListKey();
  // Edits the current row's description and returns what the list does next.
  PickCommand EditRow();
  // The editor's key reader: a few keys that users expect from other
  // programs become the editor's own, by the NumLock state of the moment.
  // An Esc read here closes the editor.
  KeyEvent ReadEditKey();

  uint8_t ReverseAttr() const { return reverseAttr_; }
  const PickColors& ListColors() const { return listColors_; }
  const std::string& ClipText() const { return clipText_; }  // UTF-8
  bool InsertMode() const { return insertMode_; }
  int CurrentItem() const { return current_; }
  int FirstItem() const { return first_; }

 private:
  void PlaceCursor(int current, int first);
  // The key help on row 1, and row 2 (DrawPathRow), across the screen.
  void DrawHeader();
  // Row 2: the directory and include list with the count of what the list
  // leaves out, or, while the current row's name is wider than its columns,
  // that whole name.
  void DrawPathRow();
  // Where the current row's description field stands.
  FieldPlace DescriptionPlace() const;
  // The list's bottom row for `count` rows: the window is never taller
  // than the list, nor than the screen.
  int ListBottom(int count) const;
  // The screen changed its size: the rows are laid out for its width, the
  // list's window follows its height, keeping the current item in view, and
  // everything is drawn again.
  void Relayout();
  // What the list session acts on itself, with the editor closed: Ctrl-L,
  // a resize, and characters that cannot go into a description. True when
  // `event` was one of them.
  bool ActOnOwnKey(const KeyEvent& event);
  // The description file can hold `ch`.
  bool DescriptionMayHold(char32_t ch) const;
  // The first key in the buffer, as the list (`editorOpen` false) or the
  // editor takes it: Esc and then a key, typed quickly, are two keys
  // wherever the Alt key they look like has no binding; while the screen
  // cannot be seen, typed keys other than the end keys and Ctrl-L are
  // dropped. Not taken.
  KeyEvent NextKey(bool editorOpen);
  // The editor binds `event`, after the translation of its keys.
  bool EditorBinds(const KeyEvent& event) const;

  // The search prompt (list_search.cc), opened by `key`: kKeyFind opens it
  // empty, the next-match keys with the text searched last and at its next
  // match. The current row follows the text as it is typed; Enter keeps
  // it, Esc goes back to the row the search began on.
  PickCommand Search(KeyCode key);
  // Makes the first row from `from` on that holds `text` current; false,
  // with the bell, when none does.
  bool SearchFrom(std::string_view text, int from);
  // Makes `item` current; true.
  bool ShowRow(int item);
  int SearchPromptRow() const;
  void ShowSearchPrompt();
  void DrawSearchPrompt(std::string_view text, bool found);
  void HideSearchPrompt();

  Screen& screen_;
  Keyboard& keyboard_;
  EntryTable& rows_;
  uint8_t startAttr_;
  uint8_t reverseAttr_ = 0;
  PickColors listColors_;
  std::string clipText_;
  bool insertMode_ = true;
  LineEditor editor_;
  int current_ = 1;
  int first_ = 1;
  int listTop_ = 3;
  std::size_t hiddenCount_ = 0;
  RowLayout layout_;
  std::string fullSpec_;      // UTF-8
  PickList* list_ = nullptr;  // while the list runs
  std::function<bool(char32_t)> mayHold_ = [](char32_t) { return true; };
  std::string searchText_;  // the text searched last
};

// The translation of the editor's keys by the NumLock state.
KeyCode TranslateEditKey(KeyCode key, bool numLock);

}  // namespace notix
