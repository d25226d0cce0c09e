// A record carried with its file: renamed where it stands, replaced in
// another file, and the records of files that are gone.

#include <gtest/gtest.h>

#include "catalogue/desc_moves.h"

namespace notix {
namespace {

// Every key in these tests comes from this one call, so the key a record is stored under and the
// key looked for are made alike.
DescKey Key(const std::string& name) { return KeyForName(name, false); }

// Current holds the description file's bytes and NewName the name as it is written, quoted when it
// has a blank. Renamed holds the bytes expected after the rename, or nullopt when the file is left
// as it is.
struct RenameCase {
  const char* What;
  std::string Current;
  std::string From;
  std::string To;
  std::string NewName;
  std::optional<std::string> Renamed;
};

TEST(RenameRecordTest, TheRecordIsRenamedWhereItStandsAndTheOthersOfBothNamesGo) {
  const RenameCase cases[] = {
      {"renamed in place, its description and line end byte for byte",
       "a.txt one\r\nold.txt  two \x04\x01"
       "data\nz.txt three\r\n",
       "old.txt", "new.txt", "new.txt",
       "a.txt one\r\nnew.txt  two \x04\x01"
       "data\nz.txt three\r\n"},
      {"the new name's old record goes with the replaced file, before and after",
       "new.txt gone\r\nold.txt kept\r\nNEW.TXT gone too\r\n", "old.txt", "new.txt", "new.txt",
       "new.txt kept\r\n"},
      {"a second record of the old name goes", "old.txt first\nx.txt x\nold.txt second\n",
       "old.txt", "new.txt", "new.txt", "new.txt first\nx.txt x\n"},
      {"a name that changes only in case", "photo.jpg Lake\r\n", "photo.jpg", "PHOTO.JPG",
       "PHOTO.JPG", "PHOTO.JPG Lake\r\n"},
      {"a quoted long name without a description gets its blank", "\"old name.txt\"\r\n",
       "old name.txt", "new name.txt", "\"new name.txt\"", "\"new name.txt\" \r\n"},
      {"a byte-order mark before the first line stays", "\xEF\xBB\xBFx.txt gone\r\nold.txt d\r\n",
       "old.txt", "x.txt", "x.txt", "\xEF\xBB\xBFx.txt d\r\n"},
      {"no record of the old name: the new name's goes all the same", "new.txt old\r\nb.txt b\r\n",
       "old.txt", "new.txt", "new.txt", "b.txt b\r\n"},
      {"nothing of either: nothing changes", "b.txt b\r\n", "old.txt", "new.txt", "new.txt",
       std::nullopt},
      {"what follows a Ctrl-Z stays", "old.txt d\r\n\x1Aold.txt junk", "old.txt", "new.txt",
       "new.txt", "new.txt d\r\n\x1Aold.txt junk"},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.What);
    const DescKey from = Key(c.From);
    const DescKey to = Key(c.To);
    // The file is read as UTF-8 here, so a byte-order mark at the start is not part of the first
    // name.
    EXPECT_EQ(RenameRecord(c.Current, from, to, c.NewName, Encoding::kUtf8), c.Renamed);
  }
}

// Every record of the destination's name goes, in any case, with its Ctrl-D data. The carried
// description is added as the last line, with the line end the file already uses: "\r\n" here, and
// "\n" for "b.txt b\n" below.
TEST(ReplaceRecordTest, TheDestinationsOldRecordsGoAndTheCarriedOneComesLast) {
  const std::string current =
      "dest.txt old \x04"
      "data\r\nb.txt b\r\nDEST.TXT old too\r\n";
  EXPECT_EQ(ReplaceRecord(current, Key("dest.txt"), "dest.txt", "carried", Encoding::kCp437),
            "b.txt b\r\ndest.txt carried\r\n");
  // A file that came without a description takes the replaced file's away.
  EXPECT_EQ(ReplaceRecord(current, Key("dest.txt"), "dest.txt", std::nullopt, Encoding::kCp437),
            "b.txt b\r\n");
  // With nothing to remove and nothing to add, nullopt says the file needs no change.
  EXPECT_EQ(ReplaceRecord("b.txt b\n", Key("x.txt"), "x.txt", std::nullopt, Encoding::kCp437),
            std::nullopt);
  EXPECT_EQ(ReplaceRecord("b.txt b\n", Key("x.txt"), "x.txt", "new", Encoding::kCp437),
            "b.txt b\nx.txt new\n");
}

// The lookup ignores case, so "a.txt" finds "A.TXT". FindWhole keeps the bytes from the Ctrl-D on,
// while Find stops before them and keeps the trailing blank.
TEST(FindWholeTest, AnotherProgramsDataComesWithTheText) {
  const std::string current = "A.TXT text \x04\xC2more\r\nb.txt x\r\n";
  DescIndex index(current, Encoding::kCp437);
  EXPECT_EQ(index.FindWhole(Key("a.txt")), "text \x04\xC2more");
  EXPECT_EQ(index.Find(Key("a.txt")), "text ");
  EXPECT_EQ(index.FindWhole(Key("c.txt")), std::nullopt);
}

// Each orphan is written as its name bytes, "=" and its description, so a whole result compares as
// a list of strings.
std::vector<std::string> OrphanNames(const std::string& current, Encoding fileEncoding,
                                     const std::vector<std::string>& hostNames,
                                     Encoding hostEncoding = Encoding::kUtf8) {
  std::vector<std::string> names;
  for (const Orphan& orphan : FindOrphans(current, fileEncoding, hostNames, hostEncoding)) {
    names.push_back(orphan.NameBytes + "=" + orphan.Desc);
  }
  return names;
}

// Names are compared without case, accented letters included, and quoted names are reported
// without their quotes. Two records of one gone name are reported separately, the second with its
// Ctrl-D data as its description. The lines with no name, an empty quoted name or ".", and the
// "\xFF.txt" line, are not reported.
TEST(FindOrphansTest, OnlyNamesAbsentWhateverTheirCase) {
  const std::string current =
      "gone.txt renamed away\r\n"
      "README.TXT a twin's\r\n"
      "readme.txt the other twin's\r\n"
      "\"Meeting notes 2026.txt\" quoted, present\r\n"
      "\"Old notes.txt\" quoted, gone\r\n"
      "ÉTÉ.TXT folded\r\n"
      " no name\r\n"
      "\"\" empty name\r\n"
      ". the directory\r\n"
      "\xFF.txt no text\r\n"
      "GONE.TXT \x04"
      "data\r\n";
  const std::vector<std::string> present = {"readme.txt", "README.TXT", "meeting NOTES 2026.txt",
                                            "été.txt"};
  EXPECT_EQ(OrphanNames(current, Encoding::kUtf8, present),
            (std::vector<std::string>{"gone.txt=renamed away", "Old notes.txt=quoted, gone",
                                      "GONE.TXT=\x04"
                                      "data"}));
  // The same file in code page 437, the names on the host in UTF-8.
  const std::string cp437 = "\x90T\x90.TXT folded\r\ngone.txt x\r\n";
  // The code page 437 name is matched against the UTF-8 host name "été.txt", so only gone.txt is
  // left.
  EXPECT_EQ(OrphanNames(cp437, Encoding::kCp437, present),
            (std::vector<std::string>{"gone.txt=x"}));
  // A name that is no UTF-8 is present when the directory spells it so.
  EXPECT_EQ(OrphanNames("\xFF.txt x\n", Encoding::kUtf8, {"\xFF.txt"}), std::vector<std::string>{});
}

// The keys of the orphans, passed to RemoveDescriptions, drop both spellings of the gone name and
// keep the present one.
TEST(FindOrphansTest, PruningTakesEveryRecordOfTheGoneNameAndNoOther) {
  const std::string current = "gone.txt a\r\nkeep.txt b\r\nGone.TXT c\r\n";
  std::vector<DescKey> keys;
  for (const Orphan& orphan :
       FindOrphans(current, Encoding::kUtf8, {"keep.txt"}, Encoding::kUtf8)) {
    keys.push_back(orphan.Key);
  }
  EXPECT_EQ(RemoveDescriptions(current, keys, Encoding::kUtf8), "keep.txt b\r\n");
}

}  // namespace
}  // namespace notix
