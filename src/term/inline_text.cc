#include "term/inline_text.h"

#include "term/display_text.h"

namespace notix {
namespace {

using enum TermCap;

// The bytes that set the pen for `attr`, starting from the default pen.
std::string PenFor(uint8_t attr, const TerminalCaps& caps, bool blinking, uint8_t defaultAttr) {
  const uint8_t fg = attr & 0x0F;
  // The reverse of the default colours is the user's scheme in reverse
  // video, as the list shows it.
  const bool reverse =
      fg == defaultAttr >> 4 && caps.Background(attr, blinking) == (defaultAttr & 0x0F);
  if (reverse && !caps[kRev].empty()) return caps[kRev];
  if (!caps.Colored()) return "";
  std::string out;
  if (caps.BrightAsBold(fg)) out += caps[kBold];
  out += caps.SetForeground(fg);
  out += caps.SetBackground(caps.Background(attr, blinking));
  return out;
}

}  // namespace

std::string InlineText(const std::vector<std::vector<Cell>>& lines, const TerminalCaps& caps,
                       bool utf8, bool blinking, uint8_t defaultAttr, std::string_view lineEnd) {
  std::string out;
  for (const std::vector<Cell>& line : lines) {
    bool defaultPen = true;
    uint8_t pen = defaultAttr;
    for (const Cell& cell : line) {
      if (cell.Columns == 0) continue;  // the right half of a wide glyph, sent with its left
      if (cell.Attr != pen) {
        out += caps[kSgr0];
        if (cell.Attr != defaultAttr) out += PenFor(cell.Attr, caps, blinking, defaultAttr);
        pen = cell.Attr;
        defaultPen = cell.Attr == defaultAttr;
      }
      if (utf8) {
        AppendCellText(out, cell);
      } else {
        out.append(cell.Columns, AsciiStandIn(cell.Ch));
      }
    }
    if (!defaultPen) out += caps[kSgr0];
    out += lineEnd;
  }
  return out;
}

}  // namespace notix
