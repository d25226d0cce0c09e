#pragma once
// The terminal's capabilities, each read through one code (TermCap) whose
// terminfo name and kind are written once, in the table of
// terminal_caps.cc; and the PC's colours as the terminal shows them, for
// the presenter and for the text the program leaves at its end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace notix {

// clang-format off
enum class TermCap : uint8_t {
  // The cursor: to a row and column (from 0), home, carriage return, to a
  // column or a row (from 0), by a count and by one.
  kCup, kHome, kCr, kHpa, kVpa,
  kCuf, kCub, kCud, kCuu, kCuf1, kCub1, kCud1, kCuu1,
  // Erasing the screen, to the end of the row and of the screen, and a
  // count of cells; a character repeated (the character, the count).
  kClear, kEl, kEd, kEch, kRep,
  // Cells and rows inserted and deleted, by a count and by one.
  kIch, kDch, kIch1, kDch1, kIl, kDl, kIl1, kDl1,
  // Scrolling: the region (top and bottom row), up and down by one and by
  // a count.
  kCsr, kInd, kRi, kIndn, kRin,
  // The pen: everything off, colours off, bold, reverse, the ANSI colours.
  kSgr0, kOp, kBold, kRev, kSetaf, kSetab,
  // The cursor's look: a DECSCUSR style and its reset, normal, very
  // visible.
  kSs, kSe, kCnorm, kCvvis,
  // Modes on and off: keypad transmit, automatic margins, the alternate
  // screen, bracketed paste.
  kSmkx, kRmkx, kSmam, kRmam, kSmcup, kRmcup, kBE, kBD,
  kBel,
  // Flags: automatic margins; the cursor waits in the last column (xenl);
  // clearing fills with the current background (bce).
  kAm, kXenl, kBce,
  // Numbers: colours, and the size the entry gives.
  kColors, kLines, kCols,
};
// clang-format on
inline constexpr std::size_t kTermCapCount = static_cast<std::size_t>(TermCap::kCols) + 1;

class TerminalCaps {
 public:
  // A string capability, without padding; "" when the terminal lacks it.
  // Parameterised ones are templates for ExpandCap.
  const std::string& operator[](TermCap code) const { return strings_[Index(code)]; }
  bool Flag(TermCap code) const { return numbers_[Index(code)] > 0; }
  // A number; -1 when the terminal lacks it.
  int Number(TermCap code) const { return numbers_[Index(code)]; }
  // Replaces a string capability (empty: the terminal is taken to lack it).
  void Set(TermCap code, std::string value) { strings_[Index(code)] = std::move(value); }

  // --- The PC's colours --------------------------------------------------------
  // True when the terminal shows colours; a monochrome one shows a coloured
  // background as reverse video.
  bool Colored() const { return !foregrounds_[0].empty() && !backgrounds_[0].empty(); }
  int Colors() const { return colors_; }
  // The ANSI colour number for PC colour `pc` (0-15): bright colours only
  // where the terminal has 16.
  int AnsiColor(uint8_t pc) const {
    return kPcToAnsi[pc & 7] + ((pc & 8) && colors_ >= 16 ? 8 : 0);
  }
  // An attribute's background: with `blinking`, bit 7 blinks (which is
  // never sent) instead of brightening it; 8-colour terminals have no
  // bright backgrounds.
  uint8_t Background(uint8_t attr, bool blinking) const {
    const auto bg = static_cast<uint8_t>(attr >> 4);
    return blinking || colors_ < 16 ? bg & 7 : bg;
  }
  // True when foreground `fg` is bright on a terminal that shows bright as
  // bold, as 8-colour terminals do.
  bool BrightAsBold(uint8_t fg) const { return colors_ < 16 && (fg & 8) != 0; }
  // The bytes that set PC colour `pc` as foreground or background; "" on a
  // monochrome terminal.
  const std::string& SetForeground(uint8_t pc) const { return foregrounds_[AnsiColor(pc)]; }
  const std::string& SetBackground(uint8_t pc) const { return backgrounds_[AnsiColor(pc)]; }

 private:
  friend TerminalCaps LoadTerminalCaps();
  static constexpr std::size_t Index(TermCap code) { return static_cast<std::size_t>(code); }
  // ANSI colour numbers in PC colour order: black, blue, green, cyan, red,
  // magenta, brown, light grey.
  static constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  std::array<std::string, kTermCapCount> strings_;
  std::array<int, kTermCapCount> numbers_{};
  int colors_ = 0;
  // setaf and setab expanded for the ANSI colours the terminal has.
  std::array<std::string, 16> foregrounds_, backgrounds_;
};

// The capabilities of the terminfo entry set up last (SetUpTerminfo).
TerminalCaps LoadTerminalCaps();

}  // namespace notix
