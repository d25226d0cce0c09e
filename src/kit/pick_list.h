#pragma once
// The pick list: a one-column scrolling list of items over a window of the
// screen (columns 1 to 80), one item per window row, one of them current and
// highlighted. Items are numbered from 1; their text comes from an
// item-text routine. By default the list reads keys from the keyboard and
// looks them up in its key table; a program that reads its own keys hands
// the list commands through a command reader instead. The list runs until
// its select or exit command.

#include <cstdint>
#include <functional>
#include <string>

#include "kit/key_codes.h"
#include "kit/key_table.h"
#include "kit/keyboard.h"
#include "kit/screen.h"

namespace notix {

// The colours of a list window (it has no frame and no title).
struct PickColors {
  uint8_t Window = 0x07;   // every row but the current one
  uint8_t Current = 0x70;  // the current row
};

// What the list does next. kNone moves nothing, ends nothing and redraws
// nothing.
enum class PickCommand {
  kNone = 0,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kFirst,
  kLast,
  kSelect,
  kExit,
};

// The text of an item, UTF-8, one row of the list.
using ItemTextFn = std::function<std::string(int item)>;
using CommandReader = std::function<PickCommand()>;

class PickList {
 public:
  // A list of `itemCount` (at least 1) items over screen rows `top` to
  // `bottom`. The program makes the window no taller than the list; rows of
  // a taller window below the last item stay blank. Keys are read with
  // `keyboard.ReadKey()` and looked up in the list's key table until
  // SetCommandReader replaces both.
  PickList(Screen& screen, int top, int bottom, PickColors colors, ItemTextFn itemText,
           int itemCount, Keyboard& keyboard);

  void SetCommandReader(CommandReader reader) { readCommand_ = std::move(reader); }
  // Runs before every key or command read, with the current and the first
  // visible item (the program puts the cursor on the current row).
  void SetBeforeKey(std::function<void(int current, int first)> hook) {
    beforeKey_ = std::move(hook);
  }

  // Makes the window the screen's text window, draws every row and handles
  // keys until the select or exit command, which it returns. `current` and
  // `first` (the first visible item) are where the list starts, brought
  // into range, and where it stands at the end. The current row stays
  // highlighted.
  PickCommand Run(int& current, int& first);

  // The window now ends on screen row `bottom` (the screen changed its
  // size): the current item stays and is kept in view, and every row is
  // drawn again. May be called while the list runs (from its command reader).
  void SetBottom(int bottom);
  // Makes `item` current, kept in view, and draws what changed. May be
  // called while the list runs (from its command reader).
  void MoveTo(int item);
  int CurrentItem() const { return at_.Current; }
  int FirstItem() const { return at_.First; }

  // The largest first visible item.
  int MaxFirst() const;
  // Whether every item fits in the window; only then does movement wrap
  // around the ends.
  bool Fits() const { return MaxFirst() == 1; }

 private:
  struct Position {
    int Current;
    int First;
    bool operator==(const Position&) const = default;
  };

  int VisibleRows() const;
  Position Move(PickCommand command, Position at) const;
  Position MoveUp(Position at) const;
  Position MoveDown(Position at) const;
  Position MovePageUp(Position at) const;
  Position MovePageDown(Position at) const;
  // `current` in range, and the first visible item closest to `first` that
  // shows it.
  Position InView(int current, int first) const;
  PickCommand ReadCommand();
  void DrawRow(int windowRow, Position at);
  void DrawAll(Position at);
  void Redraw(Position before, Position after);

  Screen& screen_;
  int top_;
  int bottom_;
  PickColors colors_;
  ItemTextFn itemText_;
  int itemCount_;
  std::function<KeyEvent()> readKey_;
  CommandReader readCommand_;
  std::function<void(int, int)> beforeKey_;
  KeyTable keys_;
  Position at_{1, 1};
};

}  // namespace notix
