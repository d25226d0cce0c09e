// Saving descriptions: only what the user changed is written, every other
// byte of the file stays, and a failure leaves the old file as it was.

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "codepage/case_folding.h"
#include "codepage/lower_case.h"
#include "ending/run_ending.h"
#include "support/dos_double.h"
#include "support/dos_fixture.h"
#include "support/file_facts.h"

namespace notix {
namespace {

// The changed rows of a catalogue read in the C locale.
std::vector<DescChange> ChangesOf(const Catalogue& catalogue) {
  // The last argument is the encoding the host's file names are read in; kCp437 stands for the C
  // locale, while EditAndSave in the encoding tests passes kUtf8 for a UTF-8 locale.
  return ChangedDescriptions(catalogue.Rows, catalogue.DescEncoding, Encoding::kCp437);
}

// Keys the change by the DOS-name rule on the lower-cased name, so Change("a.txt", …) matches a
// record written "A.TXT". The second field is the spelling a new record gets, as in "d.txt dd".
DescChange Change(const std::string& name, const std::string& desc) {
  return DescChange{DescKey{KeyRule::kDosName, LowerCaseMap(name)}, name, desc};
}

// A merge input and its expected output; Merged is std::nullopt when the merge finds nothing to
// write.
struct MergeCase {
  const char* What;
  std::string Current;
  std::vector<DescChange> Changes;
  std::optional<std::string> Merged;
};

// Each row shows one rule of the merge. For example, three changes of "a.txt" take "A.TXT old" and
// "a.txt second" in file order, and the third has no record left, so it is appended. New lines
// take the file's own line end ("\n" in the LF case), and take CR LF when the file has none yet or
// its last line has no end. The NUL case builds its std::string with an explicit length of 23
// because a literal holding "\0" would otherwise end there.
TEST(MergeDescriptionsTest, ChangesOnlyTheRecordsOfChangedRows) {
  const MergeCase cases[] = {
      {.What = "no change", .Current = "a.txt x\r\n", .Changes = {}, .Merged = std::nullopt},
      {.What = "the first record of the name, its name as written",
       .Current = "A.TXT old\r\nb.txt b\r\na.txt second\r\n",
       .Changes = {Change("a.txt", "new")},
       .Merged = "A.TXT new\r\nb.txt b\r\na.txt second\r\n"},
      {.What = "two changes of one name take its first two records",
       .Current = "A.TXT old\r\nb.txt b\r\na.txt second\r\n",
       .Changes = {Change("a.txt", "one"), Change("a.txt", "two"), Change("a.txt", "three")},
       .Merged = "A.TXT one\r\nb.txt b\r\na.txt two\r\na.txt three\r\n"},
      {.What = "a new record after the last, in order",
       .Current = "b.txt b\r\n",
       .Changes = {Change("d.txt", "dd"), Change("c.txt", "cc")},
       .Merged = "b.txt b\r\nd.txt dd\r\nc.txt cc\r\n"},
      {.What = "no file yet",
       .Current = "",
       .Changes = {Change("a.txt", "new")},
       .Merged = "a.txt new\r\n"},
      {.What = "a cleared description keeps the name and a blank",
       .Current = "a.txt old\r\n",
       .Changes = {Change("a.txt", "")},
       .Merged = "a.txt \r\n"},
      {.What = "LF alone stays LF",
       .Current = "b.txt b\na.txt old\n",
       .Changes = {Change("a.txt", "new"), Change("c", "c")},
       .Merged = "b.txt b\na.txt new\nc c\n"},
      {.What = "blank lines after a rewritten line stay",
       .Current = "a.txt old\n\n\nb.txt b\n",
       .Changes = {Change("a.txt", "new")},
       .Merged = "a.txt new\n\n\nb.txt b\n"},
      {.What = "a last line without its end gets one before a new record",
       .Current = "b.txt b",
       .Changes = {Change("a.txt", "new")},
       .Merged = "b.txt b\r\na.txt new\r\n"},
      {.What = "new records go before a Ctrl-Z and what follows it",
       .Current = "b.txt b\r\n\x1Atrailer",
       .Changes = {Change("a.txt", "new")},
       .Merged = "b.txt b\r\na.txt new\r\n\x1Atrailer"},
      {.What = "after LF alone, a Ctrl-Z that ended the reading still starts a line",
       .Current = "b.txt b\n\n\x1A"
                  "a.txt hidden",
       .Changes = {Change("a.txt", "new")},
       .Merged = "b.txt b\n\na.txt new\n\n\x1A"
                 "a.txt hidden"},
      {.What = "a long or quoted name is no row's",
       .Current = "abcdefghijklm.txt long\r\n\"a.txt\" quoted\r\n",
       .Changes = {Change("abcdefghijkl", "x"), Change("a.txt", "y")},
       .Merged = "abcdefghijklm.txt long\r\n\"a.txt\" quoted\r\nabcdefghijkl x\r\na.txt y\r\n"},
      {.What = "a CR alone becomes CR LF; the bytes after the first NUL go with the line",
       .Current = std::string("a.txt old\0junk\rb.txt b\r", 23),
       .Changes = {Change("a.txt", "new")},
       .Merged = "a.txt new\r\nb.txt b\r"},
  };
  // The << c.What names the failing row, since all rows share one assertion.
  for (const MergeCase& c : cases) {
    EXPECT_EQ(MergeDescriptions(c.Current, c.Changes), c.Merged) << c.What;
  }
}

// From a Ctrl-D on, a description holds another program's data: every
// writer keeps it at the end of the line, and only the text before it is
// read as the description.
TEST(MergeDescriptionsTest, AnotherProgramsDataStaysAtTheEndOfItsLine) {
  // 20001 bytes: a Ctrl-D followed by far more than a line holds, so the case shows the whole tail
  // is kept, not cut at a line bound.
  const std::string longData = "\x04" + std::string(20000, 'z');
  const MergeCase cases[] = {
      {.What = "a two-panel file manager's multi-line description",
       .Current = "a.txt first\\nsecond\x04\xC2\r\nb.txt b\r\n",
       .Changes = {Change("a.txt", "first\\nsecond, edited")},
       .Merged = "a.txt first\\nsecond, edited\x04\xC2\r\nb.txt b\r\n"},
      {.What = "an emptied description",
       .Current = "a.txt old\x04\xC2\r\n",
       .Changes = {Change("a.txt", "")},
       .Merged = "a.txt \x04\xC2\r\n"},
      {.What = "data longer than a line is read",
       .Current = "a.txt old" + longData + "\n",
       .Changes = {Change("a.txt", "new")},
       .Merged = "a.txt new" + longData + "\n"},
      {.What = "a Ctrl-D in the name is the name's",
       .Current = "a\x04.txt old\x04X\r\n",
       .Changes = {Change("a\x04.txt", "new")},
       .Merged = "a\x04.txt new\x04X\r\n"},
      {.What = "a description that brings data of its own replaces the old",
       .Current = "a.txt old\x04X\r\n",
       .Changes = {Change("a.txt", "new\x04Y")},
       .Merged = "a.txt new\x04Y\r\n"},
      {.What = "a new record has none",
       .Current = "b.txt b\x04X\r\n",
       .Changes = {Change("a.txt", "new")},
       .Merged = "b.txt b\x04X\r\na.txt new\r\n"},
  };
  // The same check as the first table, over the Ctrl-D cases.
  for (const MergeCase& c : cases) {
    EXPECT_EQ(MergeDescriptions(c.Current, c.Changes), c.Merged) << c.What;
  }
  // A file holding both a multi-line record with trailing data and a record whose text is the long
  // data alone.
  const std::string file = "a.txt first\\nsecond\x04\xC2\r\nb.txt " + longData + "\r\n";
  // FindDescription returns only the text before the Ctrl-D.
  EXPECT_EQ(FindDescription(file, DescKey{KeyRule::kDosName, "a.txt"}, Encoding::kCp437),
            "first\\nsecond");
  // The space after "b.txt" is followed at once by the Ctrl-D, so the description is empty.
  EXPECT_EQ(FindDescription(file, DescKey{KeyRule::kDosName, "b.txt"}, Encoding::kCp437), "");
}

// The file already holds MaxEntries records, so a change can only go where a record exists.
TEST(MergeDescriptionsTest, TooManyRecordsEndTheRun) {
  std::string lines;
  for (int i = 0; i < MaxEntries; ++i) lines += "x" + std::to_string(i) + " d\r\n";
  // "x1" already has a record, so the merge rewrites it in place and stays within the bound.
  EXPECT_TRUE(MergeDescriptions(lines, {Change("x1", "new")}).has_value());
  try {
    // "a.txt" has no record, so it would be one record past the bound, and MergeDescriptions
    // throws RunEnding instead of returning.
    MergeDescriptions(lines, {Change("a.txt", "one too many")});
    FAIL() << "a 1025th record was accepted";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Code, EndCode::kTooMany);
  }
}

// LongKey matches by the folded whole name; DosKey passes the name exactly as given. Unlike
// Change, DosKey does not lower-case it, so callers give lower case.
DescKey LongKey(const std::string& name) { return DescKey{KeyRule::kFolded, FoldedText(name)}; }
DescKey DosKey(const std::string& name) { return DescKey{KeyRule::kDosName, name}; }

// The file opens with a UTF-8 byte-order mark and mixes a quoted long name, a 13-character bare
// name, and a quoted spelling of a short name.
TEST(DescriptionsByNameTest, QuotedAndLongNamesAreFoundWhole) {
  const std::string file =
      "\xEF\xBB\xBF\"Meeting notes 2026.txt\" Minutes\r\n"
      "readme.debian Debian notes\r\n"
      "A.TXT first\r\n"
      "a.txt second\r\n"
      "\"a.txt\" quoted short name\r\n";
  // Found is std::nullopt when no record matches the key at all.
  const struct {
    DescKey Key;
    std::optional<std::string> Found;
  } cases[] = {
      {LongKey("meeting notes 2026.txt"), "Minutes"},
      {LongKey("readme.debian"), "Debian notes"},
      {DosKey("a.txt"), "first"},
      {DosKey("readme.debia"), std::nullopt},  // 12 characters are not the whole name
      {LongKey("meeting"), std::nullopt},
  };
  for (const auto& c : cases) {
    // "readme.debian" has 13 characters and is found only whole: its 12-character prefix under the
    // DOS rule is not a match, and neither is "meeting" as a prefix of the quoted name.
    EXPECT_EQ(FindDescription(file, c.Key, Encoding::kUtf8), c.Found) << c.Key.Name;
  }
  // Only the text of the quoted record changes; the byte-order mark and every line from "readme"
  // on come back unchanged.
  EXPECT_EQ(
      MergeDescriptions(
          file,
          {DescChange{LongKey("meeting notes 2026.txt"), "\"Meeting notes 2026.txt\"", "Figures"}},
          Encoding::kUtf8),
      "\xEF\xBB\xBF\"Meeting notes 2026.txt\" Figures\r\n" + file.substr(file.find("readme")));
  // A bare short name is found both ways: each record goes to the first
  // change still waiting for it.
  EXPECT_EQ(MergeDescriptions("a.txt x\r\nA.TXT y\r\n",
                              {DescChange{LongKey("a.txt"), "\"a.txt\"", "by bytes"},
                               DescChange{DosKey("a.txt"), "a.txt", "as listed"}},
                              Encoding::kUtf8),
            "a.txt by bytes\r\nA.TXT as listed\r\n");
  // A long name with no record is appended in the quoted spelling the change carries, ending in
  // the file's LF.
  EXPECT_EQ(MergeDescriptions(
                "x y\n", {DescChange{LongKey("a long name.txt"), "\"a long name.txt\"", "text"}},
                Encoding::kUtf8),
            "x y\n\"a long name.txt\" text\n");
}

// The file has two records of "a.txt" in different case before the Ctrl-Z and one more after it.
TEST(DescriptionsByNameTest, RemovingTakesEveryLineOfTheFileAndNothingElse) {
  const std::string file =
      "\xEF\xBB\xBF"
      "a.txt one\r\nb.txt keep\n\nA.TXT two\r\n\x1A"
      "a.txt after";
  // Both records before the Ctrl-Z go, including "A.TXT two". The mark, "b.txt keep", the blank
  // line, and "a.txt after" beyond the Ctrl-Z stay.
  EXPECT_EQ(RemoveDescriptions(file, {DosKey("a.txt")}, Encoding::kUtf8),
            "\xEF\xBB\xBF"
            "b.txt keep\n\n\x1A"
            "a.txt after");
  // std::nullopt means no line matched, so there is nothing to write.
  EXPECT_EQ(RemoveDescriptions(file, {DosKey("c.txt")}, Encoding::kUtf8), std::nullopt);
  // What the reading stopped at stays where the reading stops.
  EXPECT_EQ(RemoveDescriptions("b.txt b\na.txt x\n\x1A\x1A"
                               "c.txt hidden",
                               {DosKey("a.txt")}, Encoding::kCp437),
            "b.txt b\n\n\x1A"
            "c.txt hidden");
}

// DosFixture supplies tree, dos and paths: a directory tree on disk and the Dos layer over it.
class WriteDescFileTest : public testing::Test, public DosFixture {
 protected:
  // `tail` is the file pattern the listing is built with. If the build fails, the EXPECT reports
  // it, and std::get then throws std::bad_variant_access.
  std::shared_ptr<Catalogue> Load(const std::string& tail = "*.txt") {
    auto result = Build(tail);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Catalogue>>(result));
    return std::get<std::shared_ptr<Catalogue>>(result);
  }

  // Changed must be set for ChangesOf to consider the row; a row whose text ends as it began still
  // writes nothing, as RowsWhoseTextEndsAsItBeganChangeNothing shows.
  static void Edit(Catalogue& catalogue, int row, const std::string& desc) {
    ListEntry& entry = catalogue.Rows[row];
    SetDescription(entry, desc);
    entry.Changed = true;
  }

  // Reads the description back from the row's display line, at kDescColumn, at most kDescMax wide.
  static std::string Desc(const ListEntry& row) { return SubText(row.Line, kDescColumn, kDescMax); }

  // Saves through `dos`; the termination code, or -1 when the save went through.
  int Save(Dos& through, Catalogue& catalogue) {
    try {
      WriteDescFile(through, paths.DescFile, ChangesOf(catalogue), catalogue.DescEncoding);
    } catch (const RunEnding& ending) {
      return ending.Number();
    }
    return -1;
  }

  // Reads the attribute byte through dos, expecting a 0 return.
  uint8_t Attributes() {
    uint8_t attr = 0;
    EXPECT_EQ(dos->GetAttributes(paths.DescFile, attr), 0);
    return attr;
  }

  // Sorted names in WORK, so a temporary file left beside DESCRIPT.ION would show up.
  std::vector<std::string> WorkEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("WORK"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A file as two-panel file managers and file-area tools write it.
const std::string kSharedFile =
    "\xEF\xBB\xBF"
    "\"Meeting notes 2026.txt\" Minutes of the March meeting, with the figures of every branch\r\n"
    "README.TXT Read me first\r\n"
    "readme.debian Debian-specific notes for the bash package, kept by another tool\r\n"
    "Notes.txt A description of sixty characters and more, well past forty\r\n"
    "multi.txt first line\\nsecond line\x04\xC2\r\n"
    "a.txt old a\r\n"
    "\r\n"
    "abcdefghijklm.txt thirteen\r\n"
    "\x1A";

TEST_F(WriteDescFileTest, AnEditChangesOneLineAndLeavesEveryOtherByte) {
  for (const char* name : {"a.txt", "notes.txt", "readme.txt", "abcdefghijkl", "multi.txt"})
    tree.File(std::string("WORK/") + name);
  tree.File("WORK/DESCRIPT.ION", kSharedFile);
  // In Names, row i holds the i-th name, so Rows[2] is "abcdefghijkl", Rows[3] "multi.txt" and
  // Rows[4] "notes.txt".
  auto catalogue = Load("*.txt;abcdefghijkl");
  ASSERT_EQ(Names(*catalogue), (std::vector<std::string>{"a.txt", "abcdefghijkl", "multi.txt",
                                                         "notes.txt", "readme.txt"}));
  EXPECT_EQ(catalogue->Rows[2].Line.substr(39), "") << "a 13-character name is no row's";
  EXPECT_EQ(DescriptionOf(catalogue->Rows[4]),
            "A description of sixty characters and more, well past forty");
  EXPECT_EQ(DescriptionOf(catalogue->Rows[3]), "first line\\nsecond line");
  Edit(*catalogue, 4, "Shorter now");
  Edit(*catalogue, 2, "twelve");
  Edit(*catalogue, 3, "first line\\nsecond line, edited");
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  std::string expected = kSharedFile;
  expected.replace(
      expected.find("Notes.txt A"),
      std::string("Notes.txt A description of sixty characters and more, well past forty").size(),
      "Notes.txt Shorter now");
  // The two-panel file manager's own bytes stay at the end of its line.
  expected.replace(expected.find("second line"), std::string("second line").size(),
                   "second line, edited");
  // Inserted before the final byte, the Ctrl-Z, because new records go before it.
  expected.insert(expected.size() - 1, "abcdefghijkl twelve\r\n");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), expected);
  // After the save the file carries the hidden and archive attributes.
  EXPECT_EQ(Attributes(), kAttrHidden | kAttrArchive);
  EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"DESCRIPT.ION", "a.txt", "abcdefghijkl",
                                                     "multi.txt", "notes.txt", "readme.txt"}));
}

// The padded line has two spaces after the name, and the second description is 60 characters with
// an LF end. Neither is rewritten when only Changed is set.
TEST_F(WriteDescFileTest, RowsWhoseTextEndsAsItBeganChangeNothing) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  const std::string old = "A.TXT  padded\r\nb.txt " + std::string(60, 'b') + "\n";
  tree.File("WORK/DESCRIPT.ION", old);
  auto catalogue = Load();
  catalogue->Rows[1].Changed = true;  // opened and left, as Down at start-up does
  catalogue->Rows[2].Changed = true;  // typed, then Ctrl-R
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old);
  EXPECT_EQ(Attributes(), kAttrHidden | kAttrArchive);
}

// A row marked Changed with no text is no change, so no DESCRIPT.ION appears.
TEST_F(WriteDescFileTest, NothingToSaveCreatesNoFile) {
  tree.File("WORK/a.txt");
  auto catalogue = Load();
  catalogue->Rows[1].Changed = true;
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_FALSE(tree.Exists("WORK/DESCRIPT.ION"));
}

// New records are appended in row order, each under the host's spelling ("Docs", "Report.TXT"),
// not the pattern's.
TEST_F(WriteDescFileTest, ANewRecordCarriesTheNameAsTheHostSpellsIt) {
  tree.File("WORK/Report.TXT");
  tree.Dir("WORK/Docs");
  auto catalogue = Load("*.txt;docs");
  Edit(*catalogue, 1, "papers");
  Edit(*catalogue, 2, "the report");
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "Docs papers\r\nReport.TXT the report\r\n");
}

// Case twins are two files with a record each, and long names are written
// whole, in quotes where a DOS listing could not show them: each is found
// again by the next run.
TEST_F(WriteDescFileTest, TwinsAndLongNamesGetRecordsOfTheirOwn) {
  for (const char* name :
       {"TODO.TXT", "todo.txt", "CMakeLists.txt", "meeting notes.md", "ld.so.conf"}) {
    tree.File(std::string("WORK/") + name);
  }
  tree.File("WORK/DESCRIPT.ION", "todo.txt lower\r\nTodo.txt a third spelling\r\n");
  auto catalogue = Load("*.*");
  ASSERT_EQ(Names(*catalogue),
            (std::vector<std::string>{".", "..", "CMakeLists.txt", "ld.so.conf", "meeting notes.md",
                                      "TODO.TXT", "todo.txt"}));
  EXPECT_EQ(Desc(catalogue->Rows[6]), "");  // not the twin's record
  EXPECT_EQ(Desc(catalogue->Rows[7]), "lower");
  const char* typed[] = {"build", "loader", "minutes", "upper", "lower, again"};
  for (int row = 3; row <= 7; ++row) Edit(*catalogue, row, typed[row - 3]);
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "todo.txt lower, again\r\nTodo.txt a third spelling\r\n\"CMakeLists.txt\" build\r\n"
            "ld.so.conf loader\r\n\"meeting notes.md\" minutes\r\nTODO.TXT upper\r\n");
  // Reloading shows each typed description back on its own row.
  auto again = Load("*.*");
  for (int row = 3; row <= 7; ++row) {
    EXPECT_EQ(Desc(again->Rows[row]), typed[row - 3]) << again->Rows[row].Name;
  }
}

TEST_F(WriteDescFileTest, WhatAnotherProgramWroteMeanwhileIsKept) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  auto catalogue = Load();
  // The file changes on disk after the load; the save merges into what is there now, so the
  // appended line survives.
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\nz.txt appended by another program\r\n");
  Edit(*catalogue, 1, "new");
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\nz.txt appended by another program\r\n");

  // Deleted meanwhile: the old lines do not come back.
  std::filesystem::remove(tree.Path("WORK/DESCRIPT.ION"));
  // Row 1 is still Changed after the first save, so "a.txt new" is written again into the new file
  // along with b.
  Edit(*catalogue, 2, "b");
  ASSERT_EQ(Save(*dos, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\nb.txt b\r\n");
}

// With MaxEntries records already present, a new record is refused and the file stays byte for
// byte as it was.
TEST_F(WriteDescFileTest, The1025thRecordEndsTheRunBeforeTheFileIsTouched) {
  std::string lines;
  for (int i = 0; i < MaxEntries; ++i) lines += "x" + std::to_string(i) + " d\r\n";
  tree.File("WORK/DESCRIPT.ION", lines);
  tree.File("WORK/a.txt");
  auto catalogue = Load();
  Edit(*catalogue, 1, "one too many");
  try {
    WriteDescFile(*dos, paths.DescFile, ChangesOf(*catalogue), catalogue->DescEncoding);
    ADD_FAILURE() << "saved";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Code, EndCode::kTooMany);
    ASSERT_TRUE(ending.Location);
    EXPECT_EQ(ending.Location->HostWords, "it would hold more than 1024 records");
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), lines);
}

TEST_F(WriteDescFileTest, AReadOnlyFileOrAnotherSaveThatLastsFailsClearly) {
  tree.File("WORK/a.txt");
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  auto catalogue = Load();
  Edit(*catalogue, 1, "new");
  const auto failure = [&](Dos& through) -> std::optional<RunEnding> {
    try {
      WriteDescFile(through, paths.DescFile, ChangesOf(*catalogue), catalogue->DescEncoding);
    } catch (const RunEnding& ending) {
      return ending;
    }
    return std::nullopt;
  };

  // The locking call fails once with EWOULDBLOCK. The save reports code 5 with a wait message and
  // never reads the file, so the lock comes before the read.
  DosDouble locked(*dos);
  locked.FailCall(DosOp::kLockForSaving, 1, EWOULDBLOCK);
  std::optional<RunEnding> ending = failure(locked);
  ASSERT_TRUE(ending && ending->Location);
  EXPECT_EQ(ending->Number(), 5);
  EXPECT_EQ(ending->Location->HostWords,
            "another NOTIX process has been saving in this directory for 10 seconds");
  EXPECT_EQ(locked.CallCount(DosOp::kReadWholeFile), 0);

  // Root may write any file; the user's read-only bit holds all the same.
  ASSERT_EQ(chmod(tree.Path("WORK/DESCRIPT.ION").c_str(), 0444), 0);
  ending = failure(*dos);
  ASSERT_TRUE(ending && ending->Location);
  EXPECT_EQ(ending->Number(), 5);
  EXPECT_EQ(ending->Location->HostWords, "the file is read-only");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt old\r\n");
  EXPECT_EQ(PermissionsOf(tree.Path("WORK/DESCRIPT.ION")), 0444u);
}

TEST_F(WriteDescFileTest, AFailedReplacementLeavesTheOldFileAndNoTemporaryFile) {
  const std::string old = "a.txt old\r\nb.txt other\r\n";
  // Each row fails one step of the replacement with a host error or file outcome, and gives the
  // termination code and the Action wording expected.
  const struct {
    ReplaceStep Step;
    DosFailure Failure;
    int Code;
    const char* Action;
  } cases[] = {
      {.Step = ReplaceStep::kCreating, .Failure = EROFS, .Code = 150, .Action = ""},
      {.Step = ReplaceStep::kCreating, .Failure = ENOMEDIUM, .Code = 152, .Action = ""},
      {.Step = ReplaceStep::kCreating,
       .Failure = EACCES,
       .Code = 5,
       .Action = "creating a new file beside"},
      {.Step = ReplaceStep::kWriting,
       .Failure = ENOSPC,
       .Code = 101,
       .Action = "writing the new content of"},
      {.Step = ReplaceStep::kFlushing,
       .Failure = EIO,
       .Code = 162,
       .Action = "flushing the new content of"},
      {.Step = ReplaceStep::kReplacing,
       .Failure = EDQUOT,
       .Code = 101,
       .Action = "putting the new file in place of"},
      {.Step = ReplaceStep::kCreating,
       .Failure = FileOutcome{FileStatus::kDirectoryRemoved},
       .Code = 3,
       .Action = "creating a new file beside"},
      {.Step = ReplaceStep::kOpeningInPlace,
       .Failure = EACCES,
       .Code = 5,
       .Action = "opening, to write it in place,"},
      {.Step = ReplaceStep::kNone,
       .Failure = FileOutcome{FileStatus::kForeignLinks},
       .Code = 5,
       .Action = "writing"},
  };
  // Each pass rewrites the files and fails the first replacement at c.Step. Afterwards the old
  // content must be intact and no extra entry left in WORK.
  for (const auto& c : cases) {
    tree.File("WORK/a.txt");
    tree.File("WORK/b.txt");
    tree.File("WORK/DESCRIPT.ION", old);
    auto catalogue = Load();
    Edit(*catalogue, 1, "new");
    DosDouble faulty(*dos);
    faulty.FailCall(DosOp::kReplaceFile, 1, c.Failure);
    faulty.FailReplaceAt(c.Step);
    try {
      WriteDescFile(faulty, paths.DescFile, ChangesOf(*catalogue), catalogue->DescEncoding);
      ADD_FAILURE() << "no failure at " << c.Action;
    } catch (const RunEnding& ending) {
      EXPECT_EQ(ending.Number(), c.Code) << c.Action;
      if (ending.Location) {
        EXPECT_EQ(ending.Location->Path, tree.Path("WORK/DESCRIPT.ION"));
        // An empty Action, as for EROFS and ENOMEDIUM, checks only the code and path.
        if (*c.Action != '\0') {
          EXPECT_EQ(ending.Location->Action, c.Action);
        }
      }
    }
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old) << c.Action;
    EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"DESCRIPT.ION", "a.txt", "b.txt"}))
        << c.Action;
  }
}

// Here the failure comes at flushing the directory, after the new file is in place. The message
// says the file had been replaced, and the new content is what is on disk.
TEST_F(WriteDescFileTest, AFailureAfterTheReplacementSaysTheFileWasReplaced) {
  tree.File("WORK/a.txt");
  auto catalogue = Load();
  Edit(*catalogue, 1, "new");
  DosDouble faulty(*dos);
  faulty.FailCall(DosOp::kReplaceFile, 1, EIO);
  faulty.FailReplaceAt(ReplaceStep::kFlushingDirectory);
  try {
    WriteDescFile(faulty, paths.DescFile, ChangesOf(*catalogue), catalogue->DescEncoding);
    ADD_FAILURE() << "no failure";
  } catch (const RunEnding& ending) {
    ASSERT_TRUE(ending.Location);
    EXPECT_NE(ending.Location->Action.find("had replaced"), std::string::npos);
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\n");
}

TEST_F(WriteDescFileTest, FailedAttributeChangesAreOfNoConcern) {
  tree.File("WORK/a.txt");
  auto catalogue = Load();
  Edit(*catalogue, 1, "new");
  DosDouble faulty(*dos);
  // Every attribute call from the first on fails with EPERM, yet the save still returns -1 and the
  // content is written.
  faulty.FailCallsFrom(DosOp::kSetAttributes, 1, EPERM);
  EXPECT_EQ(Save(faulty, *catalogue), -1);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\n");
}

// DESCRIPT.ION is a symbolic link to a file outside WORK. Loading reads no descriptions from it,
// and saving refuses with "not a regular file". The link, its target and WORK's entries all stay
// as they were.
TEST_F(WriteDescFileTest, AFileThatCannotBeReadIsNeverReplaced) {
  tree.File("WORK/a.txt");
  tree.File("outside.txt", "a.txt secret description\r\n");
  std::filesystem::create_symlink(tree.Path("outside.txt"), tree.Path("WORK/DESCRIPT.ION"));
  auto catalogue = Load();
  EXPECT_EQ(catalogue->Descs.Count(), 0);  // the link is not followed
  Edit(*catalogue, 1, "new");
  try {
    WriteDescFile(*dos, paths.DescFile, ChangesOf(*catalogue), catalogue->DescEncoding);
    ADD_FAILURE() << "the link was replaced";
  } catch (const RunEnding& ending) {
    ASSERT_TRUE(ending.Location);
    EXPECT_EQ(ending.Location->HostWords, "not a regular file");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("WORK/DESCRIPT.ION")));
  EXPECT_EQ(tree.Read("outside.txt"), "a.txt secret description\r\n");
  EXPECT_EQ(WorkEntries(), (std::vector<std::string>{"DESCRIPT.ION", "a.txt"}));
}

}  // namespace
}  // namespace notix
