// The catalogue built from real directories.

#include "catalogue/catalogue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "catalogue/listing_line.h"
#include "catalogue/text.h"
#include "ending/run_ending.h"
#include "support/dos_double.h"
#include "support/dos_fixture.h"
#include "support/example_entries.h"

namespace notix {
namespace {

using NameList = std::vector<std::string>;

class CatalogueTest : public testing::Test, public DosFixture {
 protected:
  std::shared_ptr<Catalogue> BuildOk(const std::string& tail) {
    auto result = Build(tail);
    if (std::holds_alternative<int>(result)) {
      ADD_FAILURE() << tail << " ended the run with code " << std::get<int>(result);
      return std::make_shared<Catalogue>();
    }
    return std::get<std::shared_ptr<Catalogue>>(result);
  }
  int BuildFails(const std::string& tail) {
    auto result = Build(tail);
    return std::holds_alternative<int>(result) ? std::get<int>(result) : -1;
  }
};

TEST_F(CatalogueTest, ListingLinesByteForByte) {
  MakeExampleEntries(tree, "WORK");

  auto catalogue = BuildOk("/12");
  ASSERT_EQ(catalogue->Rows.Count(), 6);
  EXPECT_EQ(Names(*catalogue),
            (NameList{".", "..", "DOCS", "letter.doc", "readme.txt", "setup.exe"}));
  const EntryTable& rows = catalogue->Rows;
  EXPECT_EQ(rows[3].Line, "DOCS        <DIR>      01/05/94 09:30  ");
  EXPECT_EQ(rows[4].Line, "letter.doc        512  03/07/94 12:10  ");
  EXPECT_EQ(rows[5].Line, "readme.txt        123  12/31/93 02:05p ");
  EXPECT_EQ(rows[6].Line, "setup.exe           0  01/01/80 12:00p ");
  EXPECT_TRUE(rows[3].IsDir);
  EXPECT_FALSE(rows[4].IsDir);

  auto clock24 = BuildOk("readme.txt /24");
  EXPECT_EQ(clock24->Rows[1].Line, "readme.txt        123  12/31/93  14:05 ");
}

TEST_F(CatalogueTest, EachEntryOnceWhateverTheSeparators) {
  for (const char* name : {"a.txt", "b.doc", "c.exe"}) tree.File(std::string("WORK/") + name, "x");
  for (const char* tail : {"*.txt;*.doc", "*.txt+*.doc", "*.txt ; *.doc", "*.doc ;*.txt+*.doc"}) {
    EXPECT_EQ(Names(*BuildOk(tail)), (NameList{"a.txt", "b.doc"})) << tail;
  }
  EXPECT_EQ(Names(*BuildOk("*.* ;*.txt")), (NameList{".", "..", "a.txt", "b.doc", "c.exe"}));
}

TEST_F(CatalogueTest, StarBeforeTheNameFindsItsFirstOccurrence) {
  tree.File("WORK/NOTED.TXT", "x");
  tree.File("WORK/EDITED.TXT", "x");
  EXPECT_EQ(Names(*BuildOk("*ED.TXT")), (NameList{"noted.txt"}));
}

TEST_F(CatalogueTest, EndingCodes) {
  tree.File("WORK/a.txt", "x");
  EXPECT_EQ(BuildFails("*.xyz"), static_cast<int>(EndCode::kNoFiles));
  EXPECT_EQ(BuildFails("readme.txt"),
            static_cast<int>(EndCode::kNoFiles));  // "." and ".." only for wildcard items
  EXPECT_EQ(BuildFails("nosuch\\*.*"), static_cast<int>(EndCode::kDirNotFound));
  EXPECT_EQ(BuildFails("+"), static_cast<int>(EndCode::kNoFiles));
  // Only the first item may carry a path: this one makes a list directory
  // that cannot exist.
  EXPECT_EQ(BuildFails("*.txt ;D:\\TMP\\*.txt"), static_cast<int>(EndCode::kDirNotFound));
}

TEST_F(CatalogueTest, OtherSearchFailuresOfTheFirstItemCarryTheirLocation) {
  tree.File("WORK/a.txt", "x");
  DosDouble unreadable(*dos);
  unreadable.FailCall(DosOp::kFindFirst, 1, DosError::kAccessDenied);
  DateTimeSettings settings;
  Catalogue catalogue;
  try {
    BuildCatalogue(unreadable, "c:\\work\\*.*", "*.txt", "c:\\work\\DESCRIPT.ION", settings,
                   catalogue);
    FAIL() << "the search failure was not reported";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Number(), 5);
    ASSERT_TRUE(ending.Location);
    EXPECT_EQ(ending.Location->Path, "c:\\work\\*.*");
    EXPECT_EQ(ending.Location->HostWords, "access denied");
  }
}

TEST_F(CatalogueTest, AtMost1024Rows) {
  for (int i = 0; i < MaxEntries; ++i) tree.File("WORK/f" + std::to_string(i) + ".txt", "");
  EXPECT_EQ(BuildOk("*.txt")->Rows.Count(), MaxEntries);
  tree.File("WORK/one-more.txt", "");
  EXPECT_EQ(BuildFails("*.txt"), static_cast<int>(EndCode::kTooMany));
}

// Every item decides by the name alone: an entry no item matches is never
// looked at further, however many items there are.
TEST_F(CatalogueTest, OnlyTheEntriesAnItemMatchesAreLookedAt) {
  for (int i = 0; i < 200; ++i) tree.File("WORK/f" + std::to_string(i) + ".dat", "");
  for (const char* name : {"a.txt", "b.txt", "notes.doc"}) tree.File(std::string("WORK/") + name);
  const struct {
    const char* Tail;
    NameList Names;
  } cases[] = {
      {"*.txt", {"a.txt", "b.txt"}},
      {"*.txt;*.doc;x*;y*;z*;*.exe;*.com;q*.*;*.bat;*.sys", {"a.txt", "b.txt", "notes.doc"}},
      {"*.doc;a.*", {"a.txt", "notes.doc"}},
  };
  for (const auto& c : cases) {
    const std::size_t before = dos->EntriesDescribed();
    EXPECT_EQ(Names(*BuildOk(c.Tail)), c.Names) << c.Tail;
    EXPECT_EQ(dos->EntriesDescribed() - before, c.Names.size()) << c.Tail;
  }
}

// A name that matches is looked at; the mask then leaves hidden and system
// entries out all the same.
TEST_F(CatalogueTest, HiddenAndSystemEntriesStayOutWhenTheirNamesMatch) {
  tree.File("WORK/seen.txt");
  tree.File("WORK/.dot.txt");
  tree.File("WORK/stored.txt");
  ASSERT_EQ(mkfifo(tree.Path("WORK/pipe.txt").c_str(), 0644), 0);
  const bool storesHidden =
      dos->SetAttributes(dos->LocateFile("c:\\work\\stored.txt"), kAttrHidden) == 0;
  uint8_t attr = 0;
  if (!storesHidden || dos->GetAttributes(dos->LocateFile("c:\\work\\stored.txt"), attr) != 0 ||
      (attr & kAttrHidden) == 0) {
    GTEST_SKIP() << "the file system stores no attributes";
  }
  auto all = BuildOk("*.*");
  EXPECT_EQ(Names(*all), (NameList{".", "..", "seen.txt"}));
  EXPECT_EQ(all->HiddenCount, 3u);
  EXPECT_EQ(BuildOk("s*.txt;p*")->HiddenCount, 2u);  // not .dot.txt
  EXPECT_EQ(BuildFails("st*.txt;p*"), static_cast<int>(EndCode::kNoFiles));
}

// The description file is no row in any spelling, hidden or not, and is
// not counted among the hidden entries.
TEST_F(CatalogueTest, TheDescriptionFileIsNeverARow) {
  tree.File("WORK/a.txt");
  tree.File("WORK/descript.ion", "a.txt A\r\n");
  tree.File("WORK/Descript.Ion", "");
  tree.File("WORK/.profile");
  auto catalogue = BuildOk("*.*");
  EXPECT_EQ(Names(*catalogue), (NameList{".", "..", "a.txt"}));
  EXPECT_EQ(catalogue->HiddenCount, 1u);
}

// Long names find their records by the whole name, quoted or bare, in any
// case; case twins by their exact spelling; a DOS-shaped name never by a
// quoted record.
TEST_F(CatalogueTest, EachNameFindsItsOwnRecords) {
  for (const char* name :
       {"TODO.TXT", "todo.txt", "readme.txt", "CMakeLists.txt", "meeting notes.md"}) {
    tree.File(std::string("WORK/") + name);
  }
  tree.File("WORK/DESCRIPT.ION",
            "todo.txt lower\r\n"
            "TODO.TXT upper\r\n"
            "Todo.Txt neither twin\r\n"
            "\"readme.txt\" quoted: another program's long name\r\n"
            "README.TXT read me\r\n"
            "cmakelists.TXT build\r\n"
            "\"Meeting Notes.md\" minutes\r\n");
  auto catalogue = BuildOk("*.*");
  const EntryTable& rows = catalogue->Rows;
  ASSERT_EQ(Names(*catalogue), (NameList{".", "..", "CMakeLists.txt", "meeting notes.md",
                                         "readme.txt", "TODO.TXT", "todo.txt"}));
  const char* expected[] = {"build", "minutes", "read me", "upper", "lower"};
  for (int row = 3; row <= 7; ++row) {
    EXPECT_EQ(SubText(rows[row].Line, kDescColumn, kDescMax), expected[row - 3]) << rows[row].Name;
  }
}

TEST_F(CatalogueTest, DescriptionsFromColumn40) {
  tree.Dir("WORK/DOCS");
  tree.File("WORK/README.TXT", "x");
  tree.File("WORK/notes.txt", "x");
  tree.File("WORK/DESCRIPT.ION",
            "DOCS Project papers\r\n"
            "readme.txt Read me first\r\n"
            "notes.txt " +
                std::string(40, 'a') +
                "\r\n"
                "notes.txt second part\r\n"
                "gone.txt Deleted long ago\r\n");
  ASSERT_EQ(
      dos->SetAttributes(dos->LocateFile("c:\\work\\DESCRIPT.ION"), kAttrHidden | kAttrArchive), 0);
  auto catalogue = BuildOk("");
  EXPECT_EQ(Names(*catalogue), (NameList{".", "..", "DOCS", "notes.txt", "readme.txt"}));
  const EntryTable& rows = catalogue->Rows;
  EXPECT_EQ(rows[3].Line.substr(39), "Project papers");
  EXPECT_EQ(rows[5].Line.substr(39), "Read me first");
  // The second record's text follows the first, whole; the row cannot be
  // edited, as its text would go into the first record alone.
  EXPECT_EQ(DescriptionOf(rows[4]), std::string(40, 'a') + "second part");
  EXPECT_FALSE(rows[4].Editable);
  EXPECT_TRUE(rows[5].Editable);
  EXPECT_EQ(catalogue->Descs.Count(), 5);
  EXPECT_EQ(catalogue->Descs[5].Name, "gone.txt");
}

TEST_F(CatalogueTest, ReadingLeavesTheFileHiddenWithTheArchiveBit) {
  tree.File("WORK/a.txt", "x");
  tree.File("WORK/DESCRIPT.ION", "a.txt A\r\n");
  ASSERT_EQ(
      dos->SetAttributes(dos->LocateFile("c:\\work\\DESCRIPT.ION"), kAttrReadOnly | kAttrSystem),
      0);
  auto catalogue = BuildOk("*.txt");
  uint8_t attr = 0;
  ASSERT_EQ(dos->GetAttributes(dos->LocateFile("c:\\work\\DESCRIPT.ION"), attr), 0);
  EXPECT_EQ(attr, kAttrHidden | kAttrArchive);
  EXPECT_EQ(catalogue->Rows[1].Line.substr(39), "A");
}

TEST_F(CatalogueTest, AReadingEndedBeforeItsEndLeavesTheFileHiddenAllTheSame) {
  tree.File("WORK/a.txt", "x");
  tree.File("WORK/DESCRIPT.ION", "a.txt A\r\n");
  ASSERT_EQ(
      dos->SetAttributes(dos->LocateFile("c:\\work\\DESCRIPT.ION"), kAttrHidden | kAttrArchive), 0);
  RequestStop(SIGTERM);  // as the terminal's handler does when the signal comes
  EXPECT_EQ(BuildFails("*.txt"), 128 + SIGTERM);
  uint8_t attr = 0;
  ASSERT_EQ(dos->GetAttributes(dos->LocateFile("c:\\work\\DESCRIPT.ION"), attr), 0);
  EXPECT_EQ(attr, kAttrHidden | kAttrArchive);
}

TEST_F(CatalogueTest, NoDescriptionFileCreatesNothing) {
  tree.File("WORK/a.txt", "x");
  EXPECT_EQ(BuildOk("*.txt")->Descs.Count(), 0);
  EXPECT_FALSE(tree.Exists("WORK/DESCRIPT.ION"));
}

// In a UTF-8 locale names are decoded from UTF-8, and those code page 437
// holds are matched in it, as every pattern is written in it; the rest are
// long names. In the C locale names are the host's bytes read as code page
// 437.
TEST_F(CatalogueTest, Utf8NamesListedAndMatchedInCodePage437) {
  DosFixture utf8(NameEncoding::kUtf8);
  const std::string cafe = "caf\xC3\xA9.txt";
  for (const std::string& name :
       {cafe, std::string("R\xC3\xA9sum\xC3\xA9.doc"), std::string("na\xC3\xAFve"),
        std::string("\xE6\x97\xA5\xE6\x9C\xAC.txt"), std::string("bad\xFF.txt")}) {
    utf8.tree.File("WORK/" + name);
    tree.File("WORK/" + name);
  }
  const auto names = [](DosFixture& fixture, const std::string& tail) {
    auto result = fixture.Build(tail);
    if (std::holds_alternative<int>(result))
      return NameList{"code " + std::to_string(std::get<int>(result))};
    return Names(*std::get<std::shared_ptr<Catalogue>>(result));
  };
  // The rows' text is UTF-8: the names expected in the C locale are
  // written in code page 437 and decoded, as the catalogue decodes them.
  const auto cp437 = [](const NameList& names) {
    NameList text;
    for (const std::string& name : names) text.push_back(DecodeText(name, Encoding::kCp437).Text);
    return text;
  };
  const struct {
    std::string Tail;
    NameList Utf8;
    NameList Bytes;
  } cases[] = {
      {"caf*", {"café.txt"}, {cafe}},
      {"caf\x82.txt", {"café.txt"}, {"code 18"}},
      {"R\x90SUM\x90.DOC", {"résumé.doc"}, {"code 18"}},
      {"*.*",
       {".", "..", "bad\uFFFD.txt", "café.txt", "naïve", "résumé.doc", "日本.txt"},
       {".", "..", "bad\xFF.txt", cafe, "na\xC3\xAFve", "r\xC3\xA9sum\xC3\xA9.doc",
        "\xE6\x97\xA4\xE6\x9C\xAC.txt"}},  // 0xA5 is a capital to the program
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(utf8, c.Tail), c.Utf8) << testing::PrintToString(c.Tail);
    EXPECT_EQ(names(*this, c.Tail), cp437(c.Bytes)) << testing::PrintToString(c.Tail);
  }
  // The row keeps the host's own bytes, for a record written for it.
  auto catalogue = std::get<std::shared_ptr<Catalogue>>(utf8.Build("caf*"));
  EXPECT_EQ(catalogue->Rows[1].HostName, cafe);
}

TEST(SizeTextTest, NineColumnsWhateverTheSize) {
  const struct {
    uint64_t Size;
    const char* Text;
  } cases[] = {
      {0, "0"},
      {999'999'999, "999999999"},
      {1'000'000'000, "976563K"},
      {99'999'999ull * 1024, "99999999K"},
      {99'999'999ull * 1024 + 1, "97657M"},
      {5'000'000'000'000'000'000ull, "4547474T"},
      {UINT64_MAX, "16777216T"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeText(c.Size), c.Text) << c.Size;
    EXPECT_LE(std::string(c.Text).size(), 9u);
  }
}

}  // namespace
}  // namespace notix
