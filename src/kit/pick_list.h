#pragma once
// The pick list: a one-column scrolling list of items over a window of the
// screen (columns 1 to 80), one item per window row, one of them current and
// highlighted. Items are numbered from 1; their text comes from an
// item-text routine. Keys come through a replaceable key reader and are
// looked up in the list's key table; the list runs until its select or
// exit command.

#include <cstdint>
#include <functional>
#include <string>

#include "kit/key_codes.h"
#include "kit/key_table.h"
#include "kit/keyboard.h"
#include "kit/screen.h"

namespace notix {

// The six colours of a list window.
struct PickColors {
  uint8_t window = 0x07;            // every row but the current one
  uint8_t frame = 0;                // unused: the window has no frame
  uint8_t title = 0;                // unused: the window has no title
  uint8_t current = 0x70;           // the current row
  uint8_t alternate = 0x70;         // a row marked alternate (none ever is)
  uint8_t alternateCurrent = 0x70;  // the current row when marked alternate
};

enum class PickCommand {
  kNone = 0,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kFirst,
  kLast,
  kLeft,   // a one-column list does not move sideways
  kRight,  // likewise
  kHelp,   // no help is installed
  kSelect,
  kExit,
};

using ItemTextFn = std::function<std::string(int item)>;
using KeyReader = std::function<KeyCode()>;

class PickList {
 public:
  // A list of `itemCount` (at least 1) items over screen rows `top` to
  // `bottom`. The program makes the window no taller than the list; rows of
  // a taller window below the last item stay blank. Keys are read with
  // `keyboard.ReadKey()` until SetKeyReader replaces that.
  PickList(Screen& screen, int top, int bottom, PickColors colors, ItemTextFn itemText,
           int itemCount, Keyboard& keyboard);

  void SetKeyReader(KeyReader reader) { readKey_ = std::move(reader); }
  // Runs before every key read, with the current and the first visible
  // item (the program puts the cursor on the current row).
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
  // drawn again. May be called while the list runs (from its key reader).
  void SetBottom(int bottom);
  int CurrentItem() const { return at_.current; }
  int FirstItem() const { return at_.first; }

  // The largest first visible item.
  int MaxFirst() const;
  // Whether every item fits in the window; only then does movement wrap
  // around the ends.
  bool Fits() const { return MaxFirst() == 1; }

 private:
  struct Position {
    int current;
    int first;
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
  void DrawRow(int windowRow, Position at);
  void DrawAll(Position at);
  void Redraw(Position before, Position after);

  Screen& screen_;
  int top_;
  int bottom_;
  PickColors colors_;
  ItemTextFn itemText_;
  int itemCount_;
  KeyReader readKey_;
  std::function<void(int, int)> beforeKey_;
  KeyTable keys_;
  Position at_{1, 1};
};

}  // namespace notix
