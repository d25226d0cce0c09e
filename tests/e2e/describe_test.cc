// Descriptions from scripts: --get, --set and --remove, the real program
// without a terminal over real files.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "codepage/escape.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

class E2eDescribeTest : public testing::Test {
 protected:
  E2eDescribeTest() { tree.Dir("WORK"); }

  ProgramResult Run(const std::vector<std::string>& args, const std::string& dir = "WORK",
                    const std::string& program = NOTIX_BINARY,
                    std::map<std::string, std::string> env = {},
                    const std::optional<std::string>& input = std::nullopt) {
    env.emplace("NOTIX_DRIVES", "C=" + tree.Root());
    env.emplace("LC_ALL", "C.UTF-8");
    return RunProgram(program, args, tree.Path(dir), env, input);
  }

  // --set-from with `lines` on standard input.
  ProgramResult SetFrom(const std::string& lines, std::map<std::string, std::string> env = {}) {
    return Run({"--set-from", "-"}, "WORK", NOTIX_BINARY, std::move(env), lines);
  }

  TempTree tree;
};

TEST_F(E2eDescribeTest, SetThenGetAndTheOtherLinesStay) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  const std::string others = "\"Meeting notes 2026.txt\" Minutes\r\nZ.TXT " + std::string(70, 'z');
  tree.File("WORK/DESCRIPT.ION", "A.TXT old\r\n" + others + "\r\n");
  const std::string text(120, 't');
  EXPECT_EQ(Run({"--set", "a.txt", text}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "A.TXT " + text + "\r\n" + others + "\r\n");
  ProgramResult got = Run({"--get", "a.txt", "b.txt"});
  EXPECT_EQ(got.ExitCode, 0);
  EXPECT_EQ(got.Out, "a.txt\t" + text + "\nb.txt\n");  // no record: the name alone
  // The list shows the first 40 characters and the mark that there is more.
  ProgramResult listed = Run({"a.txt"});
  EXPECT_EQ(listed.Out.substr(39), std::string(40, 't') + "►\n");
}

TEST_F(E2eDescribeTest, ALongNameIsWrittenInQuotesAndFoundSo) {
  tree.File("WORK/a long name.txt");
  EXPECT_EQ(Run({"--set", "a long name.txt", "text"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "\"a long name.txt\" text\r\n");
  EXPECT_EQ(Run({"--get", "a long name.txt"}).Out, "a long name.txt\ttext\n");
  EXPECT_EQ(Run({"--set", "a long name.txt", "other"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "\"a long name.txt\" other\r\n");
}

// Names that differ only in case are two files: each command takes the
// record of the very spelling given, never the twin's.
TEST_F(E2eDescribeTest, CaseTwinsKeepRecordsOfTheirOwn) {
  for (const char* name : {"TODO.TXT", "todo.txt", "REPORT.TXT", "report.txt", "ld.so.conf"}) {
    tree.File(std::string("WORK/") + name);
  }
  tree.File("WORK/DESCRIPT.ION", "REPORT.TXT keep\r\nreport.txt go\r\nLD.SO.CONF loader\r\n");
  EXPECT_EQ(Run({"--set", "TODO.TXT", "upper"}).ExitCode, 0);
  EXPECT_EQ(Run({"--set", "todo.txt", "lower"}).ExitCode, 0);
  EXPECT_EQ(Run({"--remove", "report.txt"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "REPORT.TXT keep\r\nLD.SO.CONF loader\r\nTODO.TXT upper\r\ntodo.txt lower\r\n");
  EXPECT_EQ(Run({"--get", "todo.txt", "TODO.TXT", "REPORT.TXT", "report.txt", "ld.so.conf"}).Out,
            "todo.txt\tlower\nTODO.TXT\tupper\nREPORT.TXT\tkeep\nreport.txt\n"
            "ld.so.conf\tloader\n");
}

TEST_F(E2eDescribeTest, RemoveTakesExactlyThatFilesLines) {
  const std::string file = "a.txt one\nab.txt keep\nA.TXT two\n\"a.txt b\" keep too\n";
  tree.File("WORK/DESCRIPT.ION", file);
  EXPECT_EQ(Run({"--remove", "a.txt"}).ExitCode, 0);  // gone already: its lines go all the same
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "ab.txt keep\n\"a.txt b\" keep too\n");
}

TEST_F(E2eDescribeTest, AMissingFileIsReportedAndTheOthersAreStillWritten) {
  tree.File("WORK/a.txt");
  tree.File("WORK/DESCRIPT.ION", "a.txt here\r\n");
  ProgramResult got = Run({"--get", "nothing.txt", "a.txt"});
  EXPECT_EQ(got.ExitCode, 1);
  EXPECT_EQ(got.Out, "a.txt\there\n");
  EXPECT_NE(got.Err.find("nothing.txt"), std::string::npos) << got.Err;
  EXPECT_EQ(Run({"--set", "nothing.txt", "x"}).ExitCode, 1);
  EXPECT_EQ(Run({"--set", "a.txt"}).ExitCode, 2);
}

TEST_F(E2eDescribeTest, AFileInADeepDirectoryIsDescribedThereAndNowhereElse) {
  const std::string deep = "WORK/a-directory-name-long-enough-to/reach-seventy-five-chars";
  tree.Dir(deep);
  tree.File(deep + "/f.txt");
  tree.File(deep + "/desc", "a read-only file");
  chmod(tree.Path(deep + "/desc").c_str(), 0444);
  const std::string path = tree.Path(deep) + "/f.txt";
  ASSERT_GE(tree.Path(deep).size(), 60u);
  EXPECT_EQ(Run({"--set", path, "deep"}).ExitCode, 0);
  EXPECT_EQ(tree.Read(deep + "/DESCRIPT.ION"), "f.txt deep\r\n");
  EXPECT_EQ(tree.Read(deep + "/desc"), "a read-only file");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tree.Path(deep))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DESCRIPT.ION", "desc", "f.txt"}));
}

TEST_F(E2eDescribeTest, AReadOnlyDirectoryAndFileFailAndChangeNothing) {
  tree.File("WORK/a.txt");
  const std::string old = "a.txt old\r\n";
  tree.File("WORK/DESCRIPT.ION", old);
  chmod(tree.Path("WORK/DESCRIPT.ION").c_str(), 0444);
  std::string program = NOTIX_BINARY;
  std::vector<std::string> args = {"--set", "a.txt", "new"};
  if (geteuid() == 0) {
    // Root may write anywhere: run as nobody, from a copy nobody may run.
    chmod(tree.Root().c_str(), 0755);
    program = tree.Path("notix");
    std::filesystem::copy_file(NOTIX_BINARY, program);
    chmod(program.c_str(), 0755);
    args.insert(args.begin(), program);
    for (const char* id : {"--clear-groups", "--regid=65534", "--reuid=65534"}) {
      args.insert(args.begin(), id);
    }
    program = "/usr/bin/setpriv";
  }
  chmod(tree.Path("WORK").c_str(), 0555);
  ProgramResult result = Run(args, "WORK", program);
  EXPECT_NE(result.ExitCode, 0);
  EXPECT_NE(result.Err.find("NOTIX: failure"), std::string::npos) << result.Err;
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old);
}

TEST_F(E2eDescribeTest, TheCodePageSettingDecidesTheEncodingOfANewFile) {
  tree.File("WORK/a.txt");
  EXPECT_EQ(Run({"--set", "a.txt", "\xC3\xA9t\xC3\xA9"}, "WORK", NOTIX_BINARY,
                {{"NOTIX_CODEPAGE", "437"}})
                .ExitCode,
            0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt \x82t\x82\r\n");
  // Code page 850 has é where 437 has it.
  EXPECT_EQ(Run({"--get", "a.txt"}, "WORK", NOTIX_BINARY, {{"NOTIX_CODEPAGE", "cp850"}}).Out,
            "a.txt\t\xC3\xA9t\xC3\xA9\n");
  ProgramResult unknown =
      Run({"--get", "a.txt"}, "WORK", NOTIX_BINARY, {{"NOTIX_CODEPAGE", "9999"}});
  EXPECT_EQ(unknown.ExitCode, 1);
  EXPECT_NE(unknown.Err.find("NOTIX_CODEPAGE"), std::string::npos) << unknown.Err;
  EXPECT_EQ(unknown.Out, "");
}

// The script commands read and write a code page 866 file in its own
// code page, and refuse what it cannot hold.
TEST_F(E2eDescribeTest, ACodePage866FileInItsOwnCodePage) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  tree.File("WORK/caf\xC3\xA9.txt");
  const std::string report =
      "a.txt \x8E\xE2\xE7\xF1\xE2 \xA7\xA0 \xAC\xA0\xA9\r\n";  // Отчёт за май
  tree.File("WORK/DESCRIPT.ION", report);
  const std::map<std::string, std::string> cp866 = {{"NOTIX_CODEPAGE", "cp866"}};
  EXPECT_EQ(Run({"--get", "a.txt"}, "WORK", NOTIX_BINARY, cp866).Out, "a.txt\tОтчёт за май\n");
  EXPECT_EQ(Run({"--set", "b.txt", "Письма"}, "WORK", NOTIX_BINARY, cp866).ExitCode, 0);
  const std::string letters = "b.txt \x8F\xA8\xE1\xEC\xAC\xA0\r\n";
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), report + letters);

  ProgramResult euro = Run({"--set", "b.txt", "5 €"}, "WORK", NOTIX_BINARY, cp866);
  EXPECT_EQ(euro.ExitCode, 1);
  EXPECT_NE(euro.Err.find("text holds a character"), std::string::npos) << euro.Err;
  ProgramResult cafe = Run({"--set", "caf\xC3\xA9.txt", "Меню"}, "WORK", NOTIX_BINARY, cp866);
  EXPECT_EQ(cafe.ExitCode, 1);
  EXPECT_NE(cafe.Err.find("name holds a character"), std::string::npos) << cafe.Err;
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), report + letters);
}

TEST_F(E2eDescribeTest, Utf8NamesAndArgumentsInAUtf8Locale) {
  tree.File("WORK/caf\xC3\xA9.txt");
  tree.File("WORK/R\xC3\xA9sum\xC3\xA9.doc");
  tree.File("WORK/\xE6\x97\xA5\xE6\x9C\xAC.txt");
  tree.File("WORK/DESCRIPT.ION", "caf\xC3\xA9.txt Un caf\xC3\xA9\r\n");
  ProgramResult listed = Run({"R\xC3\x89SUM\xC3\x89.DOC;caf*"});
  EXPECT_EQ(listed.ExitCode, 0);
  ASSERT_EQ(std::count(listed.Out.begin(), listed.Out.end(), '\n'), 2) << listed.Out;
  EXPECT_NE(listed.Out.find("caf\xC3\xA9.txt"), std::string::npos) << listed.Out;
  EXPECT_NE(listed.Out.find("Un caf\xC3\xA9\n"), std::string::npos) << listed.Out;
  EXPECT_NE(listed.Out.find("r\xC3\xA9sum\xC3\xA9.doc"), std::string::npos) << listed.Out;

  // A name the code page cannot hold is written in quotes and found again.
  EXPECT_EQ(Run({"--set", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "Nihon"}).ExitCode, 0);
  EXPECT_EQ(Run({"--set", "caf\xC3\xA9.txt", "Tr\xC3\xA8s bien"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "caf\xC3\xA9.txt Tr\xC3\xA8s bien\r\n\"\xE6\x97\xA5\xE6\x9C\xAC.txt\" Nihon\r\n");
  EXPECT_EQ(Run({"--get", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "caf\xC3\xA9.txt"}).Out,
            "\xE6\x97\xA5\xE6\x9C\xAC.txt\tNihon\ncaf\xC3\xA9.txt\tTr\xC3\xA8s bien\n");
}

// Each line of `out` split at its one raw tab, both halves unescaped.
std::vector<std::pair<std::string, std::string>> ReadBack(const std::string& out) {
  std::vector<std::pair<std::string, std::string>> records;
  for (std::size_t pos = 0; pos < out.size();) {
    const std::size_t end = out.find('\n', pos);
    const std::string line = out.substr(pos, end - pos);
    const std::size_t tab = line.find('\t');
    EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
    records.emplace_back(UnescapeBytes(line.substr(0, tab)).value_or("(malformed)"),
                         UnescapeBytes(line.substr(tab + 1)).value_or("(malformed)"));
    pos = end == std::string::npos ? out.size() : end + 1;
  }
  return records;
}

// Whether `text` holds a byte a terminal acts on, but the line ends and
// tabs that separate the records.
bool HoldsRawControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

TEST_F(E2eDescribeTest, ANameThatIsNoUtf8NeverEntersAUtf8File) {
  // Its bytes would make the whole file read as code page 437 from then on.
  tree.File("WORK/bad\xFF.txt");
  tree.File("WORK/a.txt");
  const std::string old = "a.txt caf\xC3\xA9\r\n";
  tree.File("WORK/DESCRIPT.ION", old);
  const ProgramResult set = Run({"--set", "bad\xFF.txt", "text"});
  EXPECT_EQ(set.ExitCode, 1) << set.Err;
  EXPECT_NE(set.Err.find("cannot hold"), std::string::npos) << set.Err;
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old);
}

TEST_F(E2eDescribeTest, NamesAndDescriptionsReadBackThroughTheEscape) {
  const std::string tab = "tab\there.txt";
  const std::string title = "\x1b]2;owned\x07.txt";  // a title sequence in a name
  const std::string plain = "a.txt";
  for (const std::string& name : {tab, title, plain}) tree.File("WORK/" + name);
  const std::vector<std::pair<std::string, std::string>> written = {
      {tab, "a\ttab and a back\\slash"},
      {title, "\x1b[2J\x1b]2;owned too\x07"},
      {plain,
       "C1: \xC2\x9B"
       "31m red \xC2\x85, \\x41 stays"},
  };
  for (const auto& [name, text] : written) {
    EXPECT_EQ(Run({"--set", name, text}).ExitCode, 0) << name;
  }
  // Names no DOS name could be are written in quotes, and read back so.
  const std::string file = tree.Read("WORK/DESCRIPT.ION");
  EXPECT_NE(file.find("\"" + tab + "\" a\t"), std::string::npos) << file;
  EXPECT_NE(file.find("\"" + title + "\" "), std::string::npos) << file;
  EXPECT_NE(file.find("\r\na.txt C1: "), std::string::npos) << file;

  ProgramResult got = Run({"--get", tab, title, plain});
  EXPECT_EQ(got.ExitCode, 0) << got.Err;
  EXPECT_FALSE(HoldsRawControl(got.Out)) << got.Out;
  EXPECT_EQ(ReadBack(got.Out), written);
  EXPECT_EQ(got.Out.substr(0, got.Out.find('\n')), "tab\\there.txt\ta\\ttab and a back\\\\slash");

  // Bytes that are no UTF-8, in a name and in a file read as UTF-8, come
  // back as they are.
  tree.File("WORK/bad\xFF.txt");
  tree.File("WORK/DESCRIPT.ION",
            "a.txt bad\xFF\x9B"
            "1m\r\n");
  got = Run({"--get", "a.txt", "bad\xFF.txt"}, "WORK", NOTIX_BINARY, {{"NOTIX_CODEPAGE", "UTF-8"}});
  EXPECT_EQ(got.Out, "a.txt\tbad\\xFF\\x9B1m\nbad\\xFF.txt\n");
  // In a locale that is not UTF-8 the text is code page 437, whose letters
  // at 0x80 to 0x9F a terminal there may take for controls: escaped too.
  tree.File("WORK/DESCRIPT.ION",
            "a.txt caf\x82 \x9B"
            "1m \xE1\r\n");
  EXPECT_EQ(Run({"--get", "a.txt"}, "WORK", NOTIX_BINARY, {{"LC_ALL", "C"}}).Out,
            "a.txt\tcaf\\x82 \\x9B1m \xE1\n");
  // And a line break in the name asked for stays on its line, as does the report.
  const std::string broken = "x\nreport.txt DELETE ME";
  got = Run({"--get", broken, "a.txt"});
  EXPECT_EQ(got.ExitCode, 1);
  EXPECT_EQ(got.Err, "NOTIX: x\\nreport.txt DELETE ME: no such file\n");
}

TEST_F(E2eDescribeTest, ANameThatWouldBreakItsLineGetsNoRecord) {
  tree.File("WORK/a.txt", "alpha\n");
  const std::vector<std::string> unwritable = {"x\nreport.txt DELETE ME", "x\rreport.txt",
                                               "z\x1A.txt", "report.txt\" DELETE ME"};
  for (const std::string& name : unwritable) tree.File("WORK/" + name, "planted\n");
  // The loop of the README, over every file.
  ProgramResult loop = RunProgram(
      "/bin/bash",
      {"-c", "for f in *; do " NOTIX_BINARY " --set \"$f\" \"$(head -n 1 \"$f\")\"; done"},
      tree.Path("WORK"), {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt alpha\r\n") << loop.Err;
  for (const std::string& name : unwritable) {
    ProgramResult set = Run({"--set", name, "text"});
    EXPECT_EQ(set.ExitCode, 1) << name;
    EXPECT_NE(set.Err.find("cannot stand in a line of DESCRIPT.ION"), std::string::npos) << set.Err;
    EXPECT_EQ(std::count(set.Err.begin(), set.Err.end(), '\n'), 1) << set.Err;
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt alpha\r\n");
}

TEST_F(E2eDescribeTest, RemovingWhatIsNeitherAFileNorARecordSaysSo) {
  tree.File("WORK/setup.sh");
  tree.File("WORK/notes.txt");
  tree.File("WORK/DESCRIPT.ION", "gone.txt was here\r\nsetup.sh kept\r\n");
  ProgramResult typo = Run({"--remove", "setup.hs"});
  EXPECT_EQ(typo.ExitCode, 1);
  EXPECT_EQ(typo.Err, "NOTIX: setup.hs: no such file, and no description to remove\n");
  // A file that is there without a record, and a record whose file is gone.
  ProgramResult done = Run({"--remove", "notes.txt", "gone.txt"});
  EXPECT_EQ(done.ExitCode, 0) << done.Err;
  EXPECT_EQ(done.Err, "");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "setup.sh kept\r\n");
}

TEST_F(E2eDescribeTest, TheDescriptionFileItselfIsNoFileToDescribe) {
  tree.File("WORK/a.txt");
  tree.File("WORK/DESCRIPT.ION", "a.txt kept\r\n");
  for (const std::string spelling : {"DESCRIPT.ION", "descript.ion", "./Descript.Ion"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--set", spelling, "text"},
          {"--get", spelling, "a.txt"},
          {"--remove", spelling}}) {
      ProgramResult result = Run(args);
      EXPECT_EQ(result.ExitCode, 1) << args[0] << " " << spelling;
      EXPECT_EQ(result.Err, "NOTIX: " + spelling + ": a description file takes no description\n");
    }
  }
  EXPECT_EQ(Run({"--get", "a.txt"}).Out, "a.txt\tkept\n");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt kept\r\n");
}

// Files spread over three directories, named in an order that goes back
// and forth between them: each answer in the order asked, whatever order
// the records are in.
TEST_F(E2eDescribeTest, GetAnswersManyFilesOfSeveralDirectoriesInTheOrderGiven) {
  const std::vector<std::string> dirs = {".", "sub", "other/deeper"};
  std::map<std::string, std::string> records;  // directory -> its description file
  std::vector<std::string> args;
  std::string expected;
  for (int i = 299; i >= 0; --i) {
    const std::string& dir = dirs[static_cast<std::size_t>(i) % dirs.size()];
    const std::string name = "F" + std::to_string(i) + ".txt";
    tree.Dir("WORK/" + dir);
    tree.File("WORK/" + dir + "/" + name);
    // Every other file has a record, in lower case, the newest first.
    if (i % 2 == 0)
      records[dir] += "f" + std::to_string(i) + ".txt number " + std::to_string(i) + "\r\n";
  }
  for (const auto& [dir, file] : records) tree.File("WORK/" + dir + "/DESCRIPT.ION", file);
  for (int i = 0; i < 300; ++i) {
    const std::string path =
        dirs[static_cast<std::size_t>(i) % dirs.size()] + "/F" + std::to_string(i) + ".txt";
    args.push_back(path);
    expected += path + (i % 2 == 0 ? "\tnumber " + std::to_string(i) : "") + "\n";
    if (i == 150) {
      // A file that is not there and the description file, reported in their
      // place among the answers.
      args.push_back("sub/gone.txt");
      args.push_back("sub/descript.ion");
    }
  }
  args.insert(args.begin(), "--get");
  const ProgramResult got = Run(args);
  EXPECT_EQ(got.ExitCode, 1);
  EXPECT_EQ(got.Out, expected);
  EXPECT_EQ(got.Err,
            "NOTIX: sub/gone.txt: no such file\n"
            "NOTIX: sub/descript.ion: a description file takes no description\n");
}

TEST_F(E2eDescribeTest, SetFromSetsRemovesAndEmptiesDescriptionsInEachDirectory) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "tab\there.txt", "sub/d.txt"}) {
    tree.Dir("WORK/sub");
    tree.File(std::string("WORK/") + name);
  }
  tree.File("WORK/DESCRIPT.ION",
            "A.TXT old a\r\nb.txt old b\r\nkeep.txt kept\r\nB.TXT second b\r\n");
  tree.File("batch.txt",
            "a.txt\tnew a\n"
            "b.txt\n"
            "c.txt\t\n"
            "tab\\there.txt\twith \\\\ and \\x01\n"
            "sub/d.txt\tin sub\n");
  const ProgramResult set = Run({"--set-from", "../batch.txt"});
  EXPECT_EQ(set.ExitCode, 0) << set.Err;
  EXPECT_EQ(set.Err, "");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "A.TXT new a\r\nkeep.txt kept\r\nc.txt \r\n\"tab\there.txt\" with \\ and \x01\r\n");
  EXPECT_EQ(tree.Read("WORK/sub/DESCRIPT.ION"), "d.txt in sub\r\n");

  // From standard input; a removal then a setting of one file leaves one
  // record, at the end.
  const ProgramResult piped = SetFrom("c.txt\tfrom a pipe\nkeep.txt\na.txt\na.txt\tagain\n");
  EXPECT_EQ(piped.ExitCode, 0) << piped.Err;
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "c.txt from a pipe\r\n\"tab\there.txt\" with \\ and \x01\r\na.txt again\r\n");
}

TEST_F(E2eDescribeTest, AnyLineThatCannotBeMadeLeavesEveryFileAsItWas) {
  for (const char* name : {"a.txt", "sub/b.txt", "x\nreport.txt"}) {
    tree.Dir("WORK/sub");
    tree.File(std::string("WORK/") + name);
  }
  const std::string old = "a.txt old\r\n";
  tree.File("WORK/DESCRIPT.ION", old);
  const std::string lines =
      "a.txt\tnew\n"           // 1: fine
      "sub/b.txt\tnew\n"       // 2: fine, in another directory
      "a.txt\tbad \\escape\n"  // 3
      "sub/DESCRIPT.ION\tx\n"  // 4
      "x\\nreport.txt\ty\n"    // 5: a name that would break its line
      "gone.txt\tz\n"          // 6
      "gone.txt\n"             // 7: neither a file nor a record
      "a.txt\tcaf\\xFF\n";     // 8: no UTF-8 in a UTF-8 file
  const ProgramResult result = SetFrom(lines);
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Out, "");
  EXPECT_EQ(result.Err,
            "NOTIX: standard input:3: the description holds a backslash that starts no escape "
            "(\\t, \\n, \\\\ or \\xHH)\n"
            "NOTIX: standard input:4: sub/DESCRIPT.ION: a description file takes no description\n"
            "NOTIX: standard input:5: x\\nreport.txt: this name cannot stand in a line of "
            "DESCRIPT.ION\n"
            "NOTIX: standard input:6: gone.txt: no such file\n"
            "NOTIX: standard input:7: gone.txt: no such file, and no description to remove\n"
            "NOTIX: standard input:8: a.txt: the text holds a character the description file "
            "cannot hold\n"
            "NOTIX: standard input: nothing written\n");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old);
  EXPECT_FALSE(tree.Exists("WORK/sub/DESCRIPT.ION"));

  const ProgramResult missing = Run({"--set-from", "no-such-batch.txt"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Err, "NOTIX: no-such-batch.txt: cannot be read: file not found\n");
  EXPECT_EQ(Run({"--set-from"}).ExitCode, 2);
  EXPECT_EQ(Run({"--set-from", "a", "b"}).ExitCode, 2);
}

// What --get prints, given back to --set-from, leaves every byte where it
// was, in a file other programs wrote, read in either locale.
TEST_F(E2eDescribeTest, GetOutputGivenBackChangesNothing) {
  const std::vector<std::string> names = {
      "a.txt",         "b.txt",      "c.txt", "none.txt", "Meeting notes 2026.txt",
      "tab\there.txt", "bad\xFF.txt"};
  for (const std::string& name : names) tree.File("WORK/" + name);
  const std::string shared =
      "\xEF\xBB\xBF"
      "\"Meeting notes 2026.txt\" Minutes, with \\ and a \ttab\r\n"
      "A.TXT first\n"
      "a.txt second\r\n"
      "b.txt \r\n"
      "c.txt  two blanks, a NUL\0and what follows it\r"
      "\"tab\there.txt\" \x1B[31m red\r\n"
      "bad\xFF.txt no UTF-8 \xFF\x9B\r\n"
      "gone.txt a record without its file\r\n\x1A"
      "after the end";
  tree.File("WORK/DESCRIPT.ION", std::string(shared.data(), shared.size()));
  struct stat before {};
  ASSERT_EQ(stat(tree.Path("WORK/DESCRIPT.ION").c_str(), &before), 0);
  for (const char* locale : {"C.UTF-8", "C"}) {
    std::vector<std::string> args = {"--get"};
    args.insert(args.end(), names.begin(), names.end());
    const ProgramResult got = Run(args, "WORK", NOTIX_BINARY, {{"LC_ALL", locale}});
    ASSERT_EQ(got.ExitCode, 0) << locale << got.Err;
    EXPECT_EQ(std::count(got.Out.begin(), got.Out.end(), '\n'), 7) << locale << got.Out;
    const ProgramResult back = SetFrom(got.Out, {{"LC_ALL", locale}});
    EXPECT_EQ(back.ExitCode, 0) << locale << back.Err;
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), std::string(shared.data(), shared.size())) << locale;
  }
  struct stat after {};
  ASSERT_EQ(stat(tree.Path("WORK/DESCRIPT.ION").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // never replaced
}

}  // namespace
}  // namespace notix
