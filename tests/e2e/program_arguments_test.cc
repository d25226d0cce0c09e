// The program's arguments as a Linux user gives them, in whole runs: the
// long options, host paths, and the messages that end a run before it starts.

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {
namespace {

// Each test gets a fresh tree. WORK is where every run starts, and My Documents holds a.txt and
// b.doc. My Documents lies outside WORK but under the tree root, which the default NOTIX_DRIVES
// maps to C:.
class E2eProgramArgumentsTest : public testing::Test {
 protected:
  E2eProgramArgumentsTest() {
    tree.Dir("WORK");
    tree.Dir("My Documents");
    tree.File("My Documents/a.txt");
    tree.File("My Documents/b.doc");
  }

  // A run in WORK with C: the tree, or with `drives` instead.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& drives = "") {
    // An empty `drives` means the default mapping, so no run here passes NOTIX_DRIVES empty; the
    // first test's loop uses std::string() to get that default.
    return RunProgram(NOTIX_BINARY, args, tree.Path("WORK"),
                      {{"NOTIX_DRIVES", drives.empty() ? "C=" + tree.Root() : drives}});
  }

  // The names the listing shows, one per line.
  static std::string Names(const std::string& listing) {
    std::string names;
    // Each pass jumps just past the next newline; for output ending in a newline the last jump
    // lands on size() and ends the loop. Example: "a.txt 12\nb.doc 3\n" gives "a.txt\nb.doc\n".
    for (std::size_t pos = 0; pos < listing.size(); pos = listing.find('\n', pos) + 1) {
      names += listing.substr(pos, listing.find(' ', pos) - pos) + "\n";
    }
    return names;
  }

  TempTree tree;
};

TEST_F(E2eProgramArgumentsTest, HelpAndVersionAnswerOnStandardOutputWithoutScanning) {
  const std::string usage = Run({"/?"}).Out;
  // The first 19 bytes are the banner line with its newline; the whole /? screen is the text
  // --help must start with.
  ASSERT_EQ(usage.substr(0, 19), "NOTIX Version 1.08\n");
  // Broken drives would end any run that set itself up: these do not.
  for (const std::string& drives : {std::string(), std::string("C=relative")}) {
    ProgramResult help = Run({"--help"}, drives);
    EXPECT_EQ(help.ExitCode, 0) << drives;
    EXPECT_EQ(help.Err, "") << drives;
    EXPECT_EQ(help.Out.substr(0, usage.size()), usage) << drives;
    for (const char* mention :
         {"NOTIX_DRIVES", "NOTIX_COUNTRY", "NOTIX_CODEPAGE", "LC_TIME", "ESCDELAY", "'*.txt;*.doc'",
          "--version", "hidden", "'*.tar.gz'", "--find -r", "F7", "--xattr-export"}) {
      // Searching from usage.size() requires each mention in the text --help adds after the usage
      // screen.
      EXPECT_NE(help.Out.find(mention, usage.size()), std::string::npos) << mention;
    }
    ProgramResult version = Run({"--version"}, drives);
    EXPECT_EQ(version.ExitCode, 0) << drives;
    EXPECT_EQ(version.Out, "notix 1.08\n") << drives;
    EXPECT_EQ(version.Err, "") << drives;
  }
  // Among other arguments too; the first long option answers.
  EXPECT_EQ(Run({"*.txt", "--version", "--help"}).Out, "notix 1.08\n");
  // A DOS switch before it does not stop --help from answering.
  EXPECT_EQ(Run({"/12", "--help"}).Out.substr(0, usage.size()), usage);
  // It ends with where the manual is, installed or not.
  const std::string help = Run({"-h"}).Out;
  EXPECT_EQ(help, Run({"--help"}).Out);
  // rfind from size() - 2 skips the final newline and finds the one before it, so the substring is
  // the last line alone.
  EXPECT_EQ(help.substr(help.rfind('\n', help.size() - 2) + 1),
            "The manual: man notix once installed; in the source tree, man -l doc/notix.1\n");
  // The DOS help switches keep the usage screen and its code.
  for (const char* helpSwitch : {"/?", "-?"}) {
    ProgramResult result = Run({helpSwitch});
    EXPECT_EQ(result.Out, usage) << helpSwitch;
    // Exit code 5 and the usage screen alone, where --help gives 0 and a longer text.
    EXPECT_EQ(result.ExitCode, 5) << helpSwitch;
  }
}

TEST_F(E2eProgramArgumentsTest, AnOptionNotixDoesNotKnowIsAnErrorWithAHint) {
  tree.File("WORK/setup.sh");
  const std::string hint = " (notix --help lists the options)\n";
  // An unknown long option, a bare "--", or a --get or --find after another argument fails with
  // exit 2, nothing on standard output and the given line on standard error.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--gte", "setup.sh"}, "NOTIX: --gte is no option of notix" + hint},
      {{"setup.sh", "--"}, "NOTIX: -- is no option of notix" + hint},
      {{"--gte", "--help"}, "NOTIX: --gte is no option of notix" + hint},  // the first decides
      {{"*.sh", "--get", "x"}, "NOTIX: --get must be the first argument" + hint},
      {{"*.sh", "--find", "x"}, "NOTIX: --find must be the first argument" + hint},
      {{"--\x1b]2;owned\x07"}, "NOTIX: --\\x1B]2;owned\\x07 is no option of notix" + hint},
  };
  for (const auto& c : cases) {
    ProgramResult result = Run(c.args);
    EXPECT_EQ(result.ExitCode, 2) << c.args[0];
    EXPECT_EQ(result.Out, "") << c.args[0];
    EXPECT_EQ(result.Err, c.err) << c.args[0];
  }
  // Once a help option comes first, a later unknown option does not change its exit code.
  EXPECT_EQ(Run({"--help", "--gte"}).ExitCode, 0);
  EXPECT_EQ(Run({"/?", "--gte"}).ExitCode, 5);
  // A switch with one dash is still a switch of the command line.
  EXPECT_EQ(Names(Run({"-x", "setup.sh"}).Out), "setup.sh\n");
}

TEST_F(E2eProgramArgumentsTest, AnAnswerThatCannotBeWrittenFails) {
  // Writing to /dev/full fails for lack of space; ">&-" starts the program with standard output
  // closed.
  for (const char* redirect : {" > /dev/full", " >&-"}) {
    for (const char* option : {" --help", " --version"}) {
      const std::string command = std::string(NOTIX_BINARY) + option + redirect;
      // Run through /bin/sh so the redirections apply to NOTIX itself.
      ProgramResult result = RunProgram("/bin/sh", {"-c", command}, tree.Path("WORK"));
      EXPECT_NE(result.ExitCode, 0) << command;
      // rfind from position 0 can only match at the start, so the message must begin with the
      // prefix.
      EXPECT_EQ(result.Err.rfind("NOTIX: failure ", 0), 0u) << result.Err;
      EXPECT_NE(result.Err.find("standard output"), std::string::npos) << result.Err;
    }
  }
}

TEST_F(E2eProgramArgumentsTest, HelpOnATerminalIsPlainTextAndLeavesTheModes) {
  tree.Dir("state");
  // Tall enough for the whole text, which starts on the first row.
  TmuxSession session(NOTIX_BINARY, {"--help"}, tree.Path("WORK"), {}, tree.Path("state"), 80, 90);
  EXPECT_EQ(session.WaitForExit(), 0);
  std::vector<std::string> rows = session.Rows();
  ASSERT_GT(rows.size(), 30u);
  EXPECT_EQ(rows[0], "NOTIX Version 1.08");
  EXPECT_NE(session.Capture().find("The manual: man notix"), std::string::npos)
      << session.Capture();
  // The terminal's stty settings after the run must equal those before it.
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

TEST_F(E2eProgramArgumentsTest, HostPathsListTheirDirectory) {
  const std::string documents = tree.Path("My Documents");
  // A directory lists all its entries, . and .. too. A pattern after ';' applies to the same
  // directory. A path through ".." and "." still reaches My Documents.
  const struct {
    std::vector<std::string> args;
    std::string names;
  } cases[] = {
      {{documents}, ".\n..\na.txt\nb.doc\n"},  // one argument, blank and all
      {{"/24", documents + "/*.txt", ";", "*.doc"}, "a.txt\nb.doc\n"},
      {{tree.Path("WORK/../My Documents/./*.doc")}, "b.doc\n"},
      {{"/x", documents + "/*.doc"}, "b.doc\n"},  // an unknown switch is still ignored
  };
  for (const auto& c : cases) {
    ProgramResult result = Run(c.args);
    EXPECT_EQ(result.ExitCode, 0) << c.args.back();
    EXPECT_EQ(result.Err, "") << c.args.back();
    EXPECT_EQ(Names(result.Out), c.names) << c.args.back();
  }
}

TEST_F(E2eProgramArgumentsTest, HostPathsThatNameNothingFailClearly) {
  const std::string hostPath = "NOTIX: the host path ";
  const std::string onNoDrive = " lies on no mapped drive\n";
  // Maps C: to the file system root, so every absolute path lies on a drive and a missing one is
  // named as a DOS path, exit 3.
  const std::string hostRoot = "C=/";
  // A pattern matching nothing is a message on standard output with exit 0. A path outside the
  // mapped tree fails on standard error with exit 1. That includes a path climbing above the tree
  // with "..". Its control bytes are shown as '?'.
  const struct {
    std::vector<std::string> args;
    std::string drives;
    std::string out;
    std::string err;
    int exitCode;
  } cases[] = {
      {{tree.Path("WORK/*.xyz")}, "", "NOTIX: File(s) not found - c:\\work\\*.xyz\n", "", 0},
      {{"/no/such/dir"}, hostRoot, "NOTIX: Directory not found - c:\\no\\such\\dir\n", "", 3},
      {{"/no/dir/*.txt"}, hostRoot, "NOTIX: Directory not found - c:\\no\\dir\\*.txt\n", "", 3},
      {{"/etc/default"}, "", "", hostPath + "/etc/default" + onNoDrive, 1},
      {{"*.txt", ";", "/hom/ann/docs"}, "", "", hostPath + "/hom/ann/docs" + onNoDrive, 1},
      {{tree.Path("WORK/../..")}, "", "", hostPath + tree.Path("WORK/../..") + onNoDrive, 1},
      {{"/etc/\x1b[2J\x07"}, "", "", hostPath + "/etc/?[2J?" + onNoDrive, 1},
  };
  for (const auto& c : cases) {
    ProgramResult result = Run(c.args, c.drives);
    EXPECT_EQ(result.ExitCode, c.exitCode) << c.args.back();
    EXPECT_EQ(result.Out, c.out) << c.args.back();
    EXPECT_EQ(result.Err, c.err) << c.args.back();
  }
}

TEST_F(E2eProgramArgumentsTest, StartUpMessagesCarryTheProgramNameOnce) {
  // Mapping C: to ELSEWHERE leaves WORK on no mapped drive.
  tree.Dir("ELSEWHERE");
  // The shell enters gone, removes it, then execs NOTIX there, so its working directory no longer
  // exists.
  tree.Dir("gone");
  const std::string sh = "/bin/sh";
  const struct {
    ProgramResult result;
    std::string cause;
  } cases[] = {
      {Run({}, "C=relative/path"), "NOTIX_DRIVES: malformed entry \"C=relative/path\""},
      {Run({}, "C=" + tree.Path("ELSEWHERE")),
       "the working directory " + tree.Path("WORK") + " lies on no mapped drive"},
      {RunProgram(sh, {"-c", "cd gone && rmdir ../gone && exec " NOTIX_BINARY}, tree.Root()),
       "the working directory cannot be read"},
      {Run({"/etc/default"}), "the host path /etc/default lies on no mapped drive"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.ExitCode, 1) << c.cause;
    EXPECT_EQ(c.result.Out, "") << c.cause;
    // 7 is the length of "NOTIX: ", so the message must start with the prefix followed by the
    // cause.
    EXPECT_EQ(c.result.Err.substr(0, 7 + c.cause.size()), "NOTIX: " + c.cause) << c.result.Err;
    // Exactly one newline: the whole message is that one line.
    EXPECT_EQ(std::count(c.result.Err.begin(), c.result.Err.end(), '\n'), 1) << c.result.Err;
  }
}

}  // namespace
}  // namespace notix
