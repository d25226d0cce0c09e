// The files of a Linux user's folders, as they come: long names, names in
// any script, case twins, a hidden file and a name that is no UTF-8. The
// real program without a terminal lists every visible one, describes each
// and reads each description back.

#include <gtest/gtest.h>

#include "catalogue/text.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

const std::string kBadName = "bad\xFF.txt";  // no UTF-8
const std::vector<std::string> kFiles = {
    "CMakeLists.txt",
    "meeting notes.md",
    "a.b.c.tar.gz",
    "Ünïcödé — naïve “quotes”.txt",
    "日本語.txt",
    "emoji-🎉.txt",
    "TODO.TXT",
    "todo.txt",
    "ubuntu-24.04-desktop-amd64.iso",
    "Annual Report 2025 (final).pdf",
    "IMG_20251103_142233.jpg",
    "café-menu.txt",
};
const std::string kFolder = "node-v22.11.0-linux-x64";

class E2eEveryFileTest : public testing::Test {
 protected:
  E2eEveryFileTest() {
    tree.Dir("WORK/" + kFolder);
    for (const std::string& name : kFiles) tree.File("WORK/" + name);
    tree.File("WORK/" + kBadName);
    tree.File("WORK/.hidden");
  }

  ProgramResult Run(const std::vector<std::string>& args) {
    return RunProgram(NOTIX_BINARY, args, tree.Path("WORK"),
                      {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"LC_ALL", "C.UTF-8"}});
  }

  // The name columns of each listed line, without the blanks that fill them.
  std::vector<std::string> Listed(const std::vector<std::string>& args) {
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    std::vector<std::string> names;
    for (std::size_t pos = 0; pos < result.Out.size();) {
      const std::size_t end = result.Out.find('\n', pos);
      std::string name = Cut(result.Out.substr(pos, end - pos), 12);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
      pos = end + 1;
    }
    return names;
  }

  TempTree tree;
};

TEST_F(E2eEveryFileTest, EveryVisibleEntryIsARow) {
  const ProgramResult result = Run({});
  EXPECT_EQ(result.Err,
            "NOTIX: 1 hidden entry of c:\\work\\ not listed: names beginning with a dot, and "
            "hidden or system files\n");
  // Long names show their first 11 columns and the mark; directories first,
  // then every file by name, case twins side by side.
  EXPECT_EQ(Listed({}), (std::vector<std::string>{
                            ".",
                            "..",
                            "node-v22.11»",
                            "a.b.c.tar.gz",
                            "Annual Repo»",
                            "bad\uFFFD.txt",
                            "café-menu.t»",
                            "CMakeLists.»",
                            "emoji-🎉.txt",
                            "IMG_2025110»",
                            "meeting not»",
                            "TODO.TXT",
                            "todo.txt",
                            "ubuntu-24.0»",
                            "Ünïcödé — n»",
                            "日本語.txt",
                        }));
}

TEST_F(E2eEveryFileTest, PatternsMatchLongNamesWhole) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Listed({"*.gz"}), Names{"a.b.c.tar.gz"});
  EXPECT_EQ(Listed({"*.tar.gz"}), Names{"a.b.c.tar.gz"});
  EXPECT_EQ(Listed({"todo.*"}), (Names{"TODO.TXT", "todo.txt"}));
  EXPECT_EQ(Listed({"*.JPG;*.iso"}), (Names{"IMG_2025110»", "ubuntu-24.0»"}));
  EXPECT_EQ(Listed({"*.*"}), Listed({}));
  EXPECT_EQ(Listed({"*.*"}).size(), 2 + 1 + kFiles.size() + 1);
}

// Each name is described by the script commands and read back; the file
// then holds the lines it had, byte for byte, and one new record for each
// name, in quotes where a DOS listing could not show it.
TEST_F(E2eEveryFileTest, EachNameIsDescribedSavedAndReadBack) {
  const std::string old =
      "other.txt untouched — “line”\r\n"
      "CMakeLists.txt Build script\r\n"
      "\"Annual Report 2025 (final).pdf\" old\r\n";
  tree.File("WORK/DESCRIPT.ION", old);
  std::vector<std::string> names = kFiles;
  names.push_back(kFolder);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ProgramResult set = Run({"--set", names[i], "d" + std::to_string(i) + " ✓"});
    EXPECT_EQ(set.ExitCode, 0) << names[i] << ": " << set.Err;
  }
  // Bytes that are no UTF-8 would turn the file into code page 437.
  const ProgramResult bad = Run({"--set", kBadName, "text"});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Err.find("cannot hold"), std::string::npos) << bad.Err;

  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "other.txt untouched — “line”\r\n"
            "CMakeLists.txt d0 ✓\r\n"
            "\"Annual Report 2025 (final).pdf\" d9 ✓\r\n"
            "\"meeting notes.md\" d1 ✓\r\n"
            "a.b.c.tar.gz d2 ✓\r\n"
            "\"Ünïcödé — naïve “quotes”.txt\" d3 ✓\r\n"
            "\"日本語.txt\" d4 ✓\r\n"
            "\"emoji-🎉.txt\" d5 ✓\r\n"
            "TODO.TXT d6 ✓\r\n"
            "todo.txt d7 ✓\r\n"
            "\"ubuntu-24.04-desktop-amd64.iso\" d8 ✓\r\n"
            "\"IMG_20251103_142233.jpg\" d10 ✓\r\n"
            "\"café-menu.txt\" d11 ✓\r\n"
            "\"node-v22.11.0-linux-x64\" d12 ✓\r\n");

  std::vector<std::string> get = {"--get"};
  get.insert(get.end(), names.begin(), names.end());
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    expected += names[i] + "\td" + std::to_string(i) + " ✓\n";
  }
  EXPECT_EQ(Run(get).Out, expected);
  // The list finds every record again.
  const ProgramResult listed = Run({});
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(listed.Out.find(" d" + std::to_string(i) + " ✓\n"), std::string::npos)
        << names[i] << "\n"
        << listed.Out;
  }
}

}  // namespace
}  // namespace notix
