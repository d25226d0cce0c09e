// The command line over real directories: C: is a temporary directory that
// holds WORK and DOCS, D: another that holds TMP; the run starts in C:\WORK.

#include "driver/command_line.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "dos/dos_posix.h"
#include "ending/run_ending.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

class CommandLineTest : public testing::Test {
 protected:
  // Each test gets a fresh tree where C: holds WORK and DOCS and D: holds TMP; an empty Error
  // means the setup succeeded and the run starts in C:\WORK.
  CommandLineTest() {
    tree.Dir("c/WORK");
    tree.Dir("c/DOCS");
    tree.Dir("d/TMP");
    std::string drives = "C=" + tree.Path("c") + ";D=" + tree.Path("d");
    PosixDosSetup setup = SetUpPosixDos(drives.c_str(), "001", tree.Path("c/WORK"));
    EXPECT_EQ(setup.Error, "");
    dos = std::move(setup.Dos);
  }

  // The command line read from `tail` (a DOS command tail or the command
  // line's arguments), or the termination code it ended with.
  template <typename Tail>
  std::variant<CommandLine, int> Read(const Tail& tail) {
    // ReadCommandLine ends a run by throwing RunEnding, as for the usage screen, so catching it
    // here turns that end into its code and lets a case check either outcome.
    try {
      return ReadCommandLine(*dos, tail, settings);
    } catch (const RunEnding& ending) {
      return ending.Number();
    }
  }

  TempTree tree;
  std::unique_ptr<PosixDos> dos;
  DateTimeSettings settings;
};

TEST_F(CommandLineTest, IncludeListsAndDirectories) {
  // Patterns and directories come back lower-cased. Blanks on both sides of ';' or '+' join the
  // words, a switch after a separator stays in the pattern list, and a name that is no directory
  // is taken as a pattern.
  const struct {
    const char* tail;
    const char* listDir;
    const char* patternList;
  } cases[] = {
      {"", "c:\\work\\", "*.*"},
      {"*.PAS", "c:\\work\\", "*.pas"},
      {"*.pas;*.inc", "c:\\work\\", "*.pas;*.inc"},
      {"*.pas ;*.inc", "c:\\work\\", "*.pas;*.inc"},
      {"*.pas ; *.inc", "c:\\work\\", "*.pas;*.inc"},
      {"*.pas + *.inc", "c:\\work\\", "*.pas+*.inc"},
      {";*.pas", "c:\\work\\", ";*.pas"},
      {"+", "c:\\work\\", "+"},
      {"*.pas ; /24", "c:\\work\\", "*.pas;/24"},
      {"..\\DOCS", "c:\\docs\\", "*.*"},
      {"../docs", "c:\\docs\\", "*.*"},
      {"D:\\TMP", "d:\\tmp\\", "*.*"},
      {".", "c:\\work\\", "*.*"},
      {"..", "c:\\", "*.*"},
      {"..\\..\\..", "c:\\", "*.*"},
      {"D:", "d:\\", "*.*"},
      {"C:\\", "c:\\", "*.*"},
      {"\\docs\\*.TXT", "c:\\docs\\", "*.txt"},
      {"*.pas ;D:\\TMP\\*.txt", "c:\\work\\*.pas;d:\\tmp\\", "*.txt"},
      {"nosuchdir", "c:\\work\\", "nosuchdir"},
      {"\t*.pas\t", "c:\\work\\", "*.pas"},
      {"q:*.txt", "q:\\", "*.txt"},  // an unmapped drive is left to the scan
      {"1:*.txt", "1:\\", "*.txt"},
      {"@:*.txt", "@:\\", "*.txt"},  // no letter, no current directory: not the current drive's
  };
  // Only the last include is split into directory and pattern. In "*.pas ;D:\TMP\*.txt" the
  // earlier entry, made full against C:\WORK, stays in ListDir, which is why FullSpec equals
  // ListDir plus PatternList in every case.
  for (const auto& c : cases) {
    auto result = Read(c.tail);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(result)) << c.tail;
    const CommandLine& line = std::get<CommandLine>(result);
    EXPECT_EQ(line.ListDir, c.listDir) << c.tail;
    EXPECT_EQ(line.PatternList, c.patternList) << c.tail;
    EXPECT_EQ(line.FullSpec, std::string(c.listDir) + c.patternList) << c.tail;
    EXPECT_EQ(line.ScanPath, std::string(c.listDir) + "*.*") << c.tail;
    EXPECT_EQ(line.DescFilePath, std::string(c.listDir) + "DESCRIPT.ION") << c.tail;
    // Reading the command line leaves the drives as it found them.
    EXPECT_EQ(dos->CurrentDrive(), 3) << c.tail;
    EXPECT_EQ(dos->CurrentDirectory(0), "C:\\WORK") << c.tail;
    EXPECT_EQ(dos->CurrentDirectory(4), "D:\\") << c.tail;
  }
}

TEST_F(CommandLineTest, HelpAndMalformedCommandLinesShowTheUsage) {
  // A second word, a blank only after a separator, or a separator with nothing after it gives the
  // usage code, as does /? or -? anywhere in the tail.
  for (const char* tail :
       {"/?", "-?", "*.pas /?", "*.pas *.inc", "*.pas; *.inc", "*.pas ;", "; *.pas", "*.pas +"}) {
    auto result = Read(tail);
    ASSERT_TRUE(std::holds_alternative<int>(result)) << tail;
    EXPECT_EQ(std::get<int>(result), static_cast<int>(EndCode::kUsage)) << tail;
  }
}

TEST_F(CommandLineTest, ClockSwitchesLaterOneWins) {
  // A switch need only start with /24 or /12, written with '/' or '-', and the last one wins.
  // Switches after a pattern still count, but one following ';' belongs to the pattern list and
  // changes nothing.
  const struct {
    const char* tail;
    uint8_t choice;
    const char* timeMask;
  } cases[] = {
      {"", kTimeByCountry, "hh:mmt"},  // country 1 has a 12-hour clock
      {"/24", kTime24Hour, "hh:mm"},           {"/24 /12", kTime12Hour, "hh:mmt"},
      {"/12 *.txt -24", kTime24Hour, "hh:mm"}, {"/240", kTime24Hour, "hh:mm"},
      {"/2 /x / -", kTimeByCountry, "hh:mmt"}, {"*.pas ; /24", kTimeByCountry, "hh:mmt"},
  };
  for (const auto& c : cases) {
    // Read writes into the shared settings member, so it is reset before each case.
    settings = DateTimeSettings{};
    ASSERT_TRUE(std::holds_alternative<CommandLine>(Read(c.tail))) << c.tail;
    EXPECT_EQ(settings.TimeChoice, c.choice) << c.tail;
    EXPECT_EQ(settings.TimeMask, c.timeMask) << c.tail;
  }
}

TEST_F(CommandLineTest, PathsAreNeverCut) {
  // The file named D sits where a shortened description path would end, so reading "x" shows that
  // neither the directory nor the 100-character pattern was cut.
  tree.Dir("c/WORK/a-directory-name-long-enough/and-another-one-below-it/x");
  tree.File("c/WORK/a-directory-name-long-enough/and-another-one-below-it/x/DESCRIPT.ION", "x");
  tree.File("c/WORK/a-directory-name-long-enough/and-another-one-below-it/x/D", "not this");
  const std::string dir = "c:\\work\\a-directory-name-long-enough\\and-another-one-below-it\\x\\";
  const std::string pattern = std::string(100, 'p');
  CommandLine line = std::get<CommandLine>(
      Read("a-directory-name-long-enough/and-another-one-below-it/x/" + pattern));
  EXPECT_EQ(line.ListDir, dir);
  EXPECT_EQ(line.FullSpec, dir + pattern);
  EXPECT_EQ(line.DescFilePath, dir + "DESCRIPT.ION");
  FileImage image;
  ASSERT_TRUE(dos->ReadWholeFile(dos->LocateFile(line.DescFilePath), image).Done());
  EXPECT_EQ(image.Bytes, "x");
}

TEST_F(CommandLineTest, TheDirectoryStartedInIsTheOneHeldBesideASiblingOfAnotherCase) {
  tree.Dir("c/Case/Work");
  tree.Dir("c/Case/work");
  tree.File("c/Case/Work/DESCRIPT.ION", "upper");
  tree.File("c/Case/work/DESCRIPT.ION", "lower");
  // Starting in either sibling shows the same lower-cased list directory, yet the description file
  // read is the one in the directory the run started in.
  for (const char* start : {"Work", "work"}) {
    const std::string drives = "C=" + tree.Path("c");
    PosixDosSetup setup =
        SetUpPosixDos(drives.c_str(), "001", tree.Path(std::string("c/Case/") + start));
    ASSERT_EQ(setup.Error, "");
    CommandLine line = ReadCommandLine(*setup.Dos, "", settings);
    EXPECT_EQ(line.ListDir, "c:\\case\\work\\");
    FileImage image;
    ASSERT_TRUE(setup.Dos->ReadWholeFile(setup.Dos->LocateFile(line.DescFilePath), image).Done());
    EXPECT_EQ(image.Bytes, start[0] == 'W' ? "upper" : "lower") << start;
  }
}

TEST_F(CommandLineTest, HostPathsStayWholeAndEverythingElseIsSplitAtBlanks) {
  using Args = std::vector<std::string>;
  // A host path is turned into its drive's form and kept as one argument even with a blank, while
  // other arguments are split at blanks. Two words in one argument, or two directories, give the
  // usage screen.
  tree.Dir("c/My Documents");
  const struct {
    Args args;
    Args commandArgs;      // the command line's
    const char* fullSpec;  // nullptr: the usage screen
  } cases[] = {
      {{tree.Path("c/DOCS") + "/*.txt", "/24"}, {"c:/DOCS/*.txt", "/24"}, "c:\\docs\\*.txt"},
      {{tree.Path("c/My Documents")}, {"c:/My Documents"}, "c:\\my documents\\*.*"},
      {{tree.Path("c/My Documents") + "/*.txt", "; *.doc"},
       {"c:/My Documents/*.txt", ";", "*.doc"},
       "c:\\my documents\\*.txt;*.doc"},
      {{"*.txt *.doc"}, {"*.txt", "*.doc"}, nullptr},
      {{"/24 *.txt", "-x"}, {"/24", "*.txt", "-x"}, "c:\\work\\*.txt"},
      {{tree.Path("c/DOCS"), tree.Path("c/WORK")}, {"c:/DOCS", "c:/WORK"}, nullptr},
  };
  for (const auto& c : cases) {
    CommandArguments arguments = ReadProgramArguments(*dos, c.args);
    EXPECT_EQ(arguments.Arguments, c.commandArgs) << c.args[0];
    // All these host paths lie on C:, so none is reported as being on no drive.
    EXPECT_EQ(arguments.PathOnNoDrive, std::nullopt) << c.args[0];
    auto read = Read(arguments);
    if (c.fullSpec == nullptr) {
      ASSERT_TRUE(std::holds_alternative<int>(read)) << c.args[0];
      EXPECT_EQ(std::get<int>(read), static_cast<int>(EndCode::kUsage)) << c.args[0];
    } else {
      ASSERT_TRUE(std::holds_alternative<CommandLine>(read)) << c.args[0];
      EXPECT_EQ(std::get<CommandLine>(read).FullSpec, c.fullSpec) << c.args[0];
    }
  }
}

// The directory each include list holds, told by the description file read
// through the line.
TEST_F(CommandLineTest, NamesHoldingBackslashesAndDotsAreNeverReadAsDosPaths) {
  // The start directory's own name holds backslashes and dots, making it one directory inside
  // WORK. Each description file holds its directory's tree path, which tells which one was read.
  const std::string start = "c/WORK/w\\..\\..\\DOCS";  // a directory three levels down
  for (const std::string& dir : {start, std::string("c/WORK"), std::string("c/DOCS"),
                                 std::string("c/a\\b"), std::string("c/a/b")}) {
    tree.Dir(dir);
    tree.File(dir + "/DESCRIPT.ION", dir);
  }
  const std::string drives = "C=" + tree.Path("c");
  PosixDosSetup setup = SetUpPosixDos(drives.c_str(), "001", tree.Path(start));
  ASSERT_EQ(setup.Error, "");
  // A DOS path splits at backslashes and finds a, then b, while a host path keeps "a\b" as one
  // name. Both show as c:\a\b\, and only the file read tells them apart; ".." climbs one level,
  // from the start directory to WORK.
  const struct {
    std::vector<std::string> args;
    std::string listDir;
    std::string held;  // the directory whose description file the line reads
  } cases[] = {
      {{"*.txt"}, "c:\\work\\w\\..\\..\\docs\\", start},
      {{".."}, "c:\\work\\", "c/WORK"},
      {{"..\\..\\DOCS\\*.txt"}, "c:\\docs\\", "c/DOCS"},
      {{"c:\\A\\B"}, "c:\\a\\b\\", "c/a/b"},            // a DOS path: a, then b in it
      {{tree.Path("c/a\\b")}, "c:\\a\\b\\", "c/a\\b"},  // a host path: one name
      {{tree.Path("c/a/b") + "/*.txt"}, "c:\\a\\b\\", "c/a/b"},
  };
  for (const auto& c : cases) {
    const CommandLine line =
        ReadCommandLine(*setup.Dos, ReadProgramArguments(*setup.Dos, c.args), settings);
    EXPECT_EQ(line.ListDir, c.listDir) << c.args[0];
    FileImage image;
    ASSERT_TRUE(setup.Dos->ReadWholeFile(setup.Dos->LocateFile(line.DescFilePath), image).Done())
        << c.args[0];
    EXPECT_EQ(image.Bytes, c.held) << c.args[0];
  }
}

TEST_F(CommandLineTest, AHostPathOnNoDriveIsNamed) {
  // /etc/default lies on neither drive and is the path reported; "*.txt" is no host path.
  CommandArguments arguments =
      ReadProgramArguments(*dos, {"*.txt", "/etc/default", tree.Path("nowhere")});
  EXPECT_EQ(arguments.PathOnNoDrive, "/etc/default");
}

TEST(SplitCommandTailTest, RunsAboveTheBlankWithoutQuoting) {
  using Args = std::vector<std::string>;
  // Every byte at or below the blank separates, \x01 included; quotes are ordinary bytes, and
  // bytes above 0x7F stay inside their word.
  EXPECT_EQ(SplitCommandTail("  *.txt *.doc\t/12\x01x"), (Args{"*.txt", "*.doc", "/12", "x"}));
  EXPECT_EQ(SplitCommandTail("'a b'"), (Args{"'a", "b'"}));
  EXPECT_EQ(SplitCommandTail("\xE9t\xE9"), (Args{"\xE9t\xE9"}));
}

}  // namespace
}  // namespace notix
