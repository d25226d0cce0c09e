// The list screen: two header rows and the scrolling list of rows below.

#include <algorithm>

#include "catalogue/listing_line.h"
#include "catalogue/text.h"
#include "codepage/cp437.h"
#include "list/list_session.h"

namespace notix {
namespace {

constexpr int kListTop = 3;
// A blank, the up and down arrows, then the keys.
constexpr std::string_view kKeyHelp =
    " \u2191,\u2193,PgUp,PgDn,Ctrl-PgUp,Ctrl-PgDn to select     Esc quits    F10 saves";

// Row 2 across `columns`: the path, kept whole, shown as far as the last
// column but one, and less only where the count of the entries the list
// leaves out needs the room at the row's end. No count when none is left out.
std::string PathRowText(const std::string& path, std::size_t hiddenCount, std::size_t columns) {
  if (hiddenCount == 0) return Cut(path, columns - 1);
  const std::string count = "(" + std::to_string(hiddenCount) + " hidden)";
  const std::size_t pathRoom = columns - Columns(count) - 1;
  return PadRight(Cut(path, pathRoom), pathRoom + 1) + count;
}

}  // namespace

ListSession::ListSession(Screen& screen, Keyboard& keyboard, EntryTable& rows, uint8_t startAttr)
    : screen_(screen),
      keyboard_(keyboard),
      rows_(rows),
      startAttr_(startAttr),
      editor_(keyboard, insertMode_) {}

void ListSession::SetUpListColors() {
  // Bit 7 of an attribute then gives a bright background instead of blinking.
  screen_.SetBlinking(false);
  reverseAttr_ = static_cast<uint8_t>((startAttr_ >> 4) + ((startAttr_ & 0x0F) << 4));
  listColors_ = PickColors{.Window = startAttr_, .Current = reverseAttr_};
}

std::string ListSession::ItemText(int item) const { return RowText(rows_[item], layout_); }

FieldPlace ListSession::DescriptionPlace() const {
  return FieldPlace{.Row = listTop_ + current_ - first_,
                    .Column = layout_.DescColumn,
                    .Width = layout_.DescWidth};
}

void ListSession::PlaceCursor(int current, int first) {
  current_ = current;
  first_ = first;
  DrawPathRow();
  // The description field of the current row always looks ready for typing.
  const FieldPlace field = DescriptionPlace();
  screen_.MoveCursor(field.Row, field.Column);
  screen_.SetCursorShape(insertMode_ ? CursorShape::kInsert : CursorShape::kNormal);
}

void ListSession::DrawHeader() {
  screen_.WriteField(1, 1, screen_.Columns(), kKeyHelp, reverseAttr_);
  DrawPathRow();
}

void ListSession::DrawPathRow() {
  const int columns = screen_.Columns();
  const ListEntry& row = rows_[current_];
  if (NameIsCut(row, layout_)) {
    screen_.WriteField(2, 1, columns, NameColumns(row.Name, static_cast<std::size_t>(columns)),
                       startAttr_);
  } else {
    screen_.WriteField(2, 1, columns,
                       PathRowText(fullSpec_, hiddenCount_, static_cast<std::size_t>(columns)),
                       startAttr_);
  }
}

int ListSession::ListBottom(int count) const { return std::min(screen_.Rows(), count + 2); }

void ListSession::Relayout() {
  if (list_ == nullptr) return;
  layout_ = LayOutRows(rows_, screen_.Columns());
  DrawHeader();
  list_->SetBottom(ListBottom(rows_.Count()));
  current_ = list_->CurrentItem();
  first_ = list_->FirstItem();
  screen_.RequestRedraw();
}

ListOutcome ListSession::RunList(const PickColors& colors, int count) {
  listTop_ = kListTop;
  PickList list(
      screen_, kListTop, ListBottom(count), colors, [this](int item) { return ItemText(item); },
      count, keyboard_);
  // The list is reachable for a resize while it runs, and only then.
  struct InUse {
    PickList*& Slot;
    ~InUse() { Slot = nullptr; }
  } inUse{list_};
  list_ = &list;
  list.SetCommandReader([this] { return ReadListKey(); });
  list.SetBeforeKey([this](int current, int first) { PlaceCursor(current, first); });
  current_ = 1;
  first_ = 1;
  PickCommand command;
  do {
    command = list.Run(current_, first_);
  } while (command != PickCommand::kSelect && command != PickCommand::kExit);
  return command == PickCommand::kSelect ? ListOutcome::Save : ListOutcome::Quit;
}

ListOutcome ListSession::ShowListScreen(const std::string& fullSpec) {
  screen_.SetWindow(1, 1, screen_.Rows(), screen_.Columns());
  screen_.SetTextAttr(startAttr_);
  screen_.ClearWindow();
  fullSpec_ = Cp437ToUtf8(fullSpec);
  layout_ = LayOutRows(rows_, screen_.Columns());
  current_ = 1;
  DrawHeader();
  // Home reaches the editor as its first key: the run starts with the first
  // row's description open. A full buffer drops it.
  keyboard_.QueueKey(kKeyHome);
  return RunList(listColors_, rows_.Count());
}

}  // namespace notix
