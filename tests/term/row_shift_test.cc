/*
 * Tests FindRowShift, which looks for one run of rows that `wanted` shares with `shown` at a fixed
 * row offset and counts how many of those rows differ from what is on screen now. A table of small
 * frames pins down the exact run that is chosen. Random frames check that the answer matches a
 * brute-force search that tries every offset.
 */
#include "term/row_shift.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace notix {
namespace {

// Every shift and every run of moved rows, as the search did before it was
// linear: the reference for what the search must find.
std::optional<RowShift> EveryShift(const std::vector<uint64_t>& wanted,
                                   const std::vector<uint64_t>& shown, int leastGained) {
  const int rows = static_cast<int>(wanted.size());
  std::optional<RowShift> best;
  // Every offset that can leave some row's source on screen, from 1 - rows to rows - 1, is tried.
  for (int shift = 1 - rows; shift < rows; ++shift) {
    for (int first = 0; first < rows;) {
      auto moved = [&](int r) {
        const int from = r + shift;
        // Shift 0 never counts as a move, and rows the terminal shows in part (kUnknownRow) never
        // match.
        return shift != 0 && from >= 0 && from < rows && shown[from] != kUnknownRow &&
               wanted[r] == shown[from];
      };
      if (!moved(first)) {
        ++first;
        continue;
      }
      int last = first;
      while (last + 1 < rows && moved(last + 1)) ++last;
      int gained = 0;
      // Only rows that differ now are counted. In "rows in place gain nothing", shift 1 matches
      // rows 0..2 (7 under 7) for a gain of 0, and rows 4..5 for a gain of 2, so the threshold of
      // 3 rejects both.
      for (int q = first; q <= last; ++q) gained += wanted[q] != shown[q];
      // The comparison is strict, so on a tie the first run found is kept: the smallest shift,
      // then the earliest run.
      if (gained >= leastGained && (!best || gained > best->Gained)) {
        best = RowShift{.Shift = shift, .First = first, .Last = last, .Gained = gained};
      }
      // Runs are maximal, so the scan resumes just past the run's last row.
      first = last + 1;
    }
  }
  return best;
}

// The run found really moves: each of its rows stands `shift` rows away.
void ExpectRealRun(const std::vector<uint64_t>& wanted, const std::vector<uint64_t>& shown,
                   const RowShift& run, const std::string& context) {
  for (int r = run.First; r <= run.Last; ++r) {
    // This relies on the run's source rows lying within `shown`; an index past either end would
    // not be caught here.
    ASSERT_EQ(wanted[r], shown[r + run.Shift]) << context << ": row " << r;
  }
}

struct Case {
  const char* name;
  std::vector<uint64_t> shown, wanted;
  std::optional<RowShift> expected;
};

TEST(RowShiftTest, FindsTheRunThatPutsMostRowsInPlace) {
  // The cases use kUnknownRow under this short name to mark rows shown only in part.
  constexpr uint64_t U = kUnknownRow;
  const Case cases[] = {
      {"a list scrolled by one row under fixed headers",
       {1, 2, 10, 11, 12, 13, 14, 15},
       {1, 2, 11, 12, 13, 14, 15, 16},
       RowShift{.Shift = 1, .First = 2, .Last = 6, .Gained = 5}},
      {"scrolled back by two",
       {1, 10, 11, 12, 13, 14, 15, 16},
       {1, 8, 9, 10, 11, 12, 13, 14},
       RowShift{.Shift = -2, .First = 3, .Last = 7, .Gained = 5}},
      {"the larger of two runs",
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       {2, 3, 4, 1, 6, 7, 8, 9, 10},
       RowShift{.Shift = 1, .First = 4, .Last = 7, .Gained = 4}},
      {"blank rows above the list's rows move with them",
       {1, 7, 7, 10, 11, 12},
       {7, 7, 10, 11, 12, 13},
       RowShift{.Shift = 1, .First = 0, .Last = 4, .Gained = 4}},
      {"two moved rows are not worth a scroll", {1, 2, 3, 4, 5}, {2, 3, 9, 9, 9}, std::nullopt},
      {"a new page", {1, 2, 3, 4}, {5, 6, 7, 8}, std::nullopt},
      {"rows the terminal shows in part match nothing",
       {1, U, U, U, U, 6},
       {U, U, U, U, 6, 6},
       std::nullopt},
      {"rows in place gain nothing", {7, 7, 7, 7, 1, 2, 3}, {7, 7, 7, 7, 2, 3, 4}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Three is the least gain accepted, which is why a two-row run gives no shift.
    const std::optional<RowShift> found = FindRowShift(c.wanted, c.shown, 3);
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->Shift, c.expected->Shift) << c.name;
    EXPECT_EQ(found->First, c.expected->First) << c.name;
    EXPECT_EQ(found->Last, c.expected->Last) << c.name;
    EXPECT_EQ(found->Gained, c.expected->Gained) << c.name;
  }
}

// Frames made the way the list changes: runs of rows moved by a few, new
// rows, blank rows that repeat. Where rows are unique (as a list's are),
// the search gains as much as trying every shift; anywhere, what it finds
// is a real run.
TEST(RowShiftTest, GainsAsMuchAsTryingEveryShift) {
  std::mt19937 random(437);
  for (int round = 0; round < 400; ++round) {
    const int rows = 3 + static_cast<int>(random() % 60);
    // Odd rounds scatter repeated 7s as blank rows. That allows several equally good runs, so only
    // the run's validity is checked on those rounds.
    const bool unique = round % 2 == 0;
    std::vector<uint64_t> shown(rows);
    uint64_t next = 100;
    // `next` only grows, so every row other than 7 is unique across the frame.
    for (uint64_t& row : shown) row = !unique && random() % 3 == 0 ? 7 : next++;
    std::vector<uint64_t> wanted = shown;
    for (int change = 0; change < 3; ++change) {
      const int top = static_cast<int>(random() % rows);
      const int bottom = top + static_cast<int>(random() % (rows - top));
      const int by = 1 + static_cast<int>(random() % 5);
      if (random() % 2) {
        // This loop goes upward because it reads rows below r that it has not yet overwritten.
        // Rows scrolled in at the bottom get new values.
        for (int r = top; r <= bottom; ++r) wanted[r] = r + by <= bottom ? wanted[r + by] : next++;
      } else {
        // This loop goes downward for the same reason, reading rows above r that it has not yet
        // overwritten.
        for (int r = bottom; r >= top; --r) wanted[r] = r - by >= top ? wanted[r - by] : next++;
      }
    }
    const std::string context = "round " + std::to_string(round);
    const std::optional<RowShift> found = FindRowShift(wanted, shown, 3);
    const std::optional<RowShift> reference = EveryShift(wanted, shown, 3);
    if (found) ExpectRealRun(wanted, shown, *found, context);
    if (unique) {
      ASSERT_EQ(found.has_value(), reference.has_value()) << context;
      if (found) {
        // Only the gain is compared, since runs with an equal gain may differ in shift or place.
        EXPECT_EQ(found->Gained, reference->Gained) << context;
      }
    }
  }
}

}  // namespace
}  // namespace notix
