// What a real terminal shows when the presenter scrolls rows, inserts and
// deletes cells and erases: tmux, fed the program's own bytes, must show
// the list row for row as the program lists it without a terminal.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {
namespace {

constexpr int kRows = 25;
constexpr std::size_t kDescriptionColumn = 39;  // from 0

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class E2ePresenterTest : public testing::Test {
 protected:
  E2ePresenterTest() {
    tree.Dir("WORK");
    tree.Dir("state");
    std::string descriptions;
    for (int i = 1; i <= 60; ++i) {
      const std::string name = "f" + std::to_string(100 + i) + ".txt";
      tree.File("WORK/" + name, std::string(static_cast<std::size_t>(i * 37 % 500), 'x'));
      // Descriptions of many lengths, some missing.
      if (i % 4 != 0) descriptions += name + " note " + std::string(i % 23, 'a' + i % 26) + "\r\n";
    }
    tree.File("WORK/DESCRIPT.ION", descriptions);
    ProgramResult listed = RunProgram(NOTIX_BINARY, {"*.txt"}, tree.Path("WORK"), Env());
    std::istringstream lines(listed.Out);
    for (std::string line; std::getline(lines, line);) listing.push_back(TrimRight(line));
  }

  std::map<std::string, std::string> Env() const {
    return {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"NOTIX_COUNTRY", "001"}};
  }

  // The list rows show consecutive entries, each exactly as listed; the
  // first of them.
  std::size_t ExpectListWindow(TmuxSession& session, const std::string& context) {
    const std::vector<std::string> rows = session.Rows();
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(kRows)) << context;
    if (rows.size() != static_cast<std::size_t>(kRows)) return 0;
    std::size_t first = 0;
    while (first < listing.size() && listing[first] != rows[2]) ++first;
    EXPECT_LE(first + kRows - 2, listing.size()) << context << ": " << rows[2];
    for (int row = 3; row <= kRows && first + row - 3 < listing.size(); ++row) {
      EXPECT_EQ(rows[row - 1], listing[first + row - 3]) << context << ", row " << row;
    }
    return first;
  }

  TempTree tree;
  std::vector<std::string> listing;
};

TEST_F(E2ePresenterTest, ScrolledAndEditedRowsShowAsListed) {
  ASSERT_EQ(listing.size(), 60u);
  TmuxSession session(NOTIX_BINARY, {"*.txt"}, tree.Path("WORK"), Env(), tree.Path("state"), 80,
                      kRows);
  ASSERT_TRUE(session.WaitFor("F10 saves")) << session.Capture();
  ExpectListWindow(session, "start");

  for (int i = 0; i < 30; ++i) session.Keys("Down");
  ASSERT_TRUE(session.WaitFor(listing[30]));
  EXPECT_EQ(ExpectListWindow(session, "30 Downs"), 8u);
  for (int i = 0; i < 25; ++i) session.Keys("Up");
  ASSERT_TRUE(session.WaitFor(listing[5].substr(0, 8)));
  EXPECT_EQ(ExpectListWindow(session, "25 Ups"), 5u);
  session.Keys("PageDown");
  session.Keys("PageDown");
  ExpectListWindow(session, "two PgDn");

  // Typed at the start of a description, the rest of it moves right; erased
  // characters move it back.
  int row = session.Cursor().second;
  if (session.Rows()[row - 1].size() <= kDescriptionColumn) {
    session.Keys("Up");  // one with a description: only every fourth lacks one
    row = session.Cursor().second;
  }
  const std::string line = session.Rows()[row - 1];
  ASSERT_GT(line.size(), kDescriptionColumn) << line;
  auto edited = [&](const std::string& typed) {
    return line.substr(0, kDescriptionColumn) + typed + line.substr(kDescriptionColumn);
  };
  session.Type("abc");
  ASSERT_TRUE(session.WaitFor(edited("abc")));
  session.Keys("Left");
  session.Keys("Left");
  session.Keys("BSpace");
  session.Keys("DC");
  ASSERT_TRUE(session.WaitFor(edited("c")));
  EXPECT_EQ(session.Rows()[row - 1], edited("c"));
  session.Keys("Escape");  // the edit is dropped
  ASSERT_TRUE(session.WaitFor(line));
  ExpectListWindow(session, "the edit dropped");
  EXPECT_EQ(session.Rows()[row - 1], line);
  session.Keys("Escape");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
}  // namespace notix
