// Descriptions imported from another store: the changes of one directory
// are one save, decided on the description file as that save reads it.

#include <gtest/gtest.h>

#include "dos/dos_posix.h"
#include "driver/describe.h"
#include "support/dos_double.h"
#include "support/temp_drives.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

TEST(DescribeImportTest, TheImportsOfOneDirectoryAreOneSave) {
  TempTree tree;
  tree.Dir("Work/Sub");
  for (const char* name : {"Work/a.txt", "Work/b.txt", "Work/c.txt", "Work/Sub/d.txt"}) {
    tree.File(name);
  }
  tree.File("Work/DESCRIPT.ION", "b.txt Own\r\n");
  // The drive's root is the tree itself with the current directory at Work, so "Sub/d.txt" reaches
  // the subdirectory's description file.
  PosixDos host(DriveOn('D', tree.Root(), tree.Path("Work"), NameEncoding::kUtf8));
  // DosDouble is built over the real drive and counts the calls made through it, which is how one
  // save per directory is checked.
  DosDouble dos(host);
  std::vector<std::string> errors;
  DescribeFacilities f{.Dos = dos,
                       .Out = [](std::string_view) {},
                       .Err = [&](std::string_view line) { errors.emplace_back(line); },
                       .ReadInput = {},
                       .Utf8 = true,
                       .ForcedEncoding = std::nullopt};
  ScriptOutput out(f);

  // none.txt has no file, so it is reported through Err and counted as a problem without stopping
  // the other imports.
  const ImportOutcome outcome = ImportDescriptions({{"a.txt", "Alpha"},
                                                    {"b.txt", "Beta"},
                                                    {"c.txt", "Gamma"},
                                                    {"Sub/d.txt", "Delta"},
                                                    {"none.txt", "x"}},
                                                   f, out);
  EXPECT_EQ(dos.CallCount(DosOp::kReplaceFile), 2);  // Work and Work/Sub
  EXPECT_EQ(outcome.Problems, 1u);
  // b.txt already had its own description, which the import keeps instead of Beta; KeptOwn counts
  // it.
  EXPECT_EQ(outcome.KeptOwn, 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("none.txt"), std::string::npos) << errors[0];
  // New lines follow the existing one, in import order.
  EXPECT_EQ(tree.Read("Work/DESCRIPT.ION"), "b.txt Own\r\na.txt Alpha\r\nc.txt Gamma\r\n");
  EXPECT_EQ(tree.Read("Work/Sub/DESCRIPT.ION"), "d.txt Delta\r\n");
}

}  // namespace
}  // namespace notix
