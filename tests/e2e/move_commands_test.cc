// Descriptions that follow their files: the real program moves, copies and
// removes real files, as root and as nobody, across a real second file
// system (a tmpfs, read-only or full where a row needs it), and every
// description file is compared byte for byte afterwards.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/child_process.h"
#include "support/file_facts.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

namespace fs = std::filesystem;

// What a row needs of the second file system, FAR.
enum class Far { kNone, kWritable, kReadOnly, kFull };

// One run of the program and everything that must hold after it; the test goes through every row
// in order, each on a freshly built tree.
struct MoveRow {
  // Printed by SCOPED_TRACE together with ", as root" or ", as nobody", so a failure names its
  // row.
  const char* What;
  Far Needs;
  bool DestHasA;  // DEST holds an a.txt with a record of its own
  // The arguments after the program's path; they run with WORK as the working directory, so paths
  // like "../DEST" are relative to it.
  std::vector<std::string> Args;
  // The exit code the run must end with: 0 when everything went through, 1 when some operand was
  // refused or failed.
  int Exit;
  // Files afterwards, below the tree: their bytes, or nothing when absent.
  std::map<std::string, std::optional<std::string>> Files;
  std::map<std::string, std::string> Links;  // symbolic links afterwards, and their targets
  std::string Err;                           // a part of standard error
};

// WORK's description file: UTF-8 with LF, another program's data on a.txt's line.
const std::string kWork =
    "a.txt Caf\xC3\xA9 notes \x04\x01"
    "extra\ntree A tree\nlink A link\nkeep.txt Other line\n";
// kWork with a.txt's whole line removed and the other lines in their order, as WORK is left once
// a.txt has gone.
const std::string kWorkWithoutA = "tree A tree\nlink A link\nkeep.txt Other line\n";
// DEST's: code page 437 (0x82 is é) with CR LF.
const std::string kDest = "old.txt Kept \x82\r\n";
// a.txt's record as DEST must receive it. The UTF-8 é (C3 A9) becomes the single byte 0x82, LF
// becomes CR LF, and the other program's data after \x04 is carried byte for byte.
const std::string kACarriedTo437 =
    "a.txt Caf\x82 notes \x04\x01"
    "extra\r\n";
const std::string kDestWithOwnA = "A.TXT Old a\r\n" + kDest;
// tree's own description file: every row that moves or copies tree expects it unchanged at the new
// place, and on a copy at the old one too.
const std::string kInner = "inner.txt inside\r\n";

// In the row across file systems FAR has no description file beforehand and ends with one in UTF-8
// with CR LF. In the failing rows the sources and WORK's description stay exactly as built. In the
// description-does-not-fit row, x.txt itself arrives while its record stays in FAR/in.
const MoveRow kRows[] = {
    {"a file into a directory in code page 437 with CR LF",
     Far::kNone,
     false,
     {"--mv", "a.txt", "../DEST"},
     0,
     {{"WORK/DESCRIPT.ION", kWorkWithoutA},
      {"DEST/DESCRIPT.ION", kDest + kACarriedTo437},
      {"DEST/a.txt", "a"},
      {"WORK/a.txt", std::nullopt}},
     {},
     ""},
    {"a directory tree, under a new name",
     Far::kNone,
     false,
     {"--mv", "tree", "../DEST/forest"},
     0,
     {{"WORK/DESCRIPT.ION",
       "a.txt Caf\xC3\xA9 notes \x04\x01"
       "extra\nlink A link\nkeep.txt Other line\n"},
      {"DEST/DESCRIPT.ION", kDest + "forest A tree\r\n"},
      {"DEST/forest/DESCRIPT.ION", kInner},
      {"DEST/forest/inner.txt", "inner"},
      {"WORK/tree", std::nullopt}},
     {},
     ""},
    {"a symbolic link, moved as a link",
     Far::kNone,
     false,
     {"--mv", "link", "../DEST"},
     0,
     {{"WORK/DESCRIPT.ION",
       "a.txt Caf\xC3\xA9 notes \x04\x01"
       "extra\ntree A tree\nkeep.txt Other line\n"},
      {"DEST/DESCRIPT.ION", kDest + "link A link\r\n"},
      {"WORK/a.txt", "a"}},
     {{"DEST/link", "a.txt"}},
     ""},
    {"a file and a tree copied",
     Far::kNone,
     false,
     {"--cp", "a.txt", "tree", "../DEST"},
     0,
     {{"WORK/DESCRIPT.ION", kWork},
      {"DEST/DESCRIPT.ION", kDest + kACarriedTo437 + "tree A tree\r\n"},
      {"DEST/tree/DESCRIPT.ION", kInner},
      {"WORK/tree/DESCRIPT.ION", kInner},
      {"DEST/a.txt", "a"},
      {"WORK/a.txt", "a"}},
     {},
     ""},
    {"a rename within the directory, to a name with a blank",
     Far::kNone,
     false,
     {"--mv", "a.txt", "b c.txt"},
     0,
     {{"WORK/DESCRIPT.ION",
       "\"b c.txt\" Caf\xC3\xA9 notes \x04\x01"
       "extra\ntree A tree\nlink A link\nkeep.txt Other line\n"},
      {"DEST/DESCRIPT.ION", kDest},
      {"WORK/b c.txt", "a"}},
     {},
     ""},
    {"a clash: the destination and its record are replaced",
     Far::kNone,
     true,
     {"--mv", "a.txt", "../DEST"},
     0,
     {{"WORK/DESCRIPT.ION", kWorkWithoutA},
      {"DEST/DESCRIPT.ION", kDest + kACarriedTo437},
      {"DEST/a.txt", "a"}},
     {},
     ""},
    {"a clash with -n: both kept",
     Far::kNone,
     true,
     {"--mv", "-n", "a.txt", "../DEST"},
     0,
     {{"WORK/DESCRIPT.ION", kWork},
      {"DEST/DESCRIPT.ION", kDestWithOwnA},
      {"DEST/a.txt", "old a"},
      {"WORK/a.txt", "a"}},
     {},
     "is kept (--no-clobber)"},
    {"a file, a tree and a link across file systems",
     Far::kWritable,
     false,
     {"--mv", "a.txt", "tree", "link", "../FAR"},
     0,
     {{"WORK/DESCRIPT.ION", "keep.txt Other line\n"},
      {"FAR/DESCRIPT.ION",
       "a.txt Caf\xC3\xA9 notes \x04\x01"
       "extra\r\ntree A tree\r\nlink A link\r\n"},
      {"FAR/tree/DESCRIPT.ION", kInner},
      {"FAR/a.txt", "a"},
      {"WORK/a.txt", std::nullopt},
      {"WORK/tree", std::nullopt}},
     {{"FAR/link", "a.txt"}},
     ""},
    {"a read-only destination",
     Far::kReadOnly,
     false,
     {"--mv", "a.txt", "tree", "../FAR"},
     1,
     {{"WORK/DESCRIPT.ION", kWork}, {"FAR/DESCRIPT.ION", std::nullopt}, {"WORK/a.txt", "a"}},
     {},
     "it and its description are as they were"},
    {"a full destination the file does not fit",
     Far::kFull,
     false,
     {"--mv", "big.bin", "../FAR"},
     1,
     {{"WORK/DESCRIPT.ION", kWork}, {"FAR/big.bin", std::nullopt}},
     {},
     "No space left on device; it and its description are as they were"},
    {"a full destination the description does not fit",
     Far::kFull,
     false,
     {"--mv", "../FAR/in/x.txt", "../FAR"},
     1,
     {{"FAR/in/DESCRIPT.ION", "x.txt Inner\n"},
      {"FAR/DESCRIPT.ION", std::nullopt},
      {"FAR/x.txt", "x"}},
     {},
     "its description was not carried"},
    {"removals: a file, never a directory that is not empty",
     Far::kNone,
     false,
     {"--rm", "a.txt", "tree"},
     1,
     {{"WORK/DESCRIPT.ION", kWorkWithoutA}, {"WORK/tree/DESCRIPT.ION", kInner}},
     {},
     "tree: not removed: a directory that is not empty"},
};

// The bool parameter picks whether the program runs as root (false) or as nobody (true); `tree` is
// rebuilt for each row inside the one test.
class E2eMoveCommandsTest : public testing::TestWithParam<bool> {
 protected:
  // The body runs before the members are destroyed, so the tmpfs is detached before TempTree
  // removes the directories under it.
  ~E2eMoveCommandsTest() override {
    if (mounted_) umount2(tree.Path("FAR").c_str(), MNT_DETACH);
  }

  bool AsNobody() const { return GetParam(); }

  // The order matters. FAR is mounted before the ownership change, so its root goes to nobody too.
  // The read-only remount comes after, because lchown could not change anything on a read-only
  // FAR. Filling comes last, once FAR/in already exists.
  void BuildScene(const MoveRow& row) {
    // Opens the tree's root to others, so nobody can reach WORK, DEST and FAR below it.
    ASSERT_EQ(chmod(tree.Root().c_str(), 0755), 0);
    tree.Dir("WORK/tree");
    tree.Dir("DEST");
    tree.File("WORK/a.txt", "a");
    tree.File("WORK/big.bin", std::string(512 * 1024, 'b'));
    tree.File("WORK/tree/inner.txt", "inner");
    tree.File("WORK/tree/DESCRIPT.ION", kInner);
    // A relative target, so the rows expect the moved link to keep reading "a.txt" rather than a
    // resolved path.
    ASSERT_EQ(symlink("a.txt", tree.Path("WORK/link").c_str()), 0);
    tree.File("WORK/DESCRIPT.ION", kWork);
    tree.File("DEST/old.txt", "o");
    tree.File("DEST/DESCRIPT.ION", row.DestHasA ? kDestWithOwnA : kDest);
    if (row.DestHasA) tree.File("DEST/a.txt", "old a");
    if (row.Needs != Far::kNone) MountFar(row.Needs);
    if (AsNobody()) GiveToNobody();
    if (row.Needs == Far::kReadOnly) {
      ASSERT_EQ(mount(nullptr, tree.Path("FAR").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                0);
    }
    if (row.Needs == Far::kFull) FillFar();
  }

  // The full case gets a 256 KiB tmpfs, which the 512 KiB big.bin cannot fit into; the others get
  // 8 MiB.
  void MountFar(Far needs) {
    tree.Dir("FAR");
    const std::string options = needs == Far::kFull ? "size=256k,mode=0755" : "size=8m,mode=0755";
    if (mount("tmpfs", tree.Path("FAR").c_str(), "tmpfs", 0, options.c_str()) != 0) {
      // GTEST_SKIP only leaves this method; the test notices it through IsSkipped after
      // BuildScene.
      GTEST_SKIP() << "a tmpfs cannot be mounted here (" << strerror(errno)
                   << "): the rows across file systems are not run";
    }
    mounted_ = true;
    if (needs == Far::kFull) {
      // Made before FillFar, so the description-does-not-fit row starts with x.txt and its record
      // already on the full file system.
      tree.Dir("FAR/in");
      tree.File("FAR/in/x.txt", "x");
      tree.File("FAR/in/DESCRIPT.ION", "x.txt Inner\n");
    }
  }

  // Fills FAR until not one more block fits.
  void FillFar() {
    std::ofstream filler(tree.Path("FAR/filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }

  void GiveToNobody() {
    // Neither FAR nor DEST exists in every row, hence the check. The top directories are changed
    // apart from their contents, because the recursive iterator does not list its starting point.
    for (const char* top : {"WORK", "DEST", "FAR"}) {
      if (!tree.Exists(top)) continue;
      // lchown changes a symbolic link itself, so WORK/link goes to nobody while a.txt is handled
      // as its own entry.
      ASSERT_EQ(lchown(tree.Path(top).c_str(), kNobody, kNobody), 0);
      for (const auto& entry : fs::recursive_directory_iterator(tree.Path(top))) {
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
      }
    }
  }

  // NOTIX_DRIVES maps drive C to the tree's root for the program.
  ProgramResult Run(const std::vector<std::string>& args) {
    const std::map<std::string, std::string> env = {{"NOTIX_DRIVES", "C=" + tree.Root()},
                                                    {"LC_ALL", "C.UTF-8"}};
    if (!AsNobody()) return RunProgram(NOTIX_BINARY, args, tree.Path("WORK"), env);
    // A copy that nobody may run wherever the build stands.
    const std::string program = tree.Path("notix");
    if (!tree.Exists("notix")) fs::copy_file(NOTIX_BINARY, program);
    chmod(program.c_str(), 0755);
    // setpriv switches to user and group 65534 and drops every supplementary group before running
    // the copied program.
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/setpriv", all, tree.Path("WORK"), env);
  }

  // No copy under way was left behind anywhere.
  void ExpectNoCopyLeft() {
    // Any entry whose name begins with ".notix-" counts as a copy under way that was left behind.
    for (const char* top : {"WORK", "DEST", "FAR"}) {
      if (!tree.Exists(top)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(tree.Path(top))) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".notix-")) << entry.path();
      }
    }
  }

  TempTree tree;

 private:
  bool mounted_ = false;
};

TEST_P(E2eMoveCommandsTest, EveryDescriptionLandsWhereItsFileWentAndNothingElseChanges) {
  // Mounting tmpfs and switching to nobody both need root.
  ASSERT_EQ(geteuid(), 0u) << "the rows mount file systems and become nobody";
  for (const MoveRow& row : kRows) {
    SCOPED_TRACE(std::string(row.What) + (AsNobody() ? ", as nobody" : ", as root"));
    // A fresh tree for each row.
    if (tree.Exists("FAR")) umount2(tree.Path("FAR").c_str(), MNT_DETACH);
    // Removes everything below the root but keeps the root itself, so tree.Path stays valid.
    for (const auto& entry : fs::directory_iterator(tree.Root())) fs::remove_all(entry.path());
    BuildScene(row);
    // Returns from the whole test, so once one row skips, none of the rows after it run.
    if (IsSkipped()) return;
    const ProgramResult result = Run(row.Args);
    EXPECT_EQ(result.ExitCode, row.Exit) << result.Err;
    // An empty row.Err is found at position 0, so this always passes then; the check below
    // requires standard error to be empty instead.
    EXPECT_NE(result.Err.find(row.Err), std::string::npos) << result.Err;
    if (row.Err.empty()) {
      EXPECT_EQ(result.Err, "");
    }
    for (const auto& [path, bytes] : row.Files) {
      // std::nullopt in the table means the path must not exist at all.
      if (!bytes) {
        EXPECT_FALSE(tree.Exists(path)) << path;
      } else {
        EXPECT_EQ(tree.Read(path), *bytes) << path;
      }
    }
    for (const auto& [path, target] : row.Links) {
      ASSERT_TRUE(fs::is_symlink(tree.Path(path))) << path;
      EXPECT_EQ(fs::read_symlink(tree.Path(path)), target) << path;
    }
    ExpectNoCopyLeft();
  }
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, E2eMoveCommandsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           // Names the two instances ".../Root" and ".../Nobody".
                           return info.param ? "Nobody" : "Root";
                         });

}  // namespace
}  // namespace notix

namespace notix {
namespace {

// A copy stopped from outside takes what it made with it: the destination
// is as it was, the source untouched, and the exit says which signal.
TEST(E2eStoppedCopyTest, AStoppedCopyLeavesNothingBehind) {
  TempTree tree;
  // 2000 files of 64 KiB, 125 MiB in all, so the copy is still running when the signal arrives.
  const std::string block(64 * 1024, 'x');
  tree.Dir("WORK/src");
  for (int i = 0; i < 2000; ++i) tree.File("WORK/src/f" + std::to_string(i), block);
  tree.Dir("WORK/dst");
  const std::string dst = tree.Path("WORK/dst");
  // Each signal gets its own run with the same src and dst; dst must be empty again before the
  // next run starts waiting.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A disposition set to ignore survives exec, so each one is reset to default before the
      // program starts.
      for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, SIG_DFL);
      ExecProgram(NOTIX_BINARY, {"--cp", "src", "dst/"}, tree.Path("WORK"), {{"LC_ALL", "C"}},
                  {{"NOTIX_DRIVES", "C=" + tree.Root()}});
    }
    // Stopped once the copy has begun, under its hidden name.
    bool begun = false;
    // Up to 20000 polls 100 µs apart, roughly two seconds plus the cost of each check.
    for (int wait = 0; wait < 20000 && !begun; ++wait) {
      begun = !fs::is_empty(dst);
      if (!begun) usleep(100);
    }
    // Sent even when the copy never began, so the child is always reaped before the assertion
    // below can return.
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(begun) << signal;
    // The program must catch the signal and exit on its own with 128 plus its number, for example
    // 130 for SIGINT (2). Being killed by the signal does not pass.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << signal;
    // gtest evaluates the streamed message only on failure, so the iterator is dereferenced only
    // when dst still holds an entry.
    EXPECT_TRUE(fs::is_empty(dst))
        << "after signal " << signal << ": " << fs::directory_iterator(dst)->path();
  }
  // The source still has all 2000 files.
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.Path("WORK/src")), {}), 2000);
}

class E2eOrphansTest : public testing::Test {
 protected:
  E2eOrphansTest() {
    tree.Dir("WORK/sub");
    // Two names differ only in case and one has blanks; the tests below rely on both.
    for (const char* name : {"README.TXT", "readme.txt", "Meeting notes 2026.txt", "kept.txt"}) {
      tree.File(std::string("WORK/") + name, "x");
    }
  }

  ProgramResult Run(const std::vector<std::string>& args) {
    return RunProgram(NOTIX_BINARY, args, tree.Path("WORK"),
                      {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"LC_ALL", "C.UTF-8"}});
  }

  TempTree tree;
};

// "meeting NOTES 2026.txt" and "KEPT.TXT" match existing files only in another case. Together with
// the line without a name, they are not orphans. Only setup.sh and "Old notes.txt" are listed.
TEST_F(E2eOrphansTest, RecordsOfFilesThatAreGoneAreListedThenPrunedAndNoOther) {
  const std::string kept =
      "README.TXT the upper twin\r\n"
      "readme.txt the lower twin\r\n"
      "\"meeting NOTES 2026.txt\" quoted, another case\r\n"
      "KEPT.TXT kept\r\n"
      " a line without a name\r\n";
  tree.File("WORK/DESCRIPT.ION",
            "setup.sh renamed away\r\n" + kept + "\"Old notes.txt\" tab\there\r\n");
  tree.File("WORK/sub/DESCRIPT.ION", "gone.txt x\n");
  ProgramResult listed = Run({"--orphans"});
  EXPECT_EQ(listed.ExitCode, 0) << listed.Err;
  // One line per orphan: name, TAB, description, in file order. The tab inside the description is
  // printed as \t.
  EXPECT_EQ(listed.Out, "setup.sh\trenamed away\nOld notes.txt\ttab\\there\n");
  listed = Run({"--orphans", "sub", "."});
  // Directories are reported in argument order, each name prefixed with the directory as it was
  // given.
  EXPECT_EQ(listed.Out, "sub/gone.txt\tx\n./setup.sh\trenamed away\n./Old notes.txt\ttab\\there\n");

  // Without an argument only the working directory is pruned; sub's orphan stays.
  const ProgramResult pruned = Run({"--prune"});
  EXPECT_EQ(pruned.ExitCode, 0) << pruned.Err;
  EXPECT_EQ(pruned.Out, "2 descriptions of files that are gone removed from DESCRIPT.ION\n");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), kept);
  EXPECT_EQ(tree.Read("WORK/sub/DESCRIPT.ION"), "gone.txt x\n");
  EXPECT_EQ(Run({"--orphans"}).Out, "");
}

TEST_F(E2eOrphansTest, OfTwoCaseTwinsOnlyTheOneMovedTakesItsRecord) {
  const std::string twins = "README.TXT the upper twin\r\nreadme.txt the lower twin\r\n";
  tree.File("WORK/DESCRIPT.ION", twins);
  // An exact-case record is preferred: README.TXT's record moves and readme.txt's stays.
  const ProgramResult moved = Run({"--mv", "README.TXT", "sub"});
  EXPECT_EQ(moved.ExitCode, 0) << moved.Err;
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "readme.txt the lower twin\r\n");
  EXPECT_EQ(tree.Read("WORK/sub/DESCRIPT.ION"), "README.TXT the upper twin\r\n");
  EXPECT_EQ(Run({"--get", "readme.txt", "sub/README.TXT"}).Out,
            "readme.txt\tthe lower twin\nsub/README.TXT\tthe upper twin\n");
}

TEST_F(E2eOrphansTest, ADescriptionFileAndMalformedCommandsAreRefusedAndNothingChanges) {
  tree.File("WORK/DESCRIPT.ION", "kept.txt kept\r\n");
  // Usage errors end with 2, refusals with 1; each refusal is checked by a part of standard error.
  struct Refusal {
    std::vector<std::string> Args;
    int Exit;
    std::string Err;
  };
  const Refusal refusals[] = {
      {{"--mv", "descript.ion", "sub"}, 1, "a description file is not moved"},
      {{"--cp", "kept.txt", "sub/Descript.Ion"}, 1, "a description file is not moved"},
      {{"--rm", "DESCRIPT.ION"}, 1, "a description file is not moved"},
      {{"--mv", "kept.txt", "README.TXT", "none"}, 1, "none: not a directory"},
      {{"--mv", "kept.txt"}, 2, "usage: notix --mv"},
      {{"--rm", "-x", "kept.txt"}, 2, "usage: notix --mv"},
      {{"--mv", "absent.txt", "sub"}, 1, "absent.txt: not moved: no such file"},
      {{"--mv", "sub", "sub/inner"}, 1, "sub/inner lies within it"},
      {{"--rm", "sub/."}, 1, "a directory is not removed by"},
      {{"--mv", "sub/..", "moved"}, 1, "names a directory by"},
  };
  for (const Refusal& refusal : refusals) {
    // Every refusal has at least two arguments, so Args[1] exists.
    SCOPED_TRACE(refusal.Args[1]);
    const ProgramResult result = Run(refusal.Args);
    EXPECT_EQ(result.ExitCode, refusal.Exit);
    EXPECT_NE(result.Err.find(refusal.Err), std::string::npos) << result.Err;
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "kept.txt kept\r\n");
  // Nothing was moved, copied or removed, even where an operand such as kept.txt was valid; sub is
  // still empty.
  EXPECT_EQ(EntriesOf(tree.Path("WORK")),
            (std::set<std::string>{"DESCRIPT.ION", "Meeting notes 2026.txt", "README.TXT",
                                   "kept.txt", "readme.txt", "sub"}));
  EXPECT_EQ(EntriesOf(tree.Path("WORK/sub")), std::set<std::string>{});
}

}  // namespace
}  // namespace notix
