// Saving descriptions: the merge, the written form, and what a failure
// leaves behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "dos/dos_double.h"
#include "driver/end_run.h"
#include "support/dos_fixture.h"

namespace notix {
namespace {

const std::string kDescPath = "c:\\work\\DESCRIPT.ION";

class WriteDescFileTest : public testing::Test, public DosFixture {
 protected:
  std::shared_ptr<Catalogue> Load(const std::string& tail = "*.txt") {
    auto result = Build(tail);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Catalogue>>(result));
    return std::get<std::shared_ptr<Catalogue>>(result);
  }

  static void Edit(Catalogue& catalogue, int row, const std::string& desc) {
    ListEntry& entry = catalogue.entries[row];
    entry.Line = Cut(entry.Line.substr(0, 39) + desc, 80);
    entry.Changed = true;
  }

  // Saves through `dos`; the termination code, or -1 when the save went through.
  int Save(Dos& through, Catalogue& catalogue) {
    try {
      WriteDescFile(through, kDescPath, catalogue.entries, catalogue.descs, catalogue.descFile);
    } catch (const RunEnding& ending) {
      return ending.code;
    }
    return -1;
  }

  std::vector<std::string> WorkEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("WORK"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(WriteDescFileTest, MergesInPlaceAndAppendsNewRecordsInListOrder) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
    tree.File(std::string("WORK/") + name, "");
  tree.Dir("WORK/DOCS");
  tree.File("WORK/DESCRIPT.ION",
            "C.TXT old c\r\n"
            "gone.txt kept as it was\n"
            "\r\n"
            "c.txt second c\r"
            "LONGERNAMEOFAFILE.TXT " +
                std::string(50, 'x') +
                "\n"
                "lonely\r\n"
                "\x1A"
                "ignored after Ctrl-Z\r\n");
  auto catalogue = Load("*.txt;docs");
  // Rows: DOCS, a.txt, b.txt, c.txt, d.txt.
  Edit(*catalogue, 5, "new d");
  Edit(*catalogue, 4, "new c");
  Edit(*catalogue, 1, "papers");
  Edit(*catalogue, 2, "");
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "c.txt new c\r\n"
            "gone.txt kept as it was\r\n"
            "c.txt second c\r\n"
            "longernameof " +
                std::string(40, 'x') +
                "\r\n"
                " lonely\r\n"
                "docs papers\r\n"
                "a.txt \r\n"
                "d.txt new d\r\n");
  uint8_t attr = 0;
  ASSERT_EQ(dos->GetAttributes(kDescPath, attr), 0);
  EXPECT_EQ(attr, kAttrHidden | kAttrArchive);
  EXPECT_EQ(WorkEntries(),
            (std::vector<std::string>{"DESCRIPT.ION", "DOCS", "a.txt", "b.txt", "c.txt", "d.txt"}));
}

TEST_F(WriteDescFileTest, SavingWithoutChangesStillWrites) {
  tree.File("WORK/a.txt", "");
  auto empty = Load();
  ASSERT_EQ(Save(*dos, *empty), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "");
  uint8_t attr = 0;
  ASSERT_EQ(dos->GetAttributes(kDescPath, attr), 0);
  EXPECT_EQ(attr, kAttrHidden | kAttrArchive);
}

TEST_F(WriteDescFileTest, ADescriptionFileUnderAnotherCaseIsTheOneReplaced) {
  tree.File("WORK/a.txt", "");
  tree.File("WORK/descript.ion", "a.txt old\n");
  auto catalogue = Load();
  EXPECT_EQ(catalogue->entries[1].Line.substr(39), "old");
  Edit(*catalogue, 1, "new");
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/descript.ion"), "a.txt new\r\n");
  EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"a.txt", "descript.ion"}));
}

TEST_F(WriteDescFileTest, The1025thRecordEndsTheRunBeforeTheFileIsTouched) {
  std::string lines;
  for (int i = 0; i < MaxEntries; ++i) lines += "x" + std::to_string(i) + " d\r\n";
  tree.File("WORK/DESCRIPT.ION", lines);
  tree.File("WORK/a.txt", "");
  auto catalogue = Load();
  Edit(*catalogue, 1, "one too many");
  EXPECT_EQ(Save(*dos, *catalogue), kEndTooMany);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), lines);
}

TEST_F(WriteDescFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  const std::string old = "a.txt old\r\nb.txt other\r\n";
  const struct {
    DosOp op;
    int nth;
    int err;
    int code;
  } cases[] = {
      {DosOp::kCreateTempBeside, 1, EROFS, 150},
      {DosOp::kCreateTempBeside, 1, ENOMEDIUM, 152},
      {DosOp::kCreateTempBeside, 1, EACCES, 5},
      {DosOp::kWrite, 1, ENOSPC, 101},
      {DosOp::kWrite, 2, EIO, 162},
      {DosOp::kFlush, 1, EIO, 162},
      {DosOp::kClose, 1, EDQUOT, 101},
      {DosOp::kRenameOver, 1, EROFS, 150},
  };
  for (const auto& c : cases) {
    tree.File("WORK/a.txt", "");
    tree.File("WORK/b.txt", "");
    tree.File("WORK/DESCRIPT.ION", old);
    auto catalogue = Load();
    Edit(*catalogue, 1, "new");
    DosDouble faulty(*dos);
    faulty.FailCall(c.op, c.nth, c.err);
    EXPECT_EQ(Save(faulty, *catalogue), c.code) << static_cast<int>(c.op);
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old) << static_cast<int>(c.op);
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"DESCRIPT.ION", "a.txt", "b.txt"}))
        << static_cast<int>(c.op);
  }
}

TEST_F(WriteDescFileTest, FailedAttributeChangesAreOfNoConcern) {
  tree.File("WORK/a.txt", "");
  auto catalogue = Load();
  Edit(*catalogue, 1, "new");
  DosDouble faulty(*dos);
  faulty.FailCallsFrom(DosOp::kSetAttributes, 1, EPERM);
  EXPECT_EQ(Save(faulty, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\n");
}

TEST_F(WriteDescFileTest, AFileThatCouldNotBeReadIsNeverReplaced) {
  tree.File("WORK/a.txt", "");
  tree.File("outside.txt", "a.txt secret description\r\n");
  std::filesystem::create_symlink(tree.Path("outside.txt"), tree.Path("WORK/DESCRIPT.ION"));
  auto catalogue = Load();
  EXPECT_EQ(catalogue->descs.Count(), 0);  // the link is not followed
  Edit(*catalogue, 1, "new");
  EXPECT_NE(Save(*dos, *catalogue), -1);
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("WORK/DESCRIPT.ION")));
  EXPECT_EQ(tree.Read("outside.txt"), "a.txt secret description\r\n");
  EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"DESCRIPT.ION", "a.txt"}));
}

}  // namespace
}  // namespace notix
