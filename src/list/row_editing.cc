// Editing a row's description where it stands, the one-line clipboard, and
// the keys that reach the list and the editor.

#include <algorithm>
#include <iterator>

#include "catalogue/text.h"
#include "ending/run_ending.h"
#include "list/list_session.h"

namespace notix {
namespace {

// A code the list binds to nothing: it neither moves nor ends, and redraws
// nothing.
constexpr KeyCode kNoListCommand = 0xFF00;

struct AddedCommand {
  EditCommand command;
  KeyCode key;
};

constexpr AddedCommand kAddedCommands[] = {
    {EditUp, kKeyUp},         {EditDown, kKeyDown},     {EditFirst, kKeyCtrlPgUp},
    {EditLast, kKeyCtrlPgDn}, {EditCopy, kKeyCtrlC},    {EditPaste, kKeyCtrlP},
    {EditPageUp, kKeyPgUp},   {EditPageDown, kKeyPgDn}, {EditSave, kKeyF10},
};

// What each ending of the editor hands the list.
struct EndingMove {
  int command;
  KeyCode listKey;
};

constexpr EndingMove kEndingMoves[] = {
    {static_cast<int>(LineCommand::kAccept), kKeyDown},
    {EditDown, kKeyDown},
    {EditUp, kKeyUp},
    {EditPageUp, kKeyPgUp},
    {EditPageDown, kKeyPgDn},
    {EditFirst, kKeyHome},
    {EditLast, kKeyEnd},
    {EditSave, kKeyEnter},
};

// Keys the list acts on while the editor is closed, and the list command
// each one becomes.
struct ListKey {
  KeyCode key;
  KeyCode listKey;
};

constexpr ListKey kListKeys[] = {
    {kKeyEsc, kKeyEsc},   {kKeyUp, kKeyUp},         {kKeyDown, kKeyDown},
    {kKeyPgUp, kKeyPgUp}, {kKeyPgDn, kKeyPgDn},     {kKeyEnter, kKeyDown},
    {kKeyF10, kKeyEnter}, {kKeyCtrlPgUp, kKeyHome}, {kKeyCtrlPgDn, kKeyEnd},
};

struct Translation {
  KeyCode key;
  KeyCode numLockOff;
  KeyCode numLockOn;
};

// Tried in order; the keypad Ins/0 and Del/. keys act alike whatever the
// NumLock state.
constexpr Translation kEditKeyTranslations[] = {
    {kKeyCtrlIns, kKeyCtrlC, kKeyCtrlC}, {kKeyPad0, kKeyCtrlP, kKeyIns},
    {kKeyIns, kKeyIns, kKeyCtrlP},       {kKeyPadPoint, kKeyCtrlEnd, kKeyDel},
    {kKeyDel, kKeyDel, kKeyCtrlEnd},     {kKeyAltF4, kKeyF10, kKeyF10},
};

// A key the editor types as a character.
bool IsTypedCharacter(KeyCode key) {
  const uint8_t ch = CharCode(key);
  return ch >= 32 && ch != 127;
}

// Keys that only move within a description: they change nothing, so a row
// that cannot be edited takes them without a bell (the Home queued at
// start-up among them).
constexpr KeyCode kMovesWithinField[] = {kKeyHome,     kKeyEnd,       kKeyLeft, kKeyRight,
                                         kKeyCtrlLeft, kKeyCtrlRight, kKeyIns};

std::string WithDescription(const std::string& line, std::string_view desc) {
  return Cut(SubText(line, 1, kDescColumn - 1) + std::string(desc), kLineMax);
}

}  // namespace

KeyCode TranslateEditKey(KeyCode key, bool numLock) {
  for (const Translation& t : kEditKeyTranslations) {
    if (t.key == key) return numLock ? t.numLockOn : t.numLockOff;
  }
  return key;
}

void ListSession::SetUpEditor() {
  LineEditorOptions& options = editor_.Options();
  options.cursorAtStart = true;
  options.clearOnFirstChar = false;
  options.forceUpper = false;
  options.trimBlanks = true;
  editor_.SetKeyReader([this] { return ReadEditKey(); });
  editor_.SetCharFilter([this](uint8_t ch) { return mayHold_(ch); });
  editor_.SetResizeHook([this] {
    Relayout();
    return listTop_ + current_ - first_;
  });
  clipText_.clear();
  for (const AddedCommand& added : kAddedCommands) {
    if (!editor_.AddCommand(added.command, added.key)) EndRun(EndCode::kNoEditorRoom);
  }
}

KeyCode ListSession::ReadEditKey() {
  KeyCode key = keyboard_.PeekKey();
  KeyCode translated = TranslateEditKey(key, keyboard_.NumLockOn());
  keyboard_.ReadKey();
  return translated;
}

bool ListSession::ActOnOwnKey(KeyCode key) {
  switch (key) {
    case kKeyCtrlL:
      screen_.RequestRedraw();
      return true;
    case kKeyResize:
      Relayout();
      return true;
    case kKeyForeignChar:
      screen_.Bell();
      return true;
    default:
      break;
  }
  // A character the description cannot hold does not open the editor.
  KeyCode typed = TranslateEditKey(key, keyboard_.NumLockOn());
  if (IsTypedCharacter(typed) && !mayHold_(CharCode(typed))) {
    screen_.Bell();
    return true;
  }
  return false;
}

KeyCode ListSession::ReadListKey() {
  KeyCode key = keyboard_.PeekKey();
  for (const ListKey& listKey : kListKeys) {
    if (listKey.key == key) {
      keyboard_.ReadKey();
      return listKey.listKey;
    }
  }
  if (ActOnOwnKey(key)) {
    keyboard_.ReadKey();
    return kNoListCommand;
  }
  // A description showing stand-ins for characters the code page lacks,
  // or cut to the field, would lose what is not shown: its row is not
  // edited.
  if (!rows_[current_].Editable) {
    keyboard_.ReadKey();
    if (std::find(std::begin(kMovesWithinField), std::end(kMovesWithinField), key) ==
        std::end(kMovesWithinField)) {
      screen_.Bell();
    }
    return kNoListCommand;
  }
  // Right opens the editor with the cursor on the first character instead
  // of moving it to the second.
  if (key == kKeyRight) {
    keyboard_.ReadKey();
    keyboard_.QueueKey(kKeyHome);
  }
  return EditRow();
}

KeyCode ListSession::EditRow() {
  ListEntry& row = rows_[current_];
  int screenRow = listTop_ + current_ - first_;
  EditResult result = editor_.Edit(screen_, screenRow, static_cast<int>(kDescColumn),
                                   static_cast<int>(kDescMax), reverseAttr_, reverseAttr_,
                                   reverseAttr_, "", SubText(row.Line, kDescColumn, kDescMax));
  if (result.escaped) return kNoListCommand;
  row.Changed = true;
  // A text the user did not change stays as the row had it, blanks and
  // all, so that leaving a row untouched never rewrites its record.
  if (result.changed) row.Line = WithDescription(row.Line, result.text);

  for (const EndingMove& move : kEndingMoves) {
    if (move.command == result.command) return move.listKey;
  }
  if (result.command == EditCopy) {
    clipText_ = Cut(TrimBlanks(result.text), kClipTextMax);
  } else if (result.command == EditPaste) {
    row.Line = WithDescription(row.Line, clipText_);
  }
  // After a copy or a paste the editor opens again on the same row.
  keyboard_.QueueKey(kKeyHome);
  return kNoListCommand;
}

}  // namespace notix
