// Bytes written to the terminal for the list's commonest frames, against the
// bytes of the cells that actually changed (each changed cell's character
// as the terminal gets it, UTF-8). Runs the real list screen on 1024 rows
// with a scripted keyboard and the real presenter for xterm-256color.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/text.h"
#include "list/list_session.h"
#include "support/scripted_keys.h"
#include "term/presenter.h"
#include "term/terminfo.h"

namespace {

using namespace notix;

std::vector<Cell> Snapshot(const Screen& screen) {
  std::vector<Cell> cells;
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int col = 1; col <= Screen::kColumns; ++col) cells.push_back(screen.At(row, col));
  }
  return cells;
}

std::size_t ChangedCellBytes(const std::vector<Cell>& before, const std::vector<Cell>& after) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before.empty() || !(before[i] == after[i])) {
      std::string glyph;
      AppendCellText(glyph, after[i]);
      bytes += glyph.size();
    }
  }
  return bytes;
}

}  // namespace

int main() {
  int devNull = open("/dev/null", O_WRONLY);
  if (!SetUpTerminfo("xterm-256color", devNull)) {
    std::fprintf(stderr, "no terminfo entry for xterm-256color\n");
    return 1;
  }
  constexpr int kRows = 25;
  Screen screen(kRows, 0x07);
  screen.AllowDrawing(true);
  // Names and descriptions vary from row to row, as in a real directory.
  static constexpr const char* kWords[] = {"report",  "budget", "notes",  "letter", "draft",
                                           "invoice", "backup", "setup",  "readme", "memo",
                                           "agenda",  "photo",  "config", "index",  "summary"};
  static constexpr const char* kExtensions[] = {"txt", "doc", "exe", "dat", "bak", "cfg"};
  EntryTable rows;
  for (int i = 0; i < MaxEntries; ++i) {
    std::string name = std::string(kWords[(i * 7) % 15]).substr(0, 5) + std::to_string(i) + "." +
                       kExtensions[(i * 5) % 6];
    char line[64];
    std::snprintf(line, sizeof line, "%-12s%9d  %02d/%02d/%02d %02d:%02d%c ", name.c_str(),
                  (i * 7919) % 500000, 1 + i % 12, 1 + (i * 3) % 28, 80 + i % 20, 1 + i % 12,
                  (i * 13) % 60, i % 2 ? 'p' : ' ');
    rows.Add(std::string(line) + kWords[(i * 11) % 15] + " of the " + kWords[(i * 3) % 15] +
                 " for project " + std::to_string(i % 37),
             RowKind::kFile);
  }

  std::size_t sent = 0;
  Presenter presenter(
      LoadTerminalCaps(), true, [&](std::string_view bytes) { sent += bytes.size(); }, kRows,
      Screen::kColumns);
  struct Frame {
    std::size_t Sent, Changed;
  };
  std::vector<Frame> frames;
  std::vector<Cell> before;
  auto present = [&] {
    sent = 0;
    std::vector<Cell> after = Snapshot(screen);
    presenter.Present(screen);
    frames.push_back({sent, ChangedCellBytes(before, after)});
    before = std::move(after);
  };

  // Esc closes the first description; 22 Downs reach the bottom row; then
  // a Down that scrolls, a PgDn, and Esc to quit.
  std::vector<KeyEvent> script = {{kKeyEsc, false}};
  for (int i = 0; i < 22; ++i) script.push_back({kKeyDown, false});
  script.push_back({kKeyDown, false});
  script.push_back({kKeyPgDn, false});
  script.push_back({kKeyEsc, false});
  ScriptedKeys keys(script, ScriptedKeys::Pace::kOneByOne);
  Keyboard keyboard(keys);
  keyboard.SetBeforeWait(present);
  ListSession list(screen, keyboard, rows, 0x07);
  list.SetUpListColors();
  list.SetUpEditor();
  list.ShowListScreen("c:\\work\\*.*");

  // frames[0]: first drawing, the editor open; [1]: after Esc; [2]: Down
  // within the window; [24]: the Down that scrolls; [25]: PgDn.
  presenter.Invalidate();
  sent = 0;
  presenter.Present(screen);
  Frame full{sent, ChangedCellBytes({}, Snapshot(screen))};

  auto report = [](const char* what, const Frame& f) {
    std::printf("%-28s %5zu bytes sent, %5zu bytes of changed cells, ratio %.2f\n", what, f.Sent,
                f.Changed,
                f.Changed ? static_cast<double>(f.Sent) / static_cast<double>(f.Changed) : 0.0);
  };
  report("Down within the window", frames.at(2));
  report("Down that scrolls", frames.at(24));
  report("PgDn", frames.at(25));
  report("full redraw", full);
  return 0;
}
