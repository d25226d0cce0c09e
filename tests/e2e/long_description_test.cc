// Descriptions longer than their field, edited in the real program in tmux:
// each row marks that there is more, the editor scrolls over the whole text,
// and the file gets exactly the edited texts, whole, with another program's
// data kept at the end of its line and untouched rows byte for byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/list_in_tmux.h"

namespace notix {
namespace {

// A terminal's size, and the cells of a row's description field there (the
// names take 12 columns, so the field runs from column 40 to the edge).
struct TerminalCase {
  int Columns;
  int Rows;
  std::size_t FieldCells;
};

class E2eLongDescriptionTest : public ListInTmuxTest,
                               public testing::WithParamInterface<TerminalCase> {
 protected:
  E2eLongDescriptionTest()
      : ListInTmuxTest({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}) {}

  // The screen row that lists `name`, from the description's column on.
  static std::string DescriptionShown(TmuxPane& pane, const std::string& name) {
    for (const std::string& row : pane.Rows()) {
      if (row.starts_with(name + " ")) return SubColumns(row, 39);
    }
    return "(no row for " + name + ")";
  }

  // `row` from its column `from` (counting from 0) on; ► takes one column
  // and three bytes.
  static std::string SubColumns(const std::string& row, std::size_t from) {
    std::size_t at = 0;
    for (std::size_t column = 0; column < from && at < row.size(); ++column) {
      at += row.compare(at, 3, "►") == 0 ? 3 : 1;
    }
    return row.substr(at);
  }
};

TEST_P(E2eLongDescriptionTest, LongDescriptionsAreEditedWholeAndOtherDataStaysLast) {
  const TerminalCase& terminal = GetParam();
  // What a field shows of a description longer than it.
  const auto marked = [&terminal](const std::string& desc) {
    return desc.substr(0, terminal.FieldCells - 1) + "►";
  };
  const std::string k93 =
      "Shopping list and ideas for the garden, collected over the summer of 2025, sorted by "
      "priority";
  // 600 characters in code page 437 (0x82 is é): words "é001 " to "é120".
  std::string k600;
  for (int i = 1; i <= 120; ++i) {
    char word[8];
    std::snprintf(word, sizeof word, "\x82%03d ", i);
    k600 += word;
  }
  k600.pop_back();
  k600 += "!";
  const std::string k40(40, 'm');
  const std::string untouched = "e.txt  " + k93 + "  \r\n";
  const std::string file = "a.txt " + k93 + "\r\nb.txt " + k600 +
                           "\r\nc.txt First line\\nSecond line\x04\xC2\r\nd.txt " + k40 + "\r\n" +
                           untouched;
  auto session = Start(file, terminal.Columns, terminal.Rows);

  // Each row shows its start and ► in its field's last cell; the other
  // program's data after the Ctrl-D is not shown.
  EXPECT_EQ(DescriptionShown(*session, "a.txt"), marked(k93));
  EXPECT_EQ(DescriptionShown(*session, "c.txt"), "First line\\nSecond line");
  EXPECT_EQ(DescriptionShown(*session, "d.txt"), k40);

  // a.txt at its end, then copied.
  session->Keys("End");
  session->Keys("BSpace");
  session->Type(".");
  EXPECT_TRUE(session->WaitFor("◄")) << session->Capture();
  session->Keys("C-c");
  // b.txt: its third word replaced, Home, End and a last character in its
  // place.
  session->Keys("Down");
  session->Keys("C-Right");
  session->Keys("C-Right");
  session->Keys("C-t");
  session->Type("mid ");
  session->Keys("End");
  session->Keys("BSpace");
  session->Type("?");
  session->Keys("Home");
  session->Type("<");
  // c.txt at its end, before the other program's data.
  session->Keys("Down");
  session->Keys("End");
  session->Type(", third");
  // d.txt: 40 columns ring the bell at the 41st.
  session->Keys("Down");
  session->Keys("End");
  session->Type("n");
  // e.txt: typed over, then put back with Ctrl-R.
  session->Keys("Down");
  session->Keys("C-y");
  session->Type("gone");
  session->Keys("C-r");
  // f.txt gets the copy of a.txt.
  session->Keys("Down");
  session->Keys("C-p");
  EXPECT_EQ(Bells(), 1);
  EXPECT_EQ(DescriptionShown(*session, "f.txt"), marked(k93));
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);

  const std::string editedA = k93.substr(0, k93.size() - 1) + ".";
  const std::string editedB = "<" + k600.substr(0, 10) + "mid " + k600.substr(15, 584) + "?";
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt " + editedA + "\r\nb.txt " + editedB +
                "\r\nc.txt First line\\nSecond line, third\x04\xC2\r\nd.txt " + k40 + "\r\n" +
                untouched + "f.txt " + editedA + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, E2eLongDescriptionTest,
                         testing::Values(TerminalCase{80, 25, 41}, TerminalCase{120, 40, 81}),
                         [](const testing::TestParamInfo<TerminalCase>& info) {
                           return std::to_string(info.param.Columns) + "x" +
                                  std::to_string(info.param.Rows);
                         });

}  // namespace
}  // namespace notix
