// Directories and files whose names another user chose: backslashes, "..",
// colons, Latin-1 and CJK bytes beside the names they would read as, and a
// working directory whose name is flipped to a link while the program runs.
// The real program, as root and as an ordinary user, lists and writes the
// directory it is in and the file it is given, and nothing else.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "codepage/cp437.h"
#include "support/pty_program.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Every regular file and link below `root`, with its content or target.
std::map<std::string, std::string> Contents(const TempTree& tree) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.Root())) {
    const std::string relative = fs::relative(entry.path(), tree.Root()).string();
    if (entry.is_symlink()) {
      contents[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      contents[relative] = tree.Read(relative);
    }
  }
  return contents;
}

// What changed between two snapshots: the paths whose content differs.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, content] : after) {
    const auto old = before.find(path);
    if (old == before.end() || old->second != content) changed.push_back(path);
  }
  for (const auto& [path, content] : before) {
    if (!after.contains(path)) changed.push_back(path);
  }
  return changed;
}

class E2eHostileNamesTest : public testing::Test {
 protected:
  E2eHostileNamesTest() {
    // Nobody must reach the tree and run the program: a copy of it stands
    // in the tree, wherever the build is.
    chmod(tree.Root().c_str(), 0755);
    fs::copy_file(NOTIX_BINARY, tree.Path("notix"));
    chmod(tree.Path("notix").c_str(), 0755);
  }

  // The program run in `dir` (a path below the tree, or any path) as root
  // or as nobody, in a UTF-8 locale, with the tree as drive C:.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& dir,
                    bool asNobody = false) {
    const std::map<std::string, std::string> env = {{"NOTIX_DRIVES", "C=" + tree.Root()},
                                                    {"LC_ALL", "C.UTF-8"}};
    if (!asNobody) return RunProgram(tree.Path("notix"), args, dir, env);
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                    tree.Path("notix")};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/setpriv", all, dir, env);
  }

  // The list started in `dir` on a terminal, `typed` into the first row's
  // description, and F10; the exit code.
  int SaveFromTheList(const std::string& dir, const std::string& typed) {
    PtyProgram program(tree.Path("notix"), {"*.txt"}, dir,
                       {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"ESCDELAY", "50"}});
    if (!program.WaitForOutput("F10 saves")) return -1;
    program.Type(typed);
    program.Type("\x1b[21~");
    return program.WaitForExit();
  }

  // Every entry below the tree given to nobody.
  void GiveToNobody() {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.Root())) {
      lchown(entry.path().c_str(), kNobody, kNobody);
    }
  }

  TempTree tree;
};

TEST_F(E2eHostileNamesTest, EachDirectoryIsListedAndSavedIntoItselfAndNowhereElse) {
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本: no DOS name
  const struct {
    std::string dir;
    std::string lookAlike;  // where reading its name as DOS text leads
  } cases[] = {
      // Three levels below the root, the name reads as the way to srv\victim.
      {"a/b/x\\..\\..\\..\\srv\\victim", "srv/victim"},
      {"a\\b", "a/b"},
      // Latin-1 é is no UTF-8; read as code page 437 it is Θ.
      {"caf\xE9", "caf\xCE\x98"},
      // UTF-8 with no code page 437 form; its bytes read as code page 437.
      {japanese, Cp437ToUtf8(japanese)},
  };
  int mark = 0;
  for (const auto& c : cases) {
    for (const std::string& dir : {c.dir, c.lookAlike}) {
      tree.Dir(dir);
      tree.File(dir + "/a.txt", "x");
      tree.File(dir + "/mark" + std::to_string(++mark) + ".txt", "x");
    }
  }
  GiveToNobody();
  mark = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.dir));
    const std::string own = "mark" + std::to_string(++mark) + ".txt";
    const std::string lookAlikes = "mark" + std::to_string(++mark) + ".txt";
    const std::string desc = c.dir + "/DESCRIPT.ION";
    const auto before = Contents(tree);
    for (bool asNobody : {false, true}) {
      const ProgramResult listed = Run({}, tree.Path(c.dir), asNobody);
      EXPECT_EQ(listed.ExitCode, 0) << listed.Err;
      EXPECT_NE(listed.Out.find(own), std::string::npos) << listed.Out;
      EXPECT_EQ(listed.Out.find(lookAlikes), std::string::npos) << listed.Out;
    }
    // Nobody first, whose file root may then rewrite.
    EXPECT_EQ(Run({"--set", "a.txt", "by nobody"}, tree.Path(c.dir), true).ExitCode, 0);
    EXPECT_EQ(tree.Read(desc), "a.txt by nobody\r\n");
    EXPECT_EQ(Run({"--set", "a.txt", "by root"}, tree.Path(c.dir)).ExitCode, 0);
    EXPECT_EQ(tree.Read(desc), "a.txt by root\r\n");
    EXPECT_EQ(Run({"--get", "a.txt"}, tree.Path(c.dir)).Out, "a.txt\tby root\n");
    // Typed where the description begins.
    EXPECT_EQ(SaveFromTheList(tree.Path(c.dir), "list, "), 0);
    EXPECT_EQ(tree.Read(desc), "a.txt list, by root\r\n");
    EXPECT_EQ(Changed(before, Contents(tree)), std::vector<std::string>{desc});
  }
}

// A program that re-opened its directory by the name it had at start-up
// would, now and then, write into the link's target.
TEST_F(E2eHostileNamesTest, AWorkingDirectoryFlippedToALinkIsStillTheOneWritten) {
  tree.Dir("top/work");
  tree.File("top/work/a.txt", "x");
  tree.Dir("top/other");
  tree.File("top/other/a.txt", "x");
  const std::string work = tree.Path("top/work");
  const std::string parked = tree.Path("top/parked");
  const std::string other = tree.Path("top/other");
  // Each run starts in the directory itself, whatever it is called then.
  const int held = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string start = "/proc/self/fd/" + std::to_string(held);
  std::atomic<bool> stop = false;
  std::thread flipper([&] {
    while (!stop) {
      if (rename(work.c_str(), parked.c_str()) != 0) continue;
      symlink(other.c_str(), work.c_str());
      std::this_thread::yield();
      unlink(work.c_str());
      rename(parked.c_str(), work.c_str());
    }
  });
  constexpr int kRounds = 200;
  int failedRuns = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (Run({"--set", "a.txt", "round " + std::to_string(round)}, start).ExitCode != 0) {
      ++failedRuns;
    }
  }
  constexpr int kListRounds = 10;
  for (int round = 0; round < kListRounds; ++round) {
    if (SaveFromTheList(start, "l") != 0) ++failedRuns;
  }
  stop = true;
  flipper.join();
  close(held);
  EXPECT_EQ(failedRuns, 0);
  EXPECT_FALSE(tree.Exists("top/other/DESCRIPT.ION"));
  EXPECT_EQ(
      tree.Read("top/work/DESCRIPT.ION"),
      "a.txt " + std::string(kListRounds, 'l') + "round " + std::to_string(kRounds - 1) + "\r\n");
}

// FILE is a host path: the bytes after its last "/" are the name, whatever
// they hold; a directory given with a trailing "/" is that directory.
TEST_F(E2eHostileNamesTest, ScriptCommandsTakeTheFileAsTheHostNamesIt) {
  tree.Dir("WORK/sub");
  tree.File("WORK/sub/x.txt", "x");
  tree.File("WORK/sub\\x.txt", "x");
  tree.File("WORK/c:x.txt", "x");
  tree.Dir("WORK/node-v22");
  tree.Dir("WORK/a\\b");
  tree.Dir("WORK/a/b");
  tree.Dir("Downloads/tmp");
  const std::string work = tree.Path("WORK");
  const auto before = Contents(tree);
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--set", "sub\\x.txt", "backslash"}, ""},
      {{"--set", "c:x.txt", "colon"}, ""},
      {{"--set", "node-v22/", "Node 22"}, ""},
      {{"--set", "a\\b/", "backslash directory"}, ""},
      {{"--set", "../Downloads/tmp/", "temporary"}, ""},
      {{"--set", "sub/x.txt", "in sub"}, ""},
      {{"--set", tree.Path("WORK/sub/"), "sub itself"}, ""},
      {{"--get", "sub\\x.txt", "c:x.txt", "node-v22/", "a\\b", "../Downloads/tmp/", "sub/x.txt",
        "sub"},
       // --get escapes a backslash of a name as \\.
       "sub\\\\x.txt\tbackslash\nc:x.txt\tcolon\nnode-v22/\tNode 22\na\\\\b\tbackslash directory\n"
       "../Downloads/tmp/\ttemporary\nsub/x.txt\tin sub\nsub\tsub itself\n"},
      {{"--get", "sub/../node-v22", "./sub/.", "../WORK/sub/.."},
       "sub/../node-v22\tNode 22\n./sub/.\tsub itself\n../WORK/sub/..\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = Run(c.args, work);
    EXPECT_EQ(result.ExitCode, 0) << c.args[1] << result.Err;
    EXPECT_EQ(result.Out, c.out) << c.args[1];
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "sub\\x.txt backslash\r\nc:x.txt colon\r\nnode-v22 Node 22\r\n"
            "a\\b backslash directory\r\nsub sub itself\r\n");
  EXPECT_EQ(tree.Read("WORK/sub/DESCRIPT.ION"), "x.txt in sub\r\n");
  EXPECT_EQ(tree.Read("Downloads/DESCRIPT.ION"), "tmp temporary\r\n");
  EXPECT_EQ(Changed(before, Contents(tree)),
            (std::vector<std::string>{"Downloads/DESCRIPT.ION", "WORK/DESCRIPT.ION",
                                      "WORK/sub/DESCRIPT.ION"}));

  for (const char* file : {"sub\\x.txt", "a\\b/", "c:x.txt"}) {
    EXPECT_EQ(Run({"--remove", file}, work).ExitCode, 0) << file;
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "node-v22 Node 22\r\nsub sub itself\r\n");
  // The root has no directory above it to be described in.
  EXPECT_EQ(Run({"--get", "/"}, work).ExitCode, 1);
}

// The failure report is the program's own: it names the file as the host
// spells it, never in a DOS form that hides what the name holds.
TEST_F(E2eHostileNamesTest, AFailedSaveNamesTheFileAsTheHostSpellsIt) {
  const std::string dir = "P\xC3\xA9/D\\x";  // Pé/D\x
  tree.Dir(dir + "/DESCRIPT.ION");           // no file to replace
  tree.File(dir + "/a.txt", "x");
  const ProgramResult set = Run({"--set", dir + "/a.txt", "text"}, tree.Root());
  EXPECT_EQ(set.ExitCode, 5);
  EXPECT_EQ(set.Err,
            "NOTIX: failure 5 (not a regular file) while replacing " + dir + "/DESCRIPT.ION\n");

  PtyProgram program(tree.Path("notix"), {"*.txt"}, tree.Path(dir),
                     {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"ESCDELAY", "50"}});
  ASSERT_TRUE(program.WaitForOutput("F10 saves"));
  program.Type("text\x1b[21~");
  EXPECT_EQ(program.WaitForExit(), 5);
  EXPECT_NE(program.Output().find("while replacing " + tree.Path(dir + "/DESCRIPT.ION") + "\r\n"),
            std::string::npos)
      << program.Output();
}

}  // namespace
}  // namespace notix
