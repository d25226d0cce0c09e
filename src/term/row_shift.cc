#include "term/row_shift.h"

#include <unordered_map>

namespace notix {
namespace {

// How many rows the search may visit, per row of the frame.
constexpr long kVisitsPerRow = 4;

struct Occurrences {
  int InWanted = 0;
  int InShown = 0;
  int ShownRow = -1;
};

}  // namespace

std::optional<RowShift> FindRowShift(const std::vector<uint64_t>& wanted,
                                     const std::vector<uint64_t>& shown, int leastGained) {
  const int rows = static_cast<int>(wanted.size());
  std::unordered_map<uint64_t, Occurrences> seen;
  seen.reserve(static_cast<std::size_t>(rows) * 2);
  for (uint64_t hash : wanted) ++seen[hash].InWanted;
  for (int r = 0; r < rows; ++r) {
    if (shown[r] == kUnknownRow) continue;
    Occurrences& o = seen[shown[r]];
    ++o.InShown;
    o.ShownRow = r;
  }
  auto moved = [&](int r, int shift) {
    const int from = r + shift;
    return from >= 0 && from < rows && shown[from] != kUnknownRow && wanted[r] == shown[from];
  };

  // The last row of the latest run found for each shift: a row below it
  // belongs to that run already.
  std::unordered_map<int, int> reached;
  long visits = kVisitsPerRow * rows;
  std::optional<RowShift> best;
  for (int r = 0; r < rows && visits > 0; ++r) {
    if (wanted[r] == shown[r]) continue;
    auto it = seen.find(wanted[r]);
    if (it->second.InWanted != 1 || it->second.InShown != 1) continue;
    const int shift = it->second.ShownRow - r;
    auto [end, added] = reached.try_emplace(shift, -1);
    if (r <= end->second) continue;
    int first = r;
    while (first > 0 && moved(first - 1, shift) && --visits > 0) --first;
    int last = r;
    while (last + 1 < rows && moved(last + 1, shift) && --visits > 0) ++last;
    end->second = last;
    // Rows that already stand in place gain nothing from the scroll.
    int gained = 0;
    for (int q = first; q <= last; ++q) gained += wanted[q] != shown[q] ? 1 : 0;
    visits -= last - first + 1;
    if (gained >= leastGained && (!best || gained > best->Gained)) {
      best = RowShift{.Shift = shift, .First = first, .Last = last, .Gained = gained};
    }
  }
  return best;
}

}  // namespace notix
