/*
 * Builds the terminal's capabilities from the terminfo entry. A table maps each TermCap code to
 * its terminfo name and kind, and a compile-time check keeps that table in code order.
 * LoadTerminalCaps reads every row through the terminfo lookups, then expands setaf and setab into
 * ready byte strings for each colour the terminal can use.
 */
#include "term/terminal_caps.h"

#include <algorithm>

#include "term/terminfo.h"

namespace notix {
namespace {

enum class CapKind : uint8_t { kString, kFlag, kNumber };

struct CapName {
  TermCap Code;
  CapKind Kind;
  const char* Name;  // in terminfo
};

using enum TermCap;
using enum CapKind;
// clang-format off
constexpr CapName kCapNames[] = {
    {kCup, kString, "cup"}, {kHome, kString, "home"}, {kCr, kString, "cr"},
    {kHpa, kString, "hpa"}, {kVpa, kString, "vpa"},
    {kCuf, kString, "cuf"}, {kCub, kString, "cub"}, {kCud, kString, "cud"},
    {kCuu, kString, "cuu"}, {kCuf1, kString, "cuf1"}, {kCub1, kString, "cub1"},
    {kCud1, kString, "cud1"}, {kCuu1, kString, "cuu1"},
    {kClear, kString, "clear"}, {kEl, kString, "el"}, {kEd, kString, "ed"},
    {kEch, kString, "ech"}, {kRep, kString, "rep"},
    {kIch, kString, "ich"}, {kDch, kString, "dch"}, {kIch1, kString, "ich1"},
    {kDch1, kString, "dch1"}, {kIl, kString, "il"}, {kDl, kString, "dl"},
    {kIl1, kString, "il1"}, {kDl1, kString, "dl1"},
    {kCsr, kString, "csr"}, {kInd, kString, "ind"}, {kRi, kString, "ri"},
    {kIndn, kString, "indn"}, {kRin, kString, "rin"},
    {kSgr0, kString, "sgr0"}, {kOp, kString, "op"}, {kBold, kString, "bold"},
    {kRev, kString, "rev"}, {kSetaf, kString, "setaf"}, {kSetab, kString, "setab"},
    {kSs, kString, "Ss"}, {kSe, kString, "Se"}, {kCnorm, kString, "cnorm"},
    {kCvvis, kString, "cvvis"},
    {kSmkx, kString, "smkx"}, {kRmkx, kString, "rmkx"}, {kSmam, kString, "smam"},
    {kRmam, kString, "rmam"}, {kSmcup, kString, "smcup"}, {kRmcup, kString, "rmcup"},
    {kBE, kString, "BE"}, {kBD, kString, "BD"},
    {kBel, kString, "bel"},
    {kAm, kFlag, "am"}, {kXenl, kFlag, "xenl"}, {kBce, kFlag, "bce"},
    {kColors, kNumber, "colors"}, {kLines, kNumber, "lines"}, {kCols, kNumber, "cols"},
};
// clang-format on

// Each row sits at its code's place, so that a code finds its row at once.
constexpr bool EveryCodeInPlace() {
  // Equal counts plus row i holding code i means every code has exactly one row, so a TermCap
  // added without its row stops the build.
  if (std::size(kCapNames) != kTermCapCount) return false;
  for (std::size_t i = 0; i < std::size(kCapNames); ++i) {
    if (static_cast<std::size_t>(kCapNames[i].Code) != i) return false;
  }
  return true;
}
static_assert(EveryCodeInPlace());

}  // namespace

TerminalCaps LoadTerminalCaps() {
  TerminalCaps caps;
  for (const CapName& cap : kCapNames) {
    const std::size_t i = TerminalCaps::Index(cap.Code);
    switch (cap.Kind) {
      case kString:
        caps.strings_[i] = TerminfoString(cap.Name);
        // Giving string codes -1 makes Flag false and Number report them as lacking.
        caps.numbers_[i] = -1;
        break;
      case kFlag:
        caps.numbers_[i] = TerminfoFlag(cap.Name) ? 1 : 0;
        break;
      case kNumber:
        caps.numbers_[i] = TerminfoNumber(cap.Name);
        break;
    }
  }
  // A missing colors number comes back as -1 and is clamped to 0.
  caps.colors_ = std::max(0, caps.Number(kColors));
  // For example, 256 colours gives 16, 8 gives 8, 4 gives 4, and 0 gives none; colour slots past
  // `usable` stay empty.
  const int usable = caps.colors_ >= 16 ? 16 : std::min(caps.colors_, 8);
  // Both templates are needed: with either missing, foregrounds_[0] stays empty and Colored()
  // reports a monochrome terminal.
  if (!caps[kSetaf].empty() && !caps[kSetab].empty()) {
    for (int c = 0; c < usable; ++c) {
      caps.foregrounds_[c] = ExpandCap(caps[kSetaf], c);
      caps.backgrounds_[c] = ExpandCap(caps[kSetab], c);
    }
  }
  return caps;
}

}  // namespace notix
