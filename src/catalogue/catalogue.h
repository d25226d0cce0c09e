#pragma once
// The catalogue: one row for every entry of the list directory that matches
// an item of the include list, sorted, with the known descriptions from
// column 40.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "catalogue/desc_file.h"
#include "catalogue/records.h"
#include "datetime/country.h"
#include "dos/dos.h"

namespace notix {

struct Catalogue {
  EntryTable Rows;
  DescTable Descs;
  // Set before the build when the run only lists: the description file's
  // attributes are then left as they are.
  bool ListingOnly = false;
  // Set before the build: how the description file's encoding is chosen.
  EncodingChoice ChoiceOfEncoding;
  // The description file's encoding, as the build decided it.
  Encoding DescEncoding = Encoding::kCp437;
  // The entries an item matched that are not listed for being hidden or
  // system entries (names beginning with a dot among them); the
  // description file, never listed, is not counted.
  std::size_t HiddenCount = 0;
};

// Lists the entries of `scanPath` that the items of `patternList` match, as
// if each item searched the directory on its own (the search is made once),
// sorts the rows, reads the description file `descFilePath` and appends each
// known description to its row. Every entry is listed but the hidden and
// system ones and the description file itself, in any spelling.
// Returns only with at least one row, and returns the description file as
// located after the listing (which in a directory that has not changed
// since has found its spelling already); otherwise ends the run (3, 18,
// 199, or the find error of the first item).
HeldFile BuildCatalogue(Dos& dos, const std::string& scanPath, const std::string& patternList,
                        const std::string& descFilePath, DateTimeSettings& settings,
                        Catalogue& catalogue);

// The items of an include list: the runs of characters that are none of
// blank, "+" and ";".
std::vector<std::string> SplitPatternList(std::string_view patternList);

// The rows by the keys their records are found under (DescKey), so that
// each record finds its row at once.
class RowIndex {
 public:
  explicit RowIndex(const EntryTable& rows);
  // The 1-based position of the row a record whose name is `written` (as
  // RecordKey takes it) belongs to, if any.
  std::optional<int> Find(std::string_view written, bool quoted = false) const;

 private:
  std::unordered_map<DescKey, int, DescKeyHash> rows_;
};

// Sorts the rows: directories first, then files. Within each, DOS-shaped
// names sort by their 12 name columns (each character by its code page 437
// code, others after them) and long names sort by their whole name
// (CompareNames, then their bytes); the two runs are merged by CompareNames
// of the names as the list shows them.
void SortRows(EntryTable& rows);

}  // namespace notix
