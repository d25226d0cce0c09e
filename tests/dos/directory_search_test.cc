#include "dos/directory_search_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/temp_tree.h"

namespace notix {
namespace {

// Every name a search of `dir` returns, in order, kept `batch` at a time;
// a "*" after the name of a case twin.
std::vector<std::string> Names(const std::string& dir, std::size_t batch) {
  std::unique_ptr<DirectorySearch> search;
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  SearchRequest request{.SearchName = "*.*",
                        .Mask = kAttrDirectory | kAttrArchive,
                        .Wanted = {},
                        .Encoding = NameEncoding::kBytes,
                        .IsDriveRoot = false,
                        .Batch = batch};
  EXPECT_EQ(DirectorySearch::Begin(fd, std::move(request), search), DosError::kNone);
  std::vector<std::string> names;
  FindRecord record;
  while (search && search->Next(record) == DosError::kNone) {
    names.push_back(record.Name + (record.CaseTwin ? "*" : ""));
  }
  return names;
}

// However few names a search keeps at a time, it returns what it would
// with all of them at once: each name once, in byte order, names that
// differ only in case each marked, even where one twin comes in a later
// batch than the other.
TEST(DirectorySearchTest, ABatchAtATimeReturnsWhatOneReadingWould) {
  TempTree tree;
  for (const char* name : {"a.txt", "B.TXT", "b.txt", "c", "D", "d", "e", "README", "readme",
                           "Readme", "x1", "x2", "x3", "X2"}) {
    tree.File(name);
  }
  const std::vector<std::string> expected = {
      ".",      "..", "B.TXT*", "D*", "README*", "Readme*", "X2*", "a.txt",
      "b.txt*", "c",  "d*",     "e",  "readme*", "x1",      "x2*", "x3"};
  for (std::size_t batch : {1, 2, 3, 5, 2048}) {
    EXPECT_EQ(Names(tree.Root(), batch), expected) << "batch of " << batch;
  }
}

}  // namespace
}  // namespace notix
