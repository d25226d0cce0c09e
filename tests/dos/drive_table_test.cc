/*
 * Tests DriveTable, which maps DOS drive letters onto host directories from a "letter=path;..."
 * list and keeps a current directory per drive as path components. MapDrives and StartIn report
 * problems as an optional message, with nullopt meaning success. StartIn comes after MapDrives,
 * because it picks the drive from the mapped roots. Resolve turns DOS text into a host path one
 * component at a time, matching names case-insensitively and through the chosen name encoding,
 * while DriveFormOf goes the other way for host paths. SplitLastComponent is tested on its own.
 */
#include "dos/drive_table.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace notix {
namespace {

// Drive numbers count A: as 1.
constexpr int kC = 3;
constexpr int kD = 4;
constexpr int kE = 5;

TEST(DriveTableTest, DefaultMapsOnlyCToTheHostRoot) {
  DriveTable table;
  EXPECT_EQ(table.CurrentDrive(), kC);
  EXPECT_TRUE(table.IsMapped(kC));
  EXPECT_EQ(table.Root(kC), "/");
  EXPECT_FALSE(table.IsMapped(kD));
  // With nothing mapped, C: is current and rooted at /; 27 lies past Z: and fails just like the
  // unmapped D:.
  EXPECT_FALSE(table.SelectDrive(kD));
  EXPECT_FALSE(table.SelectDrive(27));
}

TEST(DriveTableTest, MapsDrivesToCanonicalDirectories) {
  TempTree tree;
  tree.Dir("floppy");
  DriveTable table;
  // A lower-case letter, a trailing slash, a "/./" step and a trailing ";" are all accepted, and
  // each root is stored in canonical form.
  EXPECT_EQ(table.MapDrives("c=" + tree.Root() + "/;D=" + tree.Root() + "/./floppy;"),
            std::nullopt);
  EXPECT_EQ(table.Root(kC), tree.Root());
  EXPECT_EQ(table.Root(kD), tree.Path("floppy"));
}

TEST(DriveTableTest, RefusesMalformedEntriesAndNamesThem) {
  TempTree tree;
  tree.File("file");
  // In order: no "=", no path, two letters, a digit, a relative path, ":" in place of "=", a
  // missing directory, and a regular file.
  const std::string cases[] = {
      "C",
      "C=",
      "CC=/tmp",
      "1=/tmp",
      "C=tmp",
      "C:/tmp",
      "C=" + tree.Path("missing"),
      "C=" + tree.Path("file"),
  };
  for (const std::string& entry : cases) {
    DriveTable table;
    // The valid "D=/" comes first, so the message must quote the bad entry itself, in double
    // quotes and on a single line.
    const std::optional<std::string> error = table.MapDrives("D=/;" + entry);
    ASSERT_TRUE(error.has_value()) << entry;
    EXPECT_NE(error->find("\"" + entry + "\""), std::string::npos) << *error;
    EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
  }
}

TEST(DriveTableTest, StartsOnTheDriveWithTheLongestRootComponentWise) {
  TempTree tree;
  tree.Dir("sub/Deep/er");
  tree.Dir("subx/y");
  DriveTable table;
  ASSERT_EQ(table.MapDrives("D=" + tree.Root() + ";E=" + tree.Path("sub")), std::nullopt);

  // E: at tree/sub has more components than D: at the tree root, so a directory under sub starts
  // on E:, with Deep and er as its current components; every other drive is left at its root.
  ASSERT_EQ(table.StartIn(tree.Path("sub/Deep/er")), std::nullopt);
  EXPECT_EQ(table.CurrentDrive(), kE);
  EXPECT_EQ(table.CurrentComponents(kE), (std::vector<std::string>{"Deep", "er"}));
  EXPECT_TRUE(table.CurrentComponents(kD).empty());
  EXPECT_TRUE(table.CurrentComponents(kC).empty());

  // "sub" is no prefix of "subx": that lies on D:.
  ASSERT_EQ(table.StartIn(tree.Path("subx/y")), std::nullopt);
  EXPECT_EQ(table.CurrentDrive(), kD);
  EXPECT_EQ(table.CurrentComponents(kD), (std::vector<std::string>{"subx", "y"}));
  EXPECT_TRUE(table.CurrentComponents(kE).empty());
}

TEST(DriveTableTest, WorkingDirectoryOnNoDriveIsRefused) {
  TempTree tree;
  DriveTable table;
  ASSERT_EQ(table.MapDrives("C=" + tree.Root()), std::nullopt);
  const std::optional<std::string> error = table.StartIn("/usr");
  ASSERT_TRUE(error.has_value());
  // The refusal message names the directory that lies on no drive.
  EXPECT_NE(error->find("/usr"), std::string::npos);
}

class ResolveTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_.Dir("Work/Sub");
    tree_.Dir("Other");
    tree_.File("Work/a.txt");
    tree_.File("Work/README");
    tree_.File("Work/Readme");
    tree_.File("Work/readMe.Txt");
    ASSERT_EQ(table_.MapDrives("D=" + tree_.Root()), std::nullopt);
    ASSERT_EQ(table_.StartIn(tree_.Path("Work")), std::nullopt);
  }

  // The host path of `dosPath` relative to the tree, or "?" + the DOS error.
  std::string Resolved(const std::string& dosPath) {
    ResolvedPath out;
    if (const DosError error = table_.Resolve(dosPath, out); error != DosError::kNone) {
      return "?" + std::to_string(static_cast<int>(error));
    }
    // The tree root maps to an empty string, so it can be compared like the other cases.
    if (out.HostPath == tree_.Root()) return "";
    // Every resolved path must lie under the tree root.
    EXPECT_EQ(out.HostPath.rfind(tree_.Root() + "/", 0), 0u) << out.HostPath;
    return out.HostPath.substr(tree_.Root().size() + 1);
  }

  TempTree tree_;
  DriveTable table_;
};

TEST_F(ResolveTest, ResolvesComponentByComponent) {
  // Readme exists as spelled and wins outright. readme has the twins README and Readme, and README
  // is picked because 'E' (0x45) sorts before 'e' (0x65). An unmapped letter or a digit as the
  // drive gives 15, the kInvalidDrive code as the helper shows it.
  const struct {
    const char* dosPath;
    const char* hostPath;
  } cases[] = {
      {"d:\\work\\a.txt", "Work/a.txt"},
      {"D:/WORK/A.TXT", "Work/a.txt"},      // "/" like "\", any case
      {"a.txt", "Work/a.txt"},              // relative to D:'s current directory
      {"sub\\..\\.\\A.TXT", "Work/a.txt"},  // "." stays, ".." goes up
      {"..\\other", "Other"},
      {"d:\\..\\..\\work", "Work"},  // never above the root
      {"d:", "Work"},                // a drive alone is its current directory
      {"d:sub", "Work/Sub"},
      {"d:\\", ""},
      {"\\", ""},
      {"d:\\work\\Readme", "Work/Readme"},  // the exact spelling first
      {"d:\\work\\readme", "Work/README"},  // else the smallest twin
      {"d:\\work\\README.TXT", "Work/readMe.Txt"},
      {"d:\\work\\NewFile.TXT", "Work/NewFile.TXT"},  // nothing matches: kept as given
      {"d:\\NewDir\\x.txt", "NewDir/x.txt"},
      {"q:\\x", "?15"},
      {"1:\\x", "?15"},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolved(c.dosPath), c.hostPath) << c.dosPath;
}

TEST_F(ResolveTest, DriveFormKeepsTheRestAsGiven) {
  // E: at Work sits beside D:, so Work and everything below it take E:, the deeper root. Workshop
  // only shares a prefix with Work and stays on D:, and /tmp falls to C:, which is still the
  // default root.
  ASSERT_EQ(table_.MapDrives("E=" + tree_.Path("Work")), std::nullopt);
  EXPECT_EQ(table_.DriveFormOf("/tmp/*.txt"), "c:/tmp/*.txt");
  EXPECT_EQ(table_.DriveFormOf(tree_.Path("Other/*.*")), "d:/Other/*.*");
  EXPECT_EQ(table_.DriveFormOf(tree_.Path("Work")), "e:/");
  EXPECT_EQ(table_.DriveFormOf(tree_.Path("Work/Sub")), "e:/Sub");
  EXPECT_EQ(table_.DriveFormOf(tree_.Path("Workshop")), "d:/Workshop");
}

// C: and D: are two parts of the tree; the rest of the host lies on no drive.
TEST(DriveFormTest, DotsCountByNameAndLinksLeadOntoTheDrives) {
  TempTree tree;
  tree.Dir("c/Work");
  tree.Dir("d");
  tree.Dir("outside");
  // to-work leads from outside onto C:, and to-outside leads from C: out again.
  ASSERT_EQ(symlink(tree.Path("c/Work").c_str(), tree.Path("outside/to-work").c_str()), 0);
  ASSERT_EQ(symlink(tree.Path("outside").c_str(), tree.Path("c/Work/to-outside").c_str()), 0);
  DriveTable table;
  // With C: remapped to tree/c, the host root / lies on no drive.
  ASSERT_EQ(table.MapDrives("C=" + tree.Path("c") + ";D=" + tree.Path("d")), std::nullopt);
  // ".." cancels the name before it, so c/../outside leaves the drives even though the text starts
  // on C:. Only the first ";"-separated item is converted; the rest is kept as written.
  const struct {
    std::string path;
    std::optional<std::string> driveForm;
  } cases[] = {
      {tree.Path("c/Work/*.txt;*.doc"), "c:/Work/*.txt;*.doc"},
      {tree.Path("c/Work/"), "c:/Work/"},
      {tree.Path("c/./Work//Sub/../*.txt"), "c:/Work/*.txt"},
      {tree.Path("c/../d/x"), "d:/x"},
      {tree.Path("c/../outside"), std::nullopt},  // ".." leaves the drive
      {tree.Path("c/Work/../../../.."), std::nullopt},
      {tree.Path("c/Work/*.txt;../../x"), "c:/Work/*.txt;../../x"},  // later items stay
      {tree.Path("outside/to-work/*.txt"), "c:/Work/*.txt"},         // a link onto C:
      {tree.Path("outside/to-work/New/x"), "c:/Work/New/x"},         // then what is not there
      {tree.Path("c/Work/to-outside"), "c:/Work/to-outside"},        // a link below a root stays
      {tree.Path("outside"), std::nullopt},
      {tree.Path("nowhere/at/all"), std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(table.DriveFormOf(c.path), c.driveForm) << c.path;
}

// In a UTF-8 locale DOS text (code page 437, lower-cased by the program)
// finds the host's UTF-8 spelling, byte for byte.
TEST(ResolveUtf8Test, DosTextFindsTheUtf8Spelling) {
  TempTree tree;
  tree.Dir(
      "Donn\xC3\xA9"
      "es");  // Données
  tree.File(
      "Donn\xC3\xA9"
      "es/caf\xC3\xA9.txt");  // café.txt
  tree.File(
      "Donn\xC3\xA9"
      "es/CAF\xC3\x89.DOC");             // CAFÉ.DOC
  tree.Dir("\xE6\x97\xA5\xE6\x9C\xAC");  // 日本: no DOS name stands for it
  DriveTable table;
  ASSERT_EQ(table.MapDrives("D=" + tree.Root()), std::nullopt);
  // Starting at the root makes relative spellings resolve from D:\.
  ASSERT_EQ(table.StartIn(tree.Root()), std::nullopt);
  const auto resolved = [&](const std::string& dosPath) {
    ResolvedPath out;
    EXPECT_EQ(table.Resolve(dosPath, out), DosError::kNone) << dosPath;
    return out.HostPath.substr(tree.Root().size() + 1);
  };
  const std::string cafe =
      "Donn\xC3\xA9"
      "es/caf\xC3\xA9.txt";
  // The cases are code page 437 DOS text, except the fifth, which gives the host's UTF-8 bytes
  // directly, and the last, whose name has no DOS form.
  const struct {
    std::string dosPath;
    std::string hostPath;
  } cases[] = {
      {"d:\\donn\x82"
       "es\\caf\x82.txt",
       cafe},
      {"d:\\DONN\x90"
       "ES\\CAF\x90.TXT",
       cafe},  // any case, the accented capitals too
      {"d:\\donn\x82"
       "es\\caf\x82.doc",
       "Donn\xC3\xA9"
       "es/CAF\xC3\x89.DOC"},
      {"d:\\donn\x82"
       "es\\new\x82.txt",
       "Donn\xC3\xA9"
       "es/new\xC3\xA9.txt"},  // new: UTF-8
      {"d:\\Donn\xC3\xA9"
       "es\\caf\xC3\xA9.txt",
       cafe},  // the host's bytes as they stand
      {"d:\\\xE6\x97\xA5\xE6\x9C\xAC\\x", "\xE6\x97\xA5\xE6\x9C\xAC/x"},
  };
  // The encoding is switched after the table is built, so each Resolve call uses whatever encoding
  // is set at that time.
  table.SetNameEncoding(NameEncoding::kUtf8);
  for (const auto& c : cases) {
    EXPECT_EQ(resolved(c.dosPath), c.hostPath) << testing::PrintToString(c.dosPath);
  }
  // Taken as bytes, code page 437 text names no UTF-8 entry.
  table.SetNameEncoding(NameEncoding::kBytes);
  // Read as bytes, the DOS text is kept verbatim and names a new entry, while the host's own bytes
  // still find cafe.
  EXPECT_EQ(resolved(cases[0].dosPath),
            "donn\x82"
            "es/caf\x82.txt");
  EXPECT_EQ(resolved(cases[4].dosPath), cafe);
}

TEST(SplitLastComponentTest, CutsAfterTheLastSeparatorOrTheDrive) {
  // The directory part keeps its trailing separator or the drive's colon, so joining it with the
  // last part gives back the whole path; "c:\" has an empty last part.
  const struct {
    const char* path;
    const char* directory;
    const char* last;
  } cases[] = {
      {"c:\\work\\*.*", "c:\\work\\", "*.*"},
      {"c:/work/x", "c:/work/", "x"},
      {"c:*.*", "c:", "*.*"},
      {"*.*", "", "*.*"},
      {"c:\\", "c:\\", ""},
      {"a\\b/c", "a\\b/", "c"},
  };
  for (const auto& c : cases) {
    const SplitDosPath split = SplitLastComponent(c.path);
    EXPECT_EQ(split.Directory, c.directory) << c.path;
    EXPECT_EQ(split.LastComponent, c.last) << c.path;
  }
}

}  // namespace
}  // namespace notix
