#include "term/inline_text.h"

#include "codepage/cp437.h"

namespace notix {
namespace {

// ANSI colour numbers in PC colour order: black, blue, green, cyan, red,
// magenta, brown, light grey.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool Colored(const TerminalCaps& caps) { return !caps.setaf[0].empty() && !caps.setab[0].empty(); }

// The bytes that set the pen for `attr`, starting from the default pen.
std::string PenFor(uint8_t attr, const TerminalCaps& caps, bool blinking) {
  if (!Colored(caps)) return "";
  const uint8_t fg = attr & 0x0F;
  uint8_t bg = attr >> 4;
  if (blinking || caps.colors < 16) bg &= 7;
  std::string out;
  // Eight-colour terminals show a bright foreground as bold.
  if (caps.colors < 16 && (fg & 8)) out += caps.bold;
  out += caps.setaf[AnsiColorOfPc(fg, caps.colors)];
  out += caps.setab[AnsiColorOfPc(bg, caps.colors)];
  return out;
}

}  // namespace

int AnsiColorOfPc(uint8_t pc, int colors) {
  return kPcToAnsi[pc & 7] + ((pc & 8) && colors >= 16 ? 8 : 0);
}

std::string InlineText(const std::vector<std::vector<Cell>>& lines, const TerminalCaps& caps,
                       bool utf8, bool blinking, uint8_t defaultAttr) {
  std::string out;
  for (const std::vector<Cell>& line : lines) {
    bool defaultPen = true;
    uint8_t pen = defaultAttr;
    for (const Cell& cell : line) {
      if (cell.Attr != pen) {
        out += caps.sgr0;
        if (cell.Attr != defaultAttr) out += PenFor(cell.Attr, caps, blinking);
        pen = cell.Attr;
        defaultPen = cell.Attr == defaultAttr;
      }
      out += Cp437ToDisplay(std::string(1, static_cast<char>(cell.Ch == 0 ? ' ' : cell.Ch)), utf8);
    }
    if (!defaultPen) out += caps.sgr0;
    out += "\r\n";
  }
  return out;
}

}  // namespace notix
