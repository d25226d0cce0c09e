#pragma once
// The search for rows that moved between what the terminal shows and the
// next frame, so that the terminal can scroll them into place instead of
// having them written again. Rows are compared as hashes of their cells;
// a hash that collides only costs bytes, never a wrong cell, since every
// cell is compared again before anything is skipped.

#include <cstdint>
#include <optional>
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

// The run of moved rows that puts the most rows in place, when it puts at
// least `leastGained` there. `wanted` and `shown` hold one hash per row, the
// same count. The work is linear in the number of rows: runs grow only from
// rows whose hash is unique in both frames, as the rows of a list are, and the
// search stops after visiting a few times the rows.
std::optional<RowShift> FindRowShift(const std::vector<uint64_t>& wanted,
                                     const std::vector<uint64_t>& shown, int leastGained);

}  // namespace notix
