/*
 * Draws the two screens that end a run: the usage screen, cleared and then written a line at a
 * time, and the exit banner, a double-line box drawn downward from the cursor's row with the title
 * centred on its top edge. The banner draws its frame first, then fills the inside, then narrows
 * the screen's window so that the credit lines land within the box.
 */
#include "driver/end_screens.h"

#include <array>

namespace notix {
namespace {

// The final empty entry leaves a blank line after the usage text.
constexpr std::array<std::string_view, 14> kUsageText = {
    "NOTIX Version 1.08",
    "USAGE: NOTIX [/12 | /24] [d:][path][filespec] [; filespec] [;..]",
    "",
    "The NOTIX command line permits \"include list\" format like SELECT",
    "and DIR. You can specify multiple args to be displayed in a single",
    "listing. Note that only the first argument can have a path;",
    "subsequent arguments are presumed to be in the same directory.",
    "",
    "NOTIX time and date formats are consistent with the Country=xxx",
    "entry in your config.sys file.  You can override the time format",
    "from the command line.  The syntax is:",
    "     /24  Use 24 hour time",
    "     /12  Use 12 hour time (e.g., 10:35p)",
    "",
};

// At most six lines of at most 29 characters.
constexpr std::array<std::string_view, 5> kCreditLines = {
    "", " File description editor", " for DESCRIPT.ION files", "", " F10 saves, Esc quits",
};

// The double-line box-drawing characters.
struct Frame {
  char32_t TopLeft = U'\u2554', TopRight = U'\u2557', BottomLeft = U'\u255A',
           BottomRight = U'\u255D';
  char32_t Horizontal = U'\u2550', Vertical = U'\u2551';
};

constexpr uint8_t kBannerTextAttr = 0x1F;
constexpr uint8_t kBannerFrameAttr = 0x13;
constexpr uint8_t kBannerTitleAttr = 0x3F;
constexpr uint8_t kBannerInsideAttr = 0x11;
constexpr int kBoxLeft = 1;
constexpr int kBoxRight = 31;
constexpr int kBoxInsideRows = 6;

// The corners take columns kBoxLeft and kBoxRight, so each horizontal run covers the 29 columns
// between them (31 - 1 - 1). The rows from top to bottom are inclusive.
void DrawFrame(Screen& screen, int top, int bottom, const Frame& frame) {
  const int inner = kBoxRight - kBoxLeft - 1;
  auto drawEdge = [&](int row, char32_t left, char32_t right) {
    screen.FillAt(row, kBoxLeft, 1, left, kBannerFrameAttr);
    screen.FillAt(row, kBoxLeft + 1, inner, frame.Horizontal, kBannerFrameAttr);
    screen.FillAt(row, kBoxRight, 1, right, kBannerFrameAttr);
  };
  drawEdge(top, frame.TopLeft, frame.TopRight);
  for (int row = top + 1; row < bottom; ++row) {
    screen.FillAt(row, kBoxLeft, 1, frame.Vertical, kBannerFrameAttr);
    screen.FillAt(row, kBoxRight, 1, frame.Vertical, kBannerFrameAttr);
  }
  drawEdge(bottom, frame.BottomLeft, frame.BottomRight);
}

}  // namespace

std::span<const std::string_view> UsageText() { return kUsageText; }

void UsageScreen(Screen& screen) {
  screen.ClearWindow();
  for (std::string_view line : kUsageText) screen.WriteLine(line);
}

void ExitBanner(Screen& screen) {
  int y = screen.CursorRow();
  screen.SetTextAttr(kBannerTextAttr);
  DrawFrame(screen, y, y + kBoxInsideRows + 1, Frame{});
  // This centres the title across the box. For example, a 9-character title starts at column 1 +
  // (31 - 9) / 2 = 12.
  int titleColumn = kBoxLeft + (kBoxRight - static_cast<int>(kTitle.size())) / 2;
  screen.WriteAt(y, titleColumn, kTitle, kBannerTitleAttr);
  // The fill spans only columns 2 to 30, so it leaves the vertical edges drawn by DrawFrame
  // intact.
  for (int row = y + 1; row <= y + kBoxInsideRows; ++row) {
    screen.FillAt(row, kBoxLeft + 1, kBoxRight - kBoxLeft - 1, ' ', kBannerInsideAttr);
  }
  // The window starts just below the top edge, so WriteLine puts the first credit line on row y +
  // 1.
  screen.SetWindow(y + 1, kBoxLeft + 1, y + kBoxInsideRows + 1, kBoxRight - 1);
  for (std::string_view line : kCreditLines) screen.WriteLine(line);
}

}  // namespace notix
