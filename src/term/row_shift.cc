/*
 * Finds a run of rows in the new frame that the terminal already shows at another height, so it
 * can be scrolled into place instead of rewritten. ShownRowHashes keeps each shown row's hash and,
 * per hash, a count and the sum of its row indices, so a hash shown once gives its row directly.
 * FindRowShift starts a shift only from a changed row whose hash occurs once in both frames, grows
 * the run up and down while rows match at that shift, and keeps the run placing the most changed
 * rows.
 */
#include "term/row_shift.h"

#include <algorithm>

namespace notix {
namespace {

// How many rows the search may visit, per row of the frame.
constexpr long kVisitsPerRow = 4;

}  // namespace

void ShownRowHashes::Reset(int rows, uint64_t hash) {
  hashes_.assign(static_cast<std::size_t>(rows), hash);
  tally_.clear();
  if (rows == 0) return;
  // The sum of row indices 0..rows-1, for example 0+1+2+3 = 6 for 4 rows.
  const int64_t rowSum = static_cast<int64_t>(rows) * (rows - 1) / 2;
  tally_[hash] = Tally{.Count = rows, .RowSum = rowSum};
}

void ShownRowHashes::Set(int row, uint64_t hash) {
  uint64_t& held = hashes_[static_cast<std::size_t>(row)];
  if (held == hash) return;
  auto old = tally_.find(held);
  // A hash whose count drops to zero leaves the map, so Count reports 0 for it and stale hashes do
  // not pile up.
  if (--old->second.Count == 0) {
    tally_.erase(old);
  } else {
    old->second.RowSum -= row;
  }
  Tally& tally = tally_[hash];
  ++tally.Count;
  tally.RowSum += row;
  held = hash;
}

int ShownRowHashes::Count(uint64_t hash) const {
  auto it = tally_.find(hash);
  return it == tally_.end() ? 0 : it->second.Count;
}

int ShownRowHashes::OnlyRow(uint64_t hash) const {
  // With Count 1 the sum of rows is that one row; the hash must be in the tally, since the lookup
  // is dereferenced unchecked.
  return static_cast<int>(tally_.find(hash)->second.RowSum);
}

std::optional<RowShift> FindRowShift(const ShownRowHashes& shown,
                                     const std::vector<ChangedRow>& changed, int leastGained) {
  const int rows = shown.Rows();
  auto changedAt = [&](int r) {
    return std::lower_bound(changed.begin(), changed.end(), r,
                            [](const ChangedRow& c, int row) { return c.Row < row; });
  };
  auto wanted = [&](int r) {
    auto it = changedAt(r);
    return it != changed.end() && it->Row == r ? it->Hash : shown.At(r);
  };
  // How often a hash occurs in the new frame: as shown, but for the
  // changed rows.
  std::unordered_map<uint64_t, int> change;
  // Each changed row adds its new hash and takes away the one it shows, so inWanted counts a hash
  // in the new frame without scanning every row.
  for (const ChangedRow& c : changed) {
    ++change[c.Hash];
    --change[shown.At(c.Row)];
  }
  auto inWanted = [&](uint64_t hash) { return shown.Count(hash) + change[hash]; };
  auto inShown = [&](uint64_t hash) { return hash == kUnknownRow ? 0 : shown.Count(hash); };
  auto moved = [&](int r, int shift) {
    const int from = r + shift;
    return from >= 0 && from < rows && shown.At(from) != kUnknownRow && wanted(r) == shown.At(from);
  };

  // The last row of the latest run found for each shift: a row below it
  // belongs to that run already.
  std::unordered_map<int, int> reached;
  long visits = kVisitsPerRow * rows;
  std::optional<RowShift> best;
  for (auto c = changed.begin(); c != changed.end() && visits > 0; ++c) {
    const int r = c->Row;
    if (c->Hash == shown.At(r)) continue;
    if (inWanted(c->Hash) != 1 || inShown(c->Hash) != 1) continue;
    // For example, a changed row 3 whose hash is shown only at row 5 gives shift 2: content moved
    // up two rows.
    const int shift = shown.OnlyRow(c->Hash) - r;
    auto [end, added] = reached.try_emplace(shift, -1);
    // A row inside a run already found for this shift would only find that run again.
    if (r <= end->second) continue;
    int first = r;
    while (first > 0 && moved(first - 1, shift) && --visits > 0) --first;
    int last = r;
    while (last + 1 < rows && moved(last + 1, shift) && --visits > 0) ++last;
    end->second = last;
    // Rows that already stand in place gain nothing from the scroll.
    int gained = 0;
    for (auto q = changedAt(first); q != changed.end() && q->Row <= last; ++q) {
      gained += q->Hash != shown.At(q->Row) ? 1 : 0;
    }
    visits -= last - first + 1;
    // Only a strictly larger gain replaces the best, so among equal gains the first run found
    // stays.
    if (gained >= leastGained && (!best || gained > best->Gained)) {
      best = RowShift{.Shift = shift, .First = first, .Last = last, .Gained = gained};
    }
  }
  return best;
}

std::optional<RowShift> FindRowShift(const std::vector<uint64_t>& wanted,
                                     const std::vector<uint64_t>& shown, int leastGained) {
  const int rows = static_cast<int>(wanted.size());
  ShownRowHashes record;
  // Starting all rows as unknown, each Set moves one row out of the unknown tally into its own
  // hash.
  record.Reset(rows, kUnknownRow);
  std::vector<ChangedRow> changed;
  for (int r = 0; r < rows; ++r) {
    record.Set(r, shown[r]);
    if (wanted[r] != shown[r]) changed.push_back(ChangedRow{.Row = r, .Hash = wanted[r]});
  }
  return FindRowShift(record, changed, leastGained);
}

}  // namespace notix
