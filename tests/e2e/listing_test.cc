// The whole program without a terminal, on real directories: the listing,
// the messages, the usage text and the exit codes.

#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "support/example_entries.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

const std::string kUsage =
    "NOTIX Version 1.08\n"
    "USAGE: NOTIX [/12 | /24] [d:][path][filespec] [; filespec] [;..]\n"
    "\n"
    "The NOTIX command line permits \"include list\" format like SELECT\n"
    "and DIR. You can specify multiple args to be displayed in a single\n"
    "listing. Note that only the first argument can have a path;\n"
    "subsequent arguments are presumed to be in the same directory.\n"
    "\n"
    "NOTIX time and date formats are consistent with the Country=xxx\n"
    "entry in your config.sys file.  You can override the time format\n"
    "from the command line.  The syntax is:\n"
    "     /24  Use 24 hour time\n"
    "     /12  Use 12 hour time (e.g., 10:35p)\n"
    "\n";

class E2eListingTest : public testing::Test {
 protected:
  E2eListingTest() { tree.Dir("WORK"); }

  ProgramResult Run(const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {}) {
    env.emplace("NOTIX_DRIVES", "C=" + tree.Root());
    return RunProgram(NOTIX_BINARY, args, tree.Path("WORK"), env);
  }

  TempTree tree;
};

TEST_F(E2eListingTest, TheFourExampleLinesInTheCLocale) {
  MakeExampleEntries(tree, "WORK");
  tree.Touch("WORK", 1994, 1, 5, 9, 30);
  tree.Touch("", 1994, 1, 5, 9, 30);
  ProgramResult result = Run({"/12"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out,
            ".           <DIR>      01/05/94 09:30\n"
            "..          <DIR>      01/05/94 09:30\n"
            "DOCS        <DIR>      01/05/94 09:30\n"
            "letter.doc        512  03/07/94 12:10\n"
            "readme.txt        123  12/31/93 02:05p\n"
            "setup.exe           0  01/01/80 12:00p\n");
  EXPECT_EQ(result.Err, "");
}

TEST_F(E2eListingTest, IncludeListsAndPatterns) {
  for (const char* name : {"a.txt", "b.doc", "c.exe", "NOTED.TXT", "EDITED.TXT"}) {
    tree.File(std::string("WORK/") + name, "");
  }
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> names;
  } cases[] = {
      {{"*.txt;*.doc"}, {"a.txt", "b.doc", "edited.txt", "noted.txt"}},
      {{"*.txt+*.doc"}, {"a.txt", "b.doc", "edited.txt", "noted.txt"}},
      {{"*.txt", ";", "*.doc"}, {"a.txt", "b.doc", "edited.txt", "noted.txt"}},
      {{"*.*", ";*.txt"}, {".", "..", "a.txt", "b.doc", "c.exe", "edited.txt", "noted.txt"}},
      {{"*ED.TXT"}, {"noted.txt"}},
      {{tree.Path("WORK") + "/*.exe"}, {"c.exe"}},
  };
  for (const auto& c : cases) {
    ProgramResult result = Run(c.args);
    EXPECT_EQ(result.ExitCode, 0) << c.args[0];
    std::string expected;
    for (const std::string& name : c.names) expected += name + "\n";
    std::string names;
    for (std::size_t pos = 0; pos < result.Out.size();) {
      std::size_t end = result.Out.find('\n', pos);
      names += result.Out.substr(pos, result.Out.find(' ', pos) - pos) + "\n";
      pos = end + 1;
    }
    EXPECT_EQ(names, expected) << c.args[0];
  }
}

TEST_F(E2eListingTest, DescriptionsAreListedAndNothingIsWritten) {
  tree.File("WORK/a.txt", "");
  tree.File("WORK/DESCRIPT.ION", "a.txt The first file\n");
  ProgramResult result = Run({"*.txt"});
  EXPECT_EQ(result.ExitCode, 0);
  ASSERT_GE(result.Out.size(), 40u);
  EXPECT_EQ(result.Out.substr(39), "The first file\n");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt The first file\n");
  // Its attributes are not touched either: nothing was stored on it.
  char value[16];
  EXPECT_LT(getxattr(tree.Path("WORK/DESCRIPT.ION").c_str(), "user.DOSATTRIB", value, sizeof value),
            0);
}

// Every character of a description is listed in a UTF-8 locale: from a
// UTF-8 file, and from a code page 866 file named by NOTIX_CODEPAGE. A
// description that is not valid in its encoding lists stand-ins; a control
// character lists as the glyph the PC draws for it.
TEST_F(E2eListingTest, DescriptionsInAnyScriptAreListedWhole) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.File(std::string("WORK/") + name, "");
  const std::map<std::string, std::string> utf8Locale = {{"LC_ALL", "C.UTF-8"}};
  const auto descriptions = [](const std::string& out) {
    std::vector<std::string> descs;
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end - at);
      descs.push_back(line.size() > 39 ? line.substr(39) : "");
      at = end + 1;
    }
    return descs;
  };

  tree.File("WORK/DESCRIPT.ION",
            "a.txt \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC\r\nb.txt tab\x01\x7F\xC2\x85\r\n");
  ProgramResult utf8 = Run({"*.txt"}, utf8Locale);
  EXPECT_EQ(utf8.ExitCode, 0);
  EXPECT_EQ(descriptions(utf8.Out), (std::vector<std::string>{"日本 €", "tab☺⌂\uFFFD", ""}));

  // "Отчёт за май" in code page 866; c.txt's line holds a byte a code page
  // would not have, and 866 has one for every byte: forced to UTF-8 it is
  // not valid.
  tree.File("WORK/DESCRIPT.ION",
            "a.txt \x8E\xE2\xE7\xF1\xE2 \xA7\xA0 \xAC\xA0\xA9\r\nc.txt caf\xE9\r\n");
  std::map<std::string, std::string> cp866 = utf8Locale;
  cp866.emplace("NOTIX_CODEPAGE", "866");
  EXPECT_EQ(descriptions(Run({"*.txt"}, cp866).Out),
            (std::vector<std::string>{"Отчёт за май", "", "cafщ"}));
  std::map<std::string, std::string> forcedUtf8 = utf8Locale;
  forcedUtf8.emplace("NOTIX_CODEPAGE", "UTF-8");
  EXPECT_EQ(descriptions(Run({"*.txt"}, forcedUtf8).Out)[2], "caf\uFFFD");
  // Outside a UTF-8 locale the listing is ASCII.
  EXPECT_EQ(descriptions(Run({"*.txt"}, {{"NOTIX_CODEPAGE", "866"}}).Out)[0], "????? ?? ???");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt \x8E\xE2\xE7\xF1\xE2 \xA7\xA0 \xAC\xA0\xA9\r\nc.txt caf\xE9\r\n");
}

// A line shows what its row shows: a description that fits as it is, a
// longer one cut at the field's last cell with ► there ('>' outside a
// UTF-8 locale), and never another program's data after a Ctrl-D.
TEST_F(E2eListingTest, ALongerDescriptionIsMarkedAndAnotherProgramsDataIsNotShown) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    tree.File(std::string("WORK/") + name, "");
  }
  const std::string k41(41, 'f');
  const std::string file = "a.txt " + k41 + "\r\nb.txt " + k41 +
                           "g\r\nc.txt one\\ntwo\x04\xC2\r\nd.txt x\r\nd.txt y\r\n";
  tree.File("WORK/DESCRIPT.ION", file);
  const std::string listing = "12/31/93 02:05p ";
  for (const auto& [locale, mark] : {std::pair{"C.UTF-8", "►"}, std::pair{"C", ">"}}) {
    ProgramResult result = Run({"*.txt"}, {{"LC_ALL", locale}, {"NOTIX_COUNTRY", "001"}});
    EXPECT_EQ(result.ExitCode, 0);
    std::vector<std::string> descs;
    for (std::size_t at = 0; at < result.Out.size();) {
      const std::size_t end = result.Out.find('\n', at);
      descs.push_back(result.Out.substr(at + 39, end - at - 39));
      at = end + 1;
    }
    EXPECT_EQ(descs,
              (std::vector<std::string>{k41, std::string(40, 'f') + mark, "one\\ntwo", "xy"}))
        << locale;
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), file);
}

TEST_F(E2eListingTest, MessagesAndExitCodes) {
  for (int i = 0; i < 1024; ++i) tree.File("WORK/f" + std::to_string(i) + ".txt", "");
  const struct {
    std::vector<std::string> args;
    std::string out;
    int exitCode;
  } cases[] = {
      {{"*.xyz"}, "NOTIX: File(s) not found - c:\\work\\*.xyz\n", 0},
      {{"nodir\\*.*"}, "NOTIX: Directory not found - c:\\work\\nodir\\*.*\n", 3},
      {{"-?"}, kUsage, 5},
      {{"/?"}, kUsage, 5},
      {{"*.pas", "*.inc"}, kUsage, 5},
      {{"*.pas", ";"}, kUsage, 5},
      {{"*.txt *.doc"}, kUsage, 5},  // one quoted argument is still split at the blank
  };
  for (const auto& c : cases) {
    ProgramResult result = Run(c.args);
    EXPECT_EQ(result.Out, c.out) << c.args[0];
    EXPECT_EQ(result.ExitCode, c.exitCode) << c.args[0];
  }
  ProgramResult all = Run({"*.txt"});
  EXPECT_EQ(std::count(all.Out.begin(), all.Out.end(), '\n'), 1024);
  tree.File("WORK/one-more.txt", "");
  ProgramResult tooMany = Run({"*.txt"});
  EXPECT_EQ(tooMany.Out,
            "NOTIX: Cannot accept more than 1024 files.\n"
            "A pattern lists fewer of them, for example: notix '*.jpg'\n");
  EXPECT_EQ(tooMany.ExitCode, 0);
  // Too many records: no pattern helps, and none is suggested.
  std::string records;
  for (int i = 0; i < 1025; ++i) records += "f" + std::to_string(i) + ".txt d\r\n";
  tree.File("WORK/DESCRIPT.ION", records);
  ProgramResult tooManyRecords = Run({"one-more.txt"});
  EXPECT_EQ(tooManyRecords.Out, "NOTIX: Cannot accept more than 1024 files.\n");
  EXPECT_EQ(tooManyRecords.ExitCode, 0);
}

TEST_F(E2eListingTest, ThousandMatchingAmongAHundredThousandOthers) {
  for (int i = 0; i < 100000; ++i) tree.File("WORK/o" + std::to_string(i) + ".dat");
  for (int i = 0; i < 1024; ++i) tree.File("WORK/m" + std::to_string(i) + ".txt");
  ProgramResult result = Run({"*.txt;x*.dat"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 1024);
  EXPECT_EQ(result.Out.substr(0, 3), "m0.");
}

// Names are decoded in a UTF-8 locale and taken as bytes in the C locale;
// every entry is listed, long names cut with a mark in the name columns,
// but the hidden ones, which standard error counts.
TEST_F(E2eListingTest, EveryNameIsListedAndHiddenEntriesCounted) {
  for (const std::string& name :
       {std::string("a.txt"), std::string("caf\xC3\xA9.txt"),
        std::string("\xE6\x97\xA5\xE6\x9C\xAC.txt"), std::string("bad\xFF.txt"),
        std::string("thirteen.char"), std::string(".hidden-and-too-long")}) {
    tree.File("WORK/" + name);
  }
  // The name columns of each line, up to the blanks that fill them.
  const auto names = [](const std::string& listing) {
    std::string out;
    for (std::size_t pos = 0; pos < listing.size(); pos = listing.find('\n', pos) + 1) {
      out += listing.substr(pos, listing.find("  ", pos) - pos) + "|";
    }
    return out;
  };
  const std::string hidden =
      "NOTIX: 1 hidden entry of c:\\work\\ not listed: names beginning with a dot, and hidden or "
      "system files\n";
  const struct {
    const char* locale;
    std::string names;
  } cases[] = {
      {"C.UTF-8", ".|..|a.txt|bad\uFFFD.txt|caf\xC3\xA9.txt|thirteen.ch\u25BA|\u65E5\u672C.txt|"},
      // The bytes as code page 437, shown in ASCII stand-ins; 0xA5 is a
      // capital to the program.
      {"C", ".|..|a.txt|bad .txt|caf+-.txt|thirteen.ch>|uunuL/.txt|"},
  };
  for (const auto& c : cases) {
    ProgramResult result = Run({"*.*"}, {{"LC_ALL", c.locale}});
    EXPECT_EQ(result.ExitCode, 0) << c.locale;
    EXPECT_EQ(names(result.Out), c.names) << c.locale;
    EXPECT_EQ(result.Err, hidden) << c.locale;
  }
}

TEST_F(E2eListingTest, StartUpFailuresNameTheirCause) {
  ProgramResult badDrives = Run({}, {{"NOTIX_DRIVES", "C=relative/path"}});
  EXPECT_NE(badDrives.ExitCode, 0);
  EXPECT_NE(badDrives.Err.find("C=relative/path"), std::string::npos);
  EXPECT_EQ(badDrives.Out, "");
}

TEST_F(E2eListingTest, AListingThatCannotBeWrittenFailsLoudly) {
  tree.File("WORK/a.txt");
  const std::string command = std::string(NOTIX_BINARY) + " > /dev/full";
  ProgramResult full = RunProgram("/bin/sh", {"-c", command}, tree.Path("WORK"),
                                  {{"NOTIX_DRIVES", "C=" + tree.Root()}});
  EXPECT_NE(full.ExitCode, 0);
  EXPECT_NE(full.Err.find("No space left on device"), std::string::npos) << full.Err;
  ProgramResult closed = RunProgram("/bin/sh", {"-c", std::string(NOTIX_BINARY) + " >&-"},
                                    tree.Path("WORK"), {{"NOTIX_DRIVES", "C=" + tree.Root()}});
  EXPECT_NE(closed.ExitCode, 0);
  EXPECT_NE(closed.Err.find("standard output"), std::string::npos) << closed.Err;
}

TEST_F(E2eListingTest, ControlCharactersInPathsNeverReachTheTerminal) {
  tree.Dir("WORK/esc\x1b]0;owned\x07");
  ProgramResult result =
      RunProgram(NOTIX_BINARY, {"nothing.*"}, tree.Path("WORK/esc\x1b]0;owned\x07"),
                 {{"NOTIX_DRIVES", "C=" + tree.Root()}});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out.find('\x1b'), std::string::npos) << result.Out;
  EXPECT_EQ(result.Err.find('\x1b'), std::string::npos) << result.Err;
  EXPECT_NE(result.Out.find("File(s) not found"), std::string::npos) << result.Out;
}

}  // namespace
}  // namespace notix
