// Editing a row's description where it stands, the one-line clipboard, and
// the keys that reach the list and the editor.

#include <algorithm>
#include <iterator>

#include "ending/run_ending.h"
#include "list/list_search.h"
#include "list/list_session.h"

namespace notix {
namespace {

struct AddedCommand {
  EditCommand Command;
  KeyCode Key;
};

constexpr AddedCommand kAddedCommands[] = {
    {EditUp, kKeyUp},         {EditDown, kKeyDown},         {EditFirst, kKeyCtrlPgUp},
    {EditLast, kKeyCtrlPgDn}, {EditCopy, kKeyCtrlC},        {EditPaste, kKeyCtrlP},
    {EditPageUp, kKeyPgUp},   {EditPageDown, kKeyPgDn},     {EditSave, kKeyF10},
    {EditFind, kKeyFind},     {EditFindNext, kKeyFindNext}, {EditFindNext, kKeyShiftF7},
};

// What each ending of the editor has the list do.
struct EndingMove {
  int Command;
  PickCommand ListCommand;
};

constexpr EndingMove kEndingMoves[] = {
    {static_cast<int>(LineCommand::kAccept), PickCommand::kDown},
    {EditDown, PickCommand::kDown},
    {EditUp, PickCommand::kUp},
    {EditPageUp, PickCommand::kPageUp},
    {EditPageDown, PickCommand::kPageDown},
    {EditFirst, PickCommand::kFirst},
    {EditLast, PickCommand::kLast},
    {EditSave, PickCommand::kSelect},
};

// Keys the list acts on while the editor is closed, and the list command
// each one becomes.
struct ListKey {
  KeyCode Key;
  PickCommand ListCommand;
};

constexpr ListKey kListKeys[] = {
    {kKeyEsc, PickCommand::kExit},      {kKeyUp, PickCommand::kUp},
    {kKeyDown, PickCommand::kDown},     {kKeyPgUp, PickCommand::kPageUp},
    {kKeyPgDn, PickCommand::kPageDown}, {kKeyEnter, PickCommand::kDown},
    {kKeyF10, PickCommand::kSelect},    {kKeyCtrlPgUp, PickCommand::kFirst},
    {kKeyCtrlPgDn, PickCommand::kLast},
};

struct Translation {
  KeyCode Key;
  KeyCode NumLockOff;
  KeyCode NumLockOn;
};

// Tried in order; the keypad Ins/0 and Del/. keys act alike whatever the
// NumLock state.
constexpr Translation kEditKeyTranslations[] = {
    {kKeyCtrlIns, kKeyCtrlC, kKeyCtrlC}, {kKeyPad0, kKeyCtrlP, kKeyIns},
    {kKeyIns, kKeyIns, kKeyCtrlP},       {kKeyPadPoint, kKeyCtrlEnd, kKeyDel},
    {kKeyDel, kKeyDel, kKeyCtrlEnd},     {kKeyAltF4, kKeyF10, kKeyF10},
};

// Keys that act while the terminal is too small to show the list: the end
// keys, which end the editor or the run as always, and Ctrl-L. The rest
// would change what the user cannot see.
constexpr KeyCode kKeysActingUnseen[] = {kKeyEsc, kKeyCtrlBreak, kKeyF10, kKeyAltF4, kKeyCtrlL};

bool ActsUnseen(const KeyEvent& event) {
  return event.Kind == KeyEventKind::kResize ||
         std::any_of(std::begin(kKeysActingUnseen), std::end(kKeysActingUnseen),
                     [&event](KeyCode key) { return event.Is(key); });
}

bool IsListKey(const KeyEvent& event) {
  return std::any_of(std::begin(kListKeys), std::end(kListKeys),
                     [&event](const ListKey& listKey) { return event.Is(listKey.Key); });
}

// Keys that only move within a description: they change nothing, so a row
// that cannot be edited takes them without a bell (the Home queued at
// start-up among them).
constexpr KeyCode kMovesWithinField[] = {kKeyHome,     kKeyEnd,       kKeyLeft, kKeyRight,
                                         kKeyCtrlLeft, kKeyCtrlRight, kKeyIns};

}  // namespace

KeyCode TranslateEditKey(KeyCode key, bool numLock) {
  for (const Translation& t : kEditKeyTranslations) {
    if (t.Key == key) return numLock ? t.NumLockOn : t.NumLockOff;
  }
  return key;
}

void ListSession::SetUpEditor() {
  editor_.Options().CursorAtStart = true;
  editor_.SetKeyReader([this] { return ReadEditKey(); });
  editor_.SetCharFilter([this](char32_t ch) { return DescriptionMayHold(ch); });
  editor_.SetResizeHook([this] {
    Relayout();
    return DescriptionPlace();
  });
  clipText_.clear();
  for (const AddedCommand& added : kAddedCommands) {
    if (!editor_.AddCommand(added.Command, added.Key)) EndRun(EndCode::kNoEditorRoom);
  }
}

bool ListSession::EditorBinds(const KeyEvent& event) const {
  if (event.Kind != KeyEventKind::kKey) return false;
  return editor_.Binds(KeyEvent(TranslateEditKey(event.Code, keyboard_.NumLockOn()), false));
}

KeyEvent ListSession::NextKey(bool editorOpen) {
  for (;;) {
    const KeyEvent& first = keyboard_.PeekKey();
    // Every key the list does not take opens the editor, which reads it.
    const bool bound = EditorBinds(first) || (!editorOpen && IsListKey(first));
    if (first.AfterEsc && !bound) keyboard_.SplitEscPrefix();
    KeyEvent event = keyboard_.PeekKey();
    // What the program queued for itself (the Home that opens the first
    // description) acts as ever: the list comes up as it always does.
    if (screen_.Visible() || event.Queued || ActsUnseen(event)) return event;
    keyboard_.ReadKey();
  }
}

KeyEvent ListSession::ReadEditKey() {
  keyboard_.SetEscEndsRun(false);
  NextKey(/*editorOpen=*/true);
  // The NumLock state once the key is in the buffer, before any key behind it.
  const bool numLock = keyboard_.NumLockOn();
  KeyEvent event = keyboard_.ReadKey();
  if (event.Kind == KeyEventKind::kKey) event.Code = TranslateEditKey(event.Code, numLock);
  return event;
}

bool ListSession::DescriptionMayHold(char32_t ch) const { return mayHold_(ch); }

bool ListSession::ActOnOwnKey(const KeyEvent& event) {
  // A character the description cannot hold does not open the editor.
  bool refused = false;
  switch (event.Kind) {
    case KeyEventKind::kResize:
      Relayout();
      return true;
    case KeyEventKind::kPaste:
      return false;
    case KeyEventKind::kText:
      refused = !DescriptionMayHold(event.Char);
      break;
    case KeyEventKind::kInvalidText:
      refused = true;
      break;
    case KeyEventKind::kKey: {
      if (event.Code == kKeyCtrlL) {
        screen_.RequestRedraw();
        return true;
      }
      const KeyCode typed = TranslateEditKey(event.Code, keyboard_.NumLockOn());
      refused = IsTypedCharacter(typed) && !DescriptionMayHold(CharCode(typed));
      break;
    }
  }
  if (refused) screen_.Bell();
  return refused;
}

PickCommand ListSession::ReadListKey() {
  keyboard_.SetEscEndsRun(true);
  const KeyEvent event = NextKey(/*editorOpen=*/false);
  for (const ListKey& listKey : kListKeys) {
    if (event.Is(listKey.Key)) {
      keyboard_.ReadKey();
      return listKey.ListCommand;
    }
  }
  for (const KeyCode searchKey : {kKeyFind, kKeyFindNext, kKeyShiftF7}) {
    if (event.Is(searchKey)) {
      keyboard_.ReadKey();
      return Search(searchKey);
    }
  }
  if (ActOnOwnKey(event)) {
    keyboard_.ReadKey();
    return PickCommand::kNone;
  }
  // A description showing stand-ins for bytes its encoding lacks, read only
  // in part, or joined from several records would lose what the file has:
  // its row is not edited.
  if (!rows_[current_].Editable) {
    keyboard_.ReadKey();
    // Alt-F4 saves here too, as F10 does.
    if (event.Kind == KeyEventKind::kKey &&
        TranslateEditKey(event.Code, keyboard_.NumLockOn()) == kKeyF10) {
      return PickCommand::kSelect;
    }
    const bool movesWithinField =
        std::any_of(std::begin(kMovesWithinField), std::end(kMovesWithinField),
                    [&event](KeyCode key) { return event.Is(key); });
    if (!movesWithinField) screen_.Bell();
    return PickCommand::kNone;
  }
  // Right opens the editor with the cursor on the first character instead
  // of moving it to the second.
  if (event.Is(kKeyRight)) {
    keyboard_.ReadKey();
    keyboard_.QueueKey(kKeyHome);
  }
  return EditRow();
}

PickCommand ListSession::EditRow() {
  ListEntry& row = rows_[current_];
  const FieldPlace place = DescriptionPlace();
  const EditField field{.Row = place.Row,
                        .Column = place.Column,
                        .MaxLength = static_cast<int>(kDescMax),
                        .Prompt = "",
                        .Attr = reverseAttr_,
                        .Width = place.Width};
  const EditResult result = editor_.Edit(screen_, field, DescriptionOf(row));
  if (result.Escaped) return PickCommand::kNone;
  row.Changed = true;
  // A text the user did not change stays as the row had it, blanks and
  // all, so that leaving a row untouched never rewrites its record.
  if (result.Changed) SetDescription(row, result.Text);

  for (const EndingMove& move : kEndingMoves) {
    if (move.Command == result.Command) return move.ListCommand;
  }
  // The edit is kept, as when moving, and the search takes the keys.
  if (result.Command == EditFind) return Search(kKeyFind);
  if (result.Command == EditFindNext) return Search(kKeyFindNext);
  if (result.Command == EditCopy) {
    clipText_ = TrimBlanks(result.Text);
  } else if (result.Command == EditPaste) {
    SetDescription(row, clipText_);
  }
  // After a copy or a paste the editor opens again on the same row.
  keyboard_.QueueKey(kKeyHome);
  return PickCommand::kNone;
}

}  // namespace notix
