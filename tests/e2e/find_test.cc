// Searching descriptions through a tree: notix --find, the real program
// over real directories, run as an ordinary user so that a directory it may
// not read is one.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

class E2eFindTest : public testing::Test {
 protected:
  E2eFindTest() {
    // nobody reaches the tree and runs a copy of the program in it.
    chmod(tree.Root().c_str(), 0755);
    std::filesystem::copy_file(NOTIX_BINARY, tree.Path("notix"));
    chmod(tree.Path("notix").c_str(), 0755);
    tree.Dir("TOP");
  }

  ProgramResult Find(std::vector<std::string> args, const std::string& locale = "C.UTF-8",
                     const std::string& dir = "TOP") {
    args.insert(args.begin(),
                {"--clear-groups", "--regid=65534", "--reuid=65534", tree.Path("notix"), "--find"});
    return RunProgram("/usr/bin/setpriv", args, tree.Path(dir), {{"LC_ALL", locale}});
  }

  // A tree as users have them: a UTF-8 file with a quoted long name, a
  // record of a file that is gone and one with another program's data; a
  // code page 437 file under another spelling; a deep directory; a link
  // to a directory and a loop of links.
  void MakeTree() {
    tree.File("TOP/DESCRIPT.ION",
              "report.doc Quarterly Invoice summary\r\n"
              "\"long name.txt\" the invoice, copied \xE2\x80\x94 twice\r\n"
              "gone.txt invoice of a file that is gone\r\n"
              "plain.txt nothing here\r\n"
              "ctrl.txt before\x04invoice in another program's data\r\n"
              "data.txt an invoice\x04\x01secret\r\n");
    tree.Dir("TOP/OLD");
    tree.File("TOP/OLD/descript.ion", "NOTE.TXT Rechnung f\x81r INVOICE 7\r\n");
    std::filesystem::create_directory_symlink("..", tree.Path("TOP/OLD/loop"));
    std::filesystem::create_directory_symlink("OLD", tree.Path("TOP/LINK"));
    // A description file that is a link is not read.
    tree.Dir("TOP/LINKED");
    std::filesystem::create_symlink("../DESCRIPT.ION", tree.Path("TOP/LINKED/DESCRIPT.ION"));
    tree.Dir("TOP/DEEP/A/B");
    tree.File("TOP/DEEP/A/B/DESCRIPT.ION", "x.txt an\tinvoice\x1B[2J\n");
  }

  TempTree tree;
};

constexpr std::string_view kTopLines =
    "report.doc\tQuarterly Invoice summary\n"
    "long name.txt\tthe invoice, copied \xE2\x80\x94 twice\n"
    "gone.txt\tinvoice of a file that is gone\n"
    "data.txt\tan invoice\n";
constexpr std::string_view kDeepLine = "DEEP/A/B/x.txt\tan\\tinvoice\\x1B[2J\n";
constexpr std::string_view kOldLine = "OLD/NOTE.TXT\tRechnung f\xC3\xBCr INVOICE 7\n";

TEST_F(E2eFindTest, EveryRecordBelowIsFoundOnceWithoutFollowingLinks) {
  MakeTree();
  const ProgramResult found = Find({"-r", "INVOICE"});
  EXPECT_EQ(found.Err, "");
  EXPECT_EQ(found.Out, std::string(kTopLines) + std::string(kDeepLine) + std::string(kOldLine));
  EXPECT_EQ(found.ExitCode, 0);
  // Without -r, the directory alone.
  EXPECT_EQ(Find({"invoice"}).Out, kTopLines);
  // Directories named: their paths begin as given.
  const ProgramResult named = Find({"invoice", "-r", "OLD", "DEEP/A/"}, "C.UTF-8");
  EXPECT_EQ(named.Out,
            "OLD/NOTE.TXT\tRechnung f\xC3\xBCr INVOICE 7\nDEEP/A/B/x.txt\tan\\tinvoice"
            "\\x1B[2J\n");
  // An absolute path, and a link named on the command line is followed.
  EXPECT_EQ(Find({"rechnung", tree.Path("TOP/LINK")}).Out,
            tree.Path("TOP/LINK") + "/NOTE.TXT\tRechnung f\xC3\xBCr INVOICE 7\n");
}

TEST_F(E2eFindTest, CaseFoldsBeyondAsciiAndTheLocaleDecidesTheOutput) {
  MakeTree();
  EXPECT_EQ(Find({"-r", "RECHNUNG FÜR"}).Out, kOldLine);
  EXPECT_EQ(Find({"-r", "\xE2\x80\x94 TWICE"}).Out,
            "long name.txt\tthe invoice, copied \xE2\x80\x94 twice\n");
  // In the C locale text is code page 437, as the file is: its bytes from
  // 0x80 to 0x9F are escaped, as they could be controls to the terminal.
  EXPECT_EQ(Find({"-r", "F\x9Ar"}, "C").Out, "OLD/NOTE.TXT\tRechnung f\\x81r INVOICE 7\n");
}

TEST_F(E2eFindTest, ExitCodesAsGrepGivesThem) {
  MakeTree();
  const ProgramResult none = Find({"-r", "no such words"});
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_EQ(none.Out + none.Err, "");
  // Another program's data is not searched.
  EXPECT_EQ(Find({"-r", "secret"}).ExitCode, 1);
  EXPECT_EQ(Find({"-r", "another program"}).ExitCode, 1);

  const ProgramResult missing = Find({"quarterly", ".", "NOWHERE"});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Out, "./report.doc\tQuarterly Invoice summary\n");
  EXPECT_EQ(missing.Err, "NOTIX: NOWHERE: No such file or directory\n");

  for (const std::vector<std::string>& malformed :
       {std::vector<std::string>{}, {"-r"}, {"-x", "invoice"}, {"--regex", "(unclosed"}}) {
    const ProgramResult result = Find(malformed);
    EXPECT_EQ(result.ExitCode, 2) << testing::PrintToString(malformed);
    EXPECT_EQ(result.Out, "");
    EXPECT_TRUE(result.Err.starts_with("NOTIX: ")) << result.Err;
  }
  // "--" lets the text begin with a dash.
  tree.File("TOP/DEEP/DESCRIPT.ION", "a.txt -r and more\n");
  EXPECT_EQ(Find({"--", "-R AND"}, "C.UTF-8", "TOP/DEEP").Out, "a.txt\t-r and more\n");
}

TEST_F(E2eFindTest, AnUnreadableDirectoryIsReportedAndPassedOver) {
  MakeTree();
  tree.Dir("TOP/LOCKED/INSIDE");
  tree.File("TOP/LOCKED/DESCRIPT.ION", "a.txt invoice\n");
  chmod(tree.Path("TOP/LOCKED").c_str(), 0700);
  // Readable, but its description file is not.
  tree.File("TOP/DEEP/DESCRIPT.ION", "b.txt invoice\n");
  chmod(tree.Path("TOP/DEEP/DESCRIPT.ION").c_str(), 0600);
  const ProgramResult found = Find({"-r", "invoice"});
  EXPECT_EQ(found.ExitCode, 2);
  EXPECT_EQ(found.Out, std::string(kTopLines) + std::string(kDeepLine) + std::string(kOldLine));
  EXPECT_EQ(found.Err,
            "NOTIX: DEEP/DESCRIPT.ION: Permission denied\n"
            "NOTIX: LOCKED: Permission denied\n");
}

TEST_F(E2eFindTest, RegularExpressionsAreExtendedAndCountCharacters) {
  MakeTree();
  EXPECT_EQ(Find({"-r", "--regex", "^rechnung f.r invoice [0-9]$"}).Out, kOldLine);
  EXPECT_EQ(Find({"--regex", "(quarterly|gone)"}).Out,
            "report.doc\tQuarterly Invoice summary\ngone.txt\tinvoice of a file that is gone\n");
  // In the C locale too a pattern counts characters, not bytes (the dash
  // is three bytes of UTF-8).
  EXPECT_EQ(Find({"--regex", "copied . twice"}, "C").ExitCode, 0);
  EXPECT_EQ(Find({"--regex", "copied ... twice"}, "C").ExitCode, 1);
  EXPECT_EQ(Find({"--regex", "secret|program"}).ExitCode, 1);
}

}  // namespace
}  // namespace notix
