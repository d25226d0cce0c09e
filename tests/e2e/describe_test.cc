// Descriptions from scripts: --get, --set and --remove, the real program
// without a terminal over real files.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

class E2eDescribeTest : public testing::Test {
 protected:
  E2eDescribeTest() { tree.Dir("WORK"); }

  ProgramResult Run(const std::vector<std::string>& args, const std::string& dir = "WORK",
                    const std::string& program = NOTIX_BINARY,
                    std::map<std::string, std::string> env = {}) {
    env.emplace("NOTIX_DRIVES", "C=" + tree.Root());
    env.emplace("LC_ALL", "C.UTF-8");
    return RunProgram(program, args, tree.Path(dir), env);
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
  EXPECT_EQ(got.Out, "a.txt\t" + text + "\nb.txt\t\n");
  // The list shows the first 40 characters.
  ProgramResult listed = Run({"a.txt"});
  EXPECT_EQ(listed.Out.substr(39), std::string(40, 't') + "\n");
}

TEST_F(E2eDescribeTest, ALongNameIsWrittenInQuotesAndFoundSo) {
  tree.File("WORK/a long name.txt");
  EXPECT_EQ(Run({"--set", "a long name.txt", "text"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "\"a long name.txt\" text\r\n");
  EXPECT_EQ(Run({"--get", "a long name.txt"}).Out, "a long name.txt\ttext\n");
  EXPECT_EQ(Run({"--set", "a long name.txt", "other"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "\"a long name.txt\" other\r\n");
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

}  // namespace
}  // namespace notix
