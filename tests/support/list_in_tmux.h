#pragma once
// The list over *.txt in a WORK directory of a temporary tree, run in tmux
// (80 x 25 unless told) on a description file the test writes, with every byte the
// program writes recorded so that its bells can be counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {

class ListInTmuxTest : public testing::Test {
 protected:
  // WORK holds a file named each of `names`.
  explicit ListInTmuxTest(const std::vector<std::string>& names) {
    tree.Dir("WORK");
    tree.Dir("state");
    for (const std::string& name : names) tree.File("WORK/" + name, "x");
  }

  // The list on `descriptions` in a terminal of `columns` by `rows`, with
  // every byte it writes from then on recorded.
  std::unique_ptr<TmuxSession> Start(const std::string& descriptions, int columns = 80,
                                     int rows = 25) {
    tree.File("WORK/DESCRIPT.ION", descriptions);
    auto session = std::make_unique<TmuxSession>(
        NOTIX_BINARY, std::vector<std::string>{"*.txt"}, tree.Path("WORK"),
        std::map<std::string, std::string>{{"NOTIX_DRIVES", "C=" + tree.Root()},
                                           {"NOTIX_COUNTRY", "001"}},
        tree.Path("state"), columns, rows);
    EXPECT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
    session->RecordOutput(tree.Path("state/output"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return session;
  }

  // The bells rung since Start.
  long Bells() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string output = tree.Read("state/output");
    return std::count(output.begin(), output.end(), '\a');
  }

  TempTree tree;
};

}  // namespace notix
