// The search key of the list: a prompt on the screen's last row, the list
// following the text as it is typed.

#include "list/list_search.h"

#include "catalogue/records.h"
#include "catalogue/text.h"
#include "codepage/case_folding.h"
#include "codepage/utf8.h"
#include "list/list_session.h"

namespace notix {
namespace {

constexpr std::string_view kPrompt = "Find: ";
constexpr std::string_view kNoMatch = "   not found";
// Room for the text on the prompt row, with the cursor after it.
constexpr std::size_t kSearchTextMax = 60;

bool RowHolds(const ListEntry& row, std::string_view folded) {
  return HoldsFolded(row.Name, folded) || HoldsFolded(DescriptionOf(row), folded);
}

}  // namespace

std::optional<int> FindRow(const EntryTable& rows, std::string_view text, int from) {
  const std::string folded = FoldedText(text);
  for (int step = 0; step < rows.Count(); ++step) {
    const int item = (from - 1 + step) % rows.Count() + 1;
    if (RowHolds(rows[item], folded)) return item;
  }
  return std::nullopt;
}

PickCommand ListSession::Search(KeyCode key) {
  const int start = current_;
  std::string text = key == kKeyFind ? "" : searchText_;
  ShowSearchPrompt();
  bool found = true;
  if (!text.empty()) found = SearchFrom(text, start % rows_.Count() + 1);
  for (bool searching = true; searching;) {
    DrawSearchPrompt(text, found);
    const KeyEvent event = keyboard_.PeekKey();
    std::string typed;
    if (event.Kind == KeyEventKind::kText) AppendUtf8(typed, event.Char);
    if (event.Kind == KeyEventKind::kPaste) typed = event.Paste.Text;
    if (event.Kind == KeyEventKind::kKey && IsTypedCharacter(event.Code)) {
      typed = std::string(1, static_cast<char>(CharCode(event.Code)));
    }
    if (!typed.empty()) {
      keyboard_.ReadKey();
      if (Columns(text + typed) > kSearchTextMax) {
        screen_.Bell();
        continue;
      }
      text += typed;
      found = SearchFrom(text, start);
    } else if (event.Is(kKeyBackspace)) {
      keyboard_.ReadKey();
      text = Cut(text, Columns(text) - (text.empty() ? 0 : 1));
      found = text.empty() ? ShowRow(start) : SearchFrom(text, start);
    } else if (event.Is(kKeyFind) || event.Is(kKeyFindNext) || event.Is(kKeyShiftF7)) {
      keyboard_.ReadKey();
      if (!text.empty()) found = SearchFrom(text, current_ % rows_.Count() + 1);
    } else if (event.Kind == KeyEventKind::kResize) {
      keyboard_.ReadKey();
      Relayout();
      ShowSearchPrompt();
    } else if (event.Is(kKeyCtrlL)) {
      keyboard_.ReadKey();
      screen_.RequestRedraw();
    } else {
      // Enter keeps the row, Esc goes back to where the search began; any
      // other key keeps the row and then acts as in the list.
      if (event.Is(kKeyEnter) || event.Is(kKeyEsc) || event.Kind == KeyEventKind::kInvalidText) {
        keyboard_.ReadKey();
      }
      if (event.Is(kKeyEsc)) ShowRow(start);
      searching = false;
    }
  }
  if (!text.empty()) searchText_ = text;
  HideSearchPrompt();
  return PickCommand::kNone;
}

bool ListSession::SearchFrom(std::string_view text, int from) {
  const std::optional<int> row = FindRow(rows_, text, from);
  if (!row) {
    screen_.Bell();
    return false;
  }
  return ShowRow(*row);
}

bool ListSession::ShowRow(int item) {
  list_->MoveTo(item);
  current_ = list_->CurrentItem();
  first_ = list_->FirstItem();
  return true;
}

int ListSession::SearchPromptRow() const { return screen_.Rows(); }

void ListSession::ShowSearchPrompt() {
  // The list's window ends above the prompt, so that the row found is
  // never under it.
  if (ListBottom(rows_.Count()) >= SearchPromptRow()) list_->SetBottom(SearchPromptRow() - 1);
  current_ = list_->CurrentItem();
  first_ = list_->FirstItem();
}

void ListSession::DrawSearchPrompt(std::string_view text, bool found) {
  const int row = SearchPromptRow();
  std::string shown = std::string(kPrompt) + std::string(text);
  const int cursorColumn = static_cast<int>(Columns(shown)) + 1;
  if (!found) shown += kNoMatch;
  screen_.WriteField(row, 1, screen_.Columns(), shown, reverseAttr_);
  screen_.MoveCursor(row, cursorColumn);
}

void ListSession::HideSearchPrompt() {
  screen_.WriteField(SearchPromptRow(), 1, screen_.Columns(), "", startAttr_);
  list_->SetBottom(ListBottom(rows_.Count()));
  current_ = list_->CurrentItem();
  first_ = list_->FirstItem();
}

}  // namespace notix
