#pragma once
// The search for rows that moved between what the terminal shows and the
// next frame, so that the terminal can scroll them into place instead of
// having them written again. Rows are compared as hashes of their cells;
// a hash that collides only costs bytes, never a wrong cell, since every
// cell is compared again before anything is skipped.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace notix {

// The hash of a row the terminal shows in part only: it matches nothing.
inline constexpr uint64_t kUnknownRow = 0;

// Rows First..Last of the new frame (counted from 0) stand `Shift` rows
// further down in what the terminal shows (further up for a negative
// shift). `Gained` counts the rows of the run that are not in place already.
struct RowShift {
  int Shift = 0;
  int First = 0;
  int Last = 0;
  int Gained = 0;
};

// The hashes of the rows the terminal shows (counted from 0), with how
// often each occurs, kept up to date a row at a time: a frame that changes
// a few rows of a tall screen looks at those rows only.
class ShownRowHashes {
 public:
  // `rows` rows, all showing `hash`.
  void Reset(int rows, uint64_t hash);
  void Set(int row, uint64_t hash);
  int Rows() const { return static_cast<int>(hashes_.size()); }
  uint64_t At(int row) const { return hashes_[static_cast<std::size_t>(row)]; }
  // How many rows show `hash`, and the row of a hash shown once.
  int Count(uint64_t hash) const;
  int OnlyRow(uint64_t hash) const;

 private:
  struct Tally {
    int Count = 0;
    int64_t RowSum = 0;
  };
  std::vector<uint64_t> hashes_;
  std::unordered_map<uint64_t, Tally> tally_;
};

// A row of the new frame that may differ from what the terminal shows, and
// its hash.
struct ChangedRow {
  int Row = 0;
  uint64_t Hash = 0;
};

// The run of moved rows that puts the most rows in place, when it puts at
// least `leastGained` there. The new frame is what the terminal shows but
// for the rows in `changed` (in ascending order). The work grows with the
// changed rows and the runs found: runs grow only from rows whose hash is
// unique in both frames, as the rows of a list are, and the search stops
// after visiting a few times the rows.
std::optional<RowShift> FindRowShift(const ShownRowHashes& shown,
                                     const std::vector<ChangedRow>& changed, int leastGained);

// The same search over two whole frames, one hash per row, the same count.
std::optional<RowShift> FindRowShift(const std::vector<uint64_t>& wanted,
                                     const std::vector<uint64_t>& shown, int leastGained);

}  // namespace notix
