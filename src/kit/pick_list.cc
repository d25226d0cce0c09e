/*
 * Moves and draws a pick list over a screen window. Run draws the whole window, then reads
 * commands in a loop. The Move helpers turn each command into a new Position (the current item and
 * the first visible item), and only what changed is redrawn before the position is stored in at_.
 * Commands come from the key table through readKey_ or from a program's command reader, with the
 * before-key hook run first either way. MoveTo and SetBottom may change at_ while a command reader
 * runs.
 */
#include "kit/pick_list.h"

#include <algorithm>
#include <cassert>

namespace notix {

namespace {

// The plain character codes of Ctrl-R and Ctrl-C, the second key of the two-key Ctrl-Q bindings
// below.
constexpr uint8_t kCtrlR = CharCode(kKeyCtrlR);
constexpr uint8_t kCtrlC = CharCode(kKeyCtrlC);

// The kit's default list keys, for a list that reads the keyboard itself.
KeyTable DefaultPickKeys() {
  // The size argument matches the sixteen bindings listed.
  return KeyTable(
      {
          BindKey(kKeyUp, PickCommand::kUp),
          BindKey(kKeyCtrlE, PickCommand::kUp),
          BindKey(kKeyCtrlW, PickCommand::kUp),
          BindKey(kKeyDown, PickCommand::kDown),
          BindKey(kKeyCtrlX, PickCommand::kDown),
          BindKey(kKeyCtrlZ, PickCommand::kDown),
          BindKey(kKeyPgUp, PickCommand::kPageUp),
          BindKey(kKeyCtrlR, PickCommand::kPageUp),
          BindKey(kKeyPgDn, PickCommand::kPageDown),
          BindKey(kKeyCtrlC, PickCommand::kPageDown),
          BindKey(kKeyHome, PickCommand::kFirst),
          BindTwoKeys(kKeyCtrlQ, kCtrlR, PickCommand::kFirst),
          BindKey(kKeyEnd, PickCommand::kLast),
          BindTwoKeys(kKeyCtrlQ, kCtrlC, PickCommand::kLast),
          BindKey(kKeyEnter, PickCommand::kSelect),
          BindKey(kKeyEsc, PickCommand::kExit),
      },
      16);
}

}  // namespace

// The lambda holds `keyboard` by reference, so the keyboard must outlive the list unless a command
// reader replaces key reading. A bottom above top becomes a one-row window.
PickList::PickList(Screen& screen, int top, int bottom, PickColors colors, ItemTextFn itemText,
                   int itemCount, Keyboard& keyboard)
    : screen_(screen),
      top_(top),
      bottom_(std::max(top, bottom)),
      colors_(colors),
      itemText_(std::move(itemText)),
      itemCount_(itemCount),
      readKey_([&keyboard] { return keyboard.ReadKey(); }),
      keys_(DefaultPickKeys()) {
  assert(itemCount_ >= 1);
}

// The window height capped at the item count: a 10-row window over 4 items shows 4.
int PickList::VisibleRows() const { return std::min(bottom_ - top_ + 1, itemCount_); }

// 30 items in 10 rows gives 21, so items 21 to 30 are shown.
int PickList::MaxFirst() const { return std::max(1, itemCount_ - VisibleRows() + 1); }

PickList::Position PickList::MoveUp(Position at) const {
  int row = at.Current - at.First + 1;
  if (row > 1) return {at.Current - 1, at.First};
  // The top row of a scrolled list: scroll up one row and make the newly shown item current.
  if (at.First > 1) return {at.First - 1, at.First - 1};
  // Reached only on item 1 of a fitting list. It wraps to the last item, which is visible with
  // first at 1.
  if (Fits()) return {itemCount_, 1};
  return at;
}

PickList::Position PickList::MoveDown(Position at) const {
  int height = VisibleRows();
  int row = at.Current - at.First + 1;
  if (row < height) return {at.Current + 1, at.First};
  // The bottom row: scroll down one row. First + height is the item just below the old window,
  // which is now on its bottom row.
  if (at.First < MaxFirst()) return {at.First + height, at.First + 1};
  if (Fits()) return {1, 1};
  return at;
}

// Moves by a window's height and shows the new current item on the top row.
PickList::Position PickList::MovePageUp(Position at) const {
  int height = VisibleRows();
  int row = at.Current - at.First + 1;
  if (at.First > 1) {
    // Current moves up by the height and lands on the top row. With height 10, first 21 and
    // current 25 (row 5), first becomes 21 - 6 = 15 and item 15 is current.
    int first = std::max(at.First - (height - row + 1), 1);
    return {first, first};
  }
  // Already scrolled to the top but not on item 1: go to item 1.
  if (row > 1) return {1, 1};
  if (Fits()) return {itemCount_, 1};
  return at;
}

// Moves by a window's height and shows the new current item on the bottom
// row.
PickList::Position PickList::MovePageDown(Position at) const {
  int height = VisibleRows();
  int row = at.Current - at.First + 1;
  if (at.First < MaxFirst()) {
    // Current moves down by the height and lands on the bottom row. With height 10, first 1 and
    // current 3, first becomes 4 and item 13 is current. Near the end first stops at MaxFirst.
    int first = std::min(at.First + row, MaxFirst());
    return {first + height - 1, first};
  }
  // The window already shows the end: go to the last item without scrolling.
  if (at.Current < itemCount_) return {itemCount_, at.First};
  if (Fits()) return {1, 1};
  return at;
}

PickList::Position PickList::Move(PickCommand command, Position at) const {
  switch (command) {
    case PickCommand::kUp:
      return MoveUp(at);
    case PickCommand::kDown:
      return MoveDown(at);
    case PickCommand::kPageUp:
      return MovePageUp(at);
    case PickCommand::kPageDown:
      return MovePageDown(at);
    case PickCommand::kFirst:
      return {1, 1};
    case PickCommand::kLast:
      return {itemCount_, MaxFirst()};
    // kNone, kSelect and kExit leave the position as it is.
    default:
      return at;
  }
}

void PickList::DrawRow(int windowRow, Position at) {
  int item = at.First + windowRow - 1;
  int screenRow = top_ + windowRow - 1;
  // Rows of a window taller than the list are blanked across the screen width.
  if (item > itemCount_) {
    screen_.FillAt(screenRow, 1, screen_.Columns(), ' ', colors_.Window);
    return;
  }
  uint8_t attr = item == at.Current ? colors_.Current : colors_.Window;
  // WriteField pads the text with blanks to the screen width, so a shorter text clears the row's
  // old contents.
  screen_.WriteField(screenRow, 1, screen_.Columns(), itemText_(item), attr);
}

void PickList::DrawAll(Position at) {
  // Covers the whole window height, not VisibleRows, so rows past the last item are blanked too.
  for (int row = 1; row <= bottom_ - top_ + 1; ++row) DrawRow(row, at);
}

// After a command: everything when the list scrolled, the two rows whose
// highlight changed when only the current item moved, else nothing.
void PickList::Redraw(Position before, Position after) {
  if (after.First != before.First) {
    DrawAll(after);
  } else if (after.Current != before.Current) {
    // Both positions share First here, so the old current item's row is computed in the new
    // window.
    DrawRow(before.Current - after.First + 1, after);
    DrawRow(after.Current - after.First + 1, after);
  }
}

PickList::Position PickList::InView(int current, int first) const {
  Position at;
  at.Current = std::clamp(current, 1, itemCount_);
  // The bounds never cross, because the lower bound is at most current and at most MaxFirst. With
  // 30 items, 10 rows, current 25 and first 3, the range is 16 to 21, giving 16.
  at.First = std::clamp(first, std::max(1, at.Current - VisibleRows() + 1),
                        std::min(at.Current, MaxFirst()));
  return at;
}

void PickList::SetBottom(int bottom) {
  bottom_ = std::max(top_, bottom);
  at_ = InView(at_.Current, at_.First);
  // SetWindow also puts the screen cursor at the window's top-left.
  screen_.SetWindow(top_, 1, bottom_, screen_.Columns());
  DrawAll(at_);
}

void PickList::MoveTo(int item) {
  // Keeps the present first item when it still shows `item`, so a move inside the window does not
  // scroll.
  const Position after = InView(item, at_.First);
  Redraw(at_, after);
  at_ = after;
}

PickCommand PickList::ReadCommand() {
  auto beforeKey = [this] {
    if (beforeKey_) beforeKey_(at_.Current, at_.First);
  };
  if (readCommand_) {
    beforeKey();
    return readCommand_();
  }
  // The hook is passed to the key table's read instead of being called here.
  return static_cast<PickCommand>(keys_.Read(readKey_, beforeKey).Command);
}

PickCommand PickList::Run(int& current, int& first) {
  at_ = InView(current, first);
  screen_.SetWindow(top_, 1, bottom_, screen_.Columns());
  DrawAll(at_);

  for (;;) {
    const PickCommand command = ReadCommand();
    if (command == PickCommand::kSelect || command == PickCommand::kExit) {
      // The caller's values are written back only on select or exit.
      current = at_.Current;
      first = at_.First;
      return command;
    }
    // Read after the command: its reader may have moved the window.
    Position after = Move(command, at_);
    Redraw(at_, after);
    at_ = after;
  }
}

}  // namespace notix
