#pragma once
// The lines of `notix --set-from`: the form `--get` writes, read back.
//
//   name TAB description   gives the file that description (an empty one too)
//   name                   removes the file's description
//
// Both halves are escaped as machine output is (codepage/escape.h), so a
// raw TAB only ever separates them. A line may end in CR LF; empty lines
// are passed over.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notix {

// One line's edit: the file (a host path, as --set takes it) and its new
// description in the locale's encoding, or nothing to remove it.
struct BatchLine {
  std::size_t Number = 0;  // from 1
  std::string File;
  std::optional<std::string> Text;

  bool operator==(const BatchLine&) const = default;
};

// A line that says nothing that can be done, and why.
struct BatchProblem {
  std::size_t Number = 0;
  std::string Why;

  bool operator==(const BatchProblem&) const = default;
};

struct Batch {
  std::vector<BatchLine> Lines;
  std::vector<BatchProblem> Problems;
};

// The lines of `bytes`, each either an edit or a problem, in order.
Batch ReadBatch(std::string_view bytes);

}  // namespace notix
