// The files of a Linux user's folders, as they come: long names, names in
// any script, case twins, a hidden file and a name that is no UTF-8. The
// real program without a terminal lists every visible one, describes each
// and reads each description back.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "catalogue/text.h"
#include "codepage/case_folding.h"
#include "support/run_program.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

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
    tree.Dir("state");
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

  // The list in tmux, `cols` by `rows`, once it shows its first screen.
  std::unique_ptr<TmuxSession> StartList(int cols, int rows) {
    auto session = std::make_unique<TmuxSession>(
        NOTIX_BINARY, std::vector<std::string>{}, tree.Path("WORK"),
        std::map<std::string, std::string>{{"NOTIX_DRIVES", "C=" + tree.Root()}},
        tree.Path("state"), cols, rows);
    EXPECT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
    return session;
  }

  // The name columns of the list's rows on the screen, `width` of them.
  static std::vector<std::string> NamesShown(TmuxSession& session, std::size_t width) {
    std::vector<std::string> names;
    const std::vector<std::string> rows = session.Rows();
    for (std::size_t i = 2; i < rows.size() && !rows[i].empty(); ++i) {
      std::string name = Cut(rows[i], width);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(name);
    }
    return names;
  }

  TempTree tree;
};

// Every visible entry as its row shows it at 80 columns.
const std::vector<std::string> kListedAt80 = {
    ".",
    "..",
    "node-v22.11►",
    "a.b.c.tar.gz",
    "Annual Repo►",
    "bad\uFFFD.txt",
    "café-menu.t►",
    "CMakeLists.►",
    "emoji-🎉.txt",
    "IMG_2025110►",
    "meeting not►",
    "TODO.TXT",
    "todo.txt",
    "ubuntu-24.0►",
    "Ünïcödé — n►",
    "日本語.txt",
};

TEST_F(E2eEveryFileTest, EveryVisibleEntryIsARow) {
  const ProgramResult result = Run({});
  EXPECT_EQ(result.Err,
            "NOTIX: 1 hidden entry of c:\\work\\ not listed: names beginning with a dot, and "
            "hidden or system files\n");
  // Long names show their first 11 columns and the mark; directories first,
  // then every file by name, case twins side by side.
  EXPECT_EQ(Listed({}), kListedAt80);
}

TEST_F(E2eEveryFileTest, PatternsMatchLongNamesWhole) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Listed({"*.gz"}), Names{"a.b.c.tar.gz"});
  EXPECT_EQ(Listed({"*.tar.gz"}), Names{"a.b.c.tar.gz"});
  EXPECT_EQ(Listed({"todo.*"}), (Names{"TODO.TXT", "todo.txt"}));
  EXPECT_EQ(Listed({"*.JPG;*.iso"}), (Names{"IMG_2025110►", "ubuntu-24.0►"}));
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

// The list shows what the listing shows; while a row whose name its
// columns cut is current, row 2 shows the whole name. A name and a
// description cut to their columns end with the same mark. At 120 columns
// the names and the descriptions take the extra columns.
TEST_F(E2eEveryFileTest, TheListAt80By25And120By40) {
  const std::string sixty = "The annual report, final, as sent to the board on 27 Feb. 60";
  tree.File("WORK/DESCRIPT.ION", "\"Annual Report 2025 (final).pdf\" " + sixty + "\r\n");
  {
    auto session = StartList(80, 25);
    EXPECT_EQ(NamesShown(*session, 12), kListedAt80) << session->Capture();
    session->Keys("Down Down Down Down");
    EXPECT_TRUE(session->WaitFor("\nAnnual Report 2025 (final).pdf\n")) << session->Capture();
    const std::string row = session->Rows()[6];
    EXPECT_EQ(SubText(row, 40, 80), sixty.substr(0, 40) + "►") << row;
    session->Keys("Down");
    EXPECT_TRUE(session->WaitFor("c:\\work\\*.*")) << session->Capture();
    session->Keys("Escape");
    EXPECT_EQ(session->WaitForExit(), 0);
  }
  auto session = StartList(120, 40);
  std::vector<std::string> whole = {".", "..", kFolder};
  for (const std::string& name : kFiles) whole.push_back(name);
  whole.insert(whole.begin() + 5, "bad\uFFFD.txt");
  std::sort(whole.begin() + 3, whole.end(),
            [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
  EXPECT_EQ(NamesShown(*session, 30), whole) << session->Capture();
  EXPECT_NE(session->Capture().find("Annual Report 2025 (final).pdf        0"), std::string::npos);
  EXPECT_NE(session->Capture().find(sixty + "\n"), std::string::npos) << session->Capture();
  session->Keys("Down Down Down Down");
  EXPECT_TRUE(session->WaitFor("\nc:\\work\\*.*")) << "a whole name needs no row 2";
  session->Keys("Escape");
  EXPECT_EQ(session->WaitForExit(), 0);
}

// Twenty characters two columns wide fill the 40 columns of the field on
// the row of a name in another script, at either width; a 21st is refused,
// and the file gets the twenty as UTF-8.
TEST_F(E2eEveryFileTest, AWideDescriptionFillsItsFieldAtEitherWidth) {
  const std::string twenty = "日本語の説明文を二十文字で書いてみました。";
  ASSERT_EQ(Columns(twenty), 2 * 21u);
  const std::string typed = Cut(twenty, 40);
  for (const auto& [cols, rows, descColumn] : {std::tuple{80, 25, 40}, std::tuple{120, 40, 58}}) {
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    tree.File("WORK/DESCRIPT.ION", "");
    auto session = StartList(cols, rows);
    // The last row is 日本語.txt.
    for (std::size_t i = 1; i < kListedAt80.size(); ++i) session->Keys("Down");
    session->Type(twenty);
    ASSERT_TRUE(session->WaitFor(typed)) << session->Capture();
    const std::string row = session->Rows()[1 + kListedAt80.size()];
    EXPECT_EQ(Cut(row, 12), "日本語.txt  ") << row;
    EXPECT_EQ(SubText(row, static_cast<std::size_t>(descColumn), 80), typed) << row;
    session->Keys("F10");
    EXPECT_EQ(session->WaitForExit(), 0);
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "\"日本語.txt\" " + typed + "\r\n");
  }
}

// Each row is described in the list and saved, at either size: the file
// then holds its lines as they were, byte for byte, but the records of the
// rows typed on, and one new record for each other row typed on, in list
// order. The row of the name that is no UTF-8 refuses typing with the bell
// (a UTF-8 file could not hold the name).
TEST_F(E2eEveryFileTest, EachRowIsDescribedInTheListAndSaved) {
  const std::string old =
      "other.txt untouched — “line”\r\n"
      "CMakeLists.txt Build script\r\n"
      "\"Annual Report 2025 (final).pdf\" old\r\n";
  for (const auto& [cols, rows] : {std::pair{80, 25}, std::pair{120, 40}}) {
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    tree.File("WORK/DESCRIPT.ION", old);
    auto session = StartList(cols, rows);
    const std::string output = "state/output" + std::to_string(cols);
    session->RecordOutput(tree.Path(output));
    // From the folder's row down: each row's description becomes its number.
    session->Keys("Down Down");
    for (int i = 0; i < 14; ++i) {
      if (i != 3) session->Keys("C-y");
      session->Type("d" + std::to_string(i) + " ✓");
      session->Keys("Down");
    }
    EXPECT_TRUE(session->WaitFor("d13 ✓")) << session->Capture();
    session->Keys("F10");
    EXPECT_EQ(session->WaitForExit(), 0);
    const std::string written = tree.Read(output);
    EXPECT_GE(std::count(written.begin(), written.end(), '\a'), 1) << "typing on row 3";
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
              "other.txt untouched — “line”\r\n"
              "CMakeLists.txt d5 ✓\r\n"
              "\"Annual Report 2025 (final).pdf\" d2 ✓\r\n"
              "\"node-v22.11.0-linux-x64\" d0 ✓\r\n"
              "a.b.c.tar.gz d1 ✓\r\n"
              "\"café-menu.txt\" d4 ✓\r\n"
              "\"emoji-🎉.txt\" d6 ✓\r\n"
              "\"IMG_20251103_142233.jpg\" d7 ✓\r\n"
              "\"meeting notes.md\" d8 ✓\r\n"
              "TODO.TXT d9 ✓\r\n"
              "todo.txt d10 ✓\r\n"
              "\"ubuntu-24.04-desktop-amd64.iso\" d11 ✓\r\n"
              "\"Ünïcödé — naïve “quotes”.txt\" d12 ✓\r\n"
              "\"日本語.txt\" d13 ✓\r\n");
    const ProgramResult got = Run({"--get", "TODO.TXT", "todo.txt", "日本語.txt", kFolder});
    EXPECT_EQ(got.Out,
              "TODO.TXT\td9 ✓\ntodo.txt\td10 ✓\n日本語.txt\td13 ✓\n" + kFolder + "\td0 ✓\n");
  }
}

}  // namespace
}  // namespace notix
