#pragma once
// The catalogue: one row for every entry of the list directory that matches
// an item of the include list, sorted, with the known descriptions from
// column 40.

#include <cstddef>
#include <optional>
#include <string>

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
  // How many entries of the directory the list leaves out, as the build
  // found them (the description file itself is never counted): the list
  // says so on the screen.
  std::size_t HiddenCount = 0;
};

// Lists the entries of `scanPath` that the items of `patternList` match, as
// if each item searched the directory on its own (the search is made once),
// sorts the rows, reads the description file `descFile` and appends each known
// description to its row.
// Returns only with at least one row; otherwise ends the run (3, 18, 199,
// or the find error of the first item).
void BuildCatalogue(Dos& dos, const std::string& scanPath, const std::string& patternList,
                    const HeldFile& descFile, DateTimeSettings& settings, Catalogue& catalogue);

// The items of an include list: the runs of characters that are none of
// blank, "+" and ";".
std::vector<std::string> SplitPatternList(std::string_view patternList);

// The 1-based position of the row named `name`, if any. File rows are
// found by bisection, directory rows (shown as DOS spells them) by a scan
// that ignores case.
std::optional<int> FindRow(const EntryTable& rows, std::string_view name);

// Directories before files, each group by the 12 name columns, unsigned.
bool RowLess(const ListEntry& x, const ListEntry& y);

}  // namespace notix
