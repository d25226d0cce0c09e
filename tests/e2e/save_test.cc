// Whole runs that save: the real program in tmux over real files, the
// description file compared byte for byte before and after.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {
namespace {

class E2eSaveTest : public testing::Test {
 protected:
  E2eSaveTest() {
    tree.Dir("WORK");
    tree.Dir("state");
  }

  std::unique_ptr<TmuxSession> Start(const std::vector<std::string>& args,
                                     std::map<std::string, std::string> env = {}) {
    env.emplace("NOTIX_DRIVES", "C=" + tree.Root());
    env.emplace("NOTIX_COUNTRY", "001");
    auto session = std::make_unique<TmuxSession>(NOTIX_BINARY, args, tree.Path("WORK"), env,
                                                 tree.Path("state"), 80, 25);
    EXPECT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
    return session;
  }

  void Files(std::initializer_list<const char*> names) {
    for (const char* name : names) tree.File(std::string("WORK/") + name, "x");
  }

  ino_t Inode(const std::string& relative) const {
    struct stat st {};
    stat(tree.Path(relative).c_str(), &st);
    return st.st_ino;
  }

  TempTree tree;
};

// A description file as two-panel file managers and file-area tools write it.
const std::string kSharedFile =
    "\xEF\xBB\xBF"
    "\"Meeting notes 2026.txt\" Minutes of the March meeting, with the figures of every branch\r\n"
    "README.TXT Read me first\r\n"
    "readme.debian Debian-specific notes for the bash package, kept by another tool\r\n"
    "Notes.txt A description of sixty characters and more, well past forty, for sure\r\n"
    "multi.txt first line\\nsecond line\x04\xC2\r\n"
    "inputrc.arrows Sample inputrc \xE2\x80\x93 arrow key bindings\r\n";

TEST_F(E2eSaveTest, EditsRewriteTheirLinesAndEveryOtherByteStays) {
  Files({"multi.txt", "notes.txt", "readme.txt"});
  tree.File("WORK/DESCRIPT.ION", kSharedFile);
  auto session = Start({"*.txt"});
  // Rows: multi.txt, notes.txt, readme.txt. The row of notes.txt shows 40
  // of its characters and is edited whole, up to the width it had.
  session->Keys("Down");
  session->Keys("End");
  session->Keys("C-Left");
  session->Keys("C-t");
  session->Type("now!");
  session->Keys("Down");
  session->Keys("C-y");  // delete the whole description
  session->Type("Shorter now");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  std::string expected = kSharedFile;
  for (const auto& [old, now] :
       {std::pair<std::string, std::string>{"README.TXT Read me first", "README.TXT Shorter now"},
        {"well past forty, for sure", "well past forty, for now!"}}) {
    expected.replace(expected.find(old), old.size(), now);
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), expected);
}

TEST_F(E2eSaveTest, SavingWithoutARealChangeLeavesTheFileAlone) {
  Files({"a.txt", "b.txt", "c.txt"});
  const std::string old = "A.TXT " + std::string(60, 'a') + "\r\nweird\x01line\n\r\n\x1A" + "tail";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, bool>> keys;  // key, typed as text
  } cases[] = {
      {"moving only", {{"Down", false}, {"Down", false}, {"Up", false}}},
      {"copying", {{"C-c", false}, {"Down", false}, {"C-c", false}}},
      {"typing, then Ctrl-R", {{"new words", true}, {"C-r", false}, {"Down", false}}},
      {"pasting the same text", {{"C-c", false}, {"C-p", false}}},
  };
  for (const auto& c : cases) {
    tree.File("WORK/DESCRIPT.ION", old);
    const ino_t before = Inode("WORK/DESCRIPT.ION");
    auto session = Start({"*.txt"});
    for (const auto& [key, text] : c.keys) text ? session->Type(key) : session->Keys(key);
    session->Keys("F10");
    EXPECT_EQ(session->WaitForExit(), 0) << c.what;
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old) << c.what;
    EXPECT_EQ(Inode("WORK/DESCRIPT.ION"), before) << c.what << ": the file was rewritten";
  }
}

TEST_F(E2eSaveTest, ARowLeftUntouchedIsNeverRewritten) {
  // The first record is 1,000 characters long with a blank as its 40th;
  // the second ends in a blank. Neither may be cut or trimmed by a row
  // that was opened and left without typing.
  Files({"a.txt", "b.txt", "c.txt"});
  std::string first = "a.txt " + std::string(39, 'x') + ' ';
  while (first.size() < 6 + 1000) first += "and more ";
  first.resize(6 + 1000);
  const std::string old = first + "\r\nb.txt trailing blank \r\n";
  const struct {
    const char* what;
    std::vector<std::string> keys;
  } cases[] = {
      {"F10 at once", {"F10"}},
      {"Down, Right, Enter, F10", {"Down", "Right", "Enter", "F10"}},
      {"Right, Esc, Esc", {"Right", "Escape", "Escape"}},
      {"typing on the long row, then F10", {"z", "Up", "Up", "F10"}},
  };
  for (const auto& c : cases) {
    tree.File("WORK/DESCRIPT.ION", old);
    const ino_t before = Inode("WORK/DESCRIPT.ION");
    auto session = Start({"*.txt"});
    for (const std::string& key : c.keys) session->Keys(key);
    EXPECT_EQ(session->WaitForExit(), 0) << c.what;
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old) << c.what;
    EXPECT_EQ(Inode("WORK/DESCRIPT.ION"), before) << c.what << ": the file was rewritten";
  }
}

TEST_F(E2eSaveTest, ARecordForALongerNameIsNotTheRowsOwn) {
  Files({"abcdefghijkl"});
  tree.File("WORK/DESCRIPT.ION", "abcdefghijklm.txt Something\n");
  auto session = Start({});
  EXPECT_EQ(session->Capture().find("Something"), std::string::npos) << session->Capture();
  session->Keys("Down");
  session->Keys("Down");  // ., .., abcdefghijkl
  session->Type("mine");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  // An LF-only file keeps LF.
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "abcdefghijklm.txt Something\nabcdefghijkl mine\n");
}

// Another program creates the description file, in its own spelling,
// while the list is open: the save adds to that file, never a second
// DESCRIPT.ION beside it that would hide it.
TEST_F(E2eSaveTest, ADescriptionFileCreatedWhileTheListIsOpenIsTheOneSaved) {
  for (const bool leftAlone : {true, false}) {
    tree.Dir("WORK");
    Files({"a.txt", "b.txt"});
    if (leftAlone) {
      // The directory's times a minute back, as for a directory nobody
      // changed for a while.
      const timespec times[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("WORK").c_str(), times, 0), 0);
    }
    auto session = Start({"*.txt"});
    tree.File("WORK/descript.ion", "b.txt theirs\n");
    session->Type("mine");
    session->Keys("F10");
    EXPECT_EQ(session->WaitForExit(), 0) << leftAlone;
    EXPECT_EQ(tree.Read("WORK/descript.ion"), "b.txt theirs\na.txt mine\n") << leftAlone;
    EXPECT_FALSE(tree.Exists("WORK/DESCRIPT.ION")) << leftAlone;
    std::filesystem::remove_all(tree.Path("WORK"));
  }
}

TEST_F(E2eSaveTest, AUtf8FileShowsItsAccentsAndATypedAccentIsSavedInUtf8) {
  Files({"a.txt", "b.txt"});
  tree.File("WORK/DESCRIPT.ION", "a.txt R\xC3\xA9sum\xC3\xA9 f\xC3\xBCr M\xC3\xBCller\r\n");
  auto session = Start({"*.txt"});
  EXPECT_TRUE(session->WaitFor("R\xC3\xA9sum\xC3\xA9 f\xC3\xBCr M\xC3\xBCller"))
      << session->Capture();
  session->Keys("Down");
  session->Type("Caf\xC3\xA9");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt R\xC3\xA9sum\xC3\xA9 f\xC3\xBCr M\xC3\xBCller\r\nb.txt Caf\xC3\xA9\r\n");
}

// A file a peer wrote in code page 866: the line typed over is written in
// that code page, and every other byte stays.
TEST_F(E2eSaveTest, ACodePage866FileIsSavedInCodePage866) {
  Files({"a.txt", "b.txt", "c.txt"});
  // "Отчёт за май" and "Письма" in code page 866.
  const std::string report = "a.txt \x8E\xE2\xE7\xF1\xE2 \xA7\xA0 \xAC\xA0\xA9\r\n";
  const std::string letters = "c.txt \x8F\xA8\xE1\xEC\xAC\xA0\r\n";
  tree.File("WORK/DESCRIPT.ION", report + "b.txt old\r\n" + letters);
  auto session = Start({"*.txt"}, {{"NOTIX_CODEPAGE", "866"}});
  session->Keys("Down");
  session->Keys("C-y");
  session->Type("Pay slips");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), report + "b.txt Pay slips\r\n" + letters);
}

TEST_F(E2eSaveTest, ADescriptionInAnyScriptIsShownAndEdited) {
  Files({"a.txt", "b.txt"});
  const std::string old = "a.txt \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC 5\r\n";
  tree.File("WORK/DESCRIPT.ION", old);
  auto session = Start({"*.txt"});
  EXPECT_TRUE(session->WaitFor("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC 5")) << session->Capture();
  session->Type("x");
  session->Keys("Down");
  session->Type("b");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt x\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC 5\r\nb.txt b\r\n");
}

}  // namespace
}  // namespace notix
