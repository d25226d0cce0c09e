// Saves attacked as a hostile user or a careful administrator would: the
// real program without a terminal over real files, with real owners,
// links, permissions, signals and file size limits.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/as_nobody.h"
#include "support/child_process.h"
#include "support/file_facts.h"
#include "support/protected_hardlinks.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Every extended attribute of `path`, by name.
std::map<std::string, std::string> XattrsOf(const std::string& path) {
  std::map<std::string, std::string> all;
  char names[4096];
  // llistxattr does not follow a symbolic link and packs the names into one buffer, each ending in
  // a NUL; on failure it returns -1, the loop adds nothing and the map stays empty.
  const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t start = 0; start < length;) {
    const std::string name(names + start);
    all[name] = XattrOf(path, name).value_or("");
    // The next name starts one byte past this one's NUL.
    start += static_cast<ssize_t>(name.size()) + 1;
  }
  return all;
}

// What a test compares of a file it expects NOTIX to leave alone.
struct Untouched {
  std::string Bytes;
  mode_t Mode = 0;
  uid_t Owner = 0;
  // The status-change time in nanoseconds; a write, chmod, chown or attribute change moves it even
  // when bytes and mode end as before.
  int64_t ChangedNs = 0;
  std::map<std::string, std::string> Xattrs;
  bool operator==(const Untouched&) const = default;
};

Untouched UntouchedOf(const std::string& path) {
  const struct stat st = StatOf(path);
  std::ifstream in(path, std::ios::binary);
  // The mask keeps the permission, set-id and sticky bits and drops the file type.
  return {std::string(std::istreambuf_iterator<char>(in), {}), st.st_mode & 07777, st.st_uid,
          st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec, XattrsOf(path)};
}

// Googletest's printer for the type, used when a comparison fails: the mode in octal and only the
// first 60 bytes.
void PrintTo(const Untouched& facts, std::ostream* out) {
  *out << std::oct << facts.Mode << std::dec << " uid " << facts.Owner << " ctime "
       << facts.ChangedNs << " " << facts.Xattrs.size() << " xattrs, bytes "
       << testing::PrintToString(facts.Bytes.substr(0, 60));
}

class E2eSaveSafetyTest : public testing::Test {
 protected:
  E2eSaveSafetyTest() {
    tree.Dir("WORK");
    tree.File("WORK/a.txt");
  }

  std::map<std::string, std::string> Env() const { return {{"NOTIX_DRIVES", "C=" + tree.Root()}}; }

  // The program and arguments that run NOTIX with `args`, as nobody with
  // `asNobody` (from a copy nobody may run).
  std::vector<std::string> Command(const std::vector<std::string>& args, bool asNobody) {
    std::vector<std::string> command;
    if (asNobody) {
      // Nobody must be able to enter the tree and run the copy inside it; the copy is made once
      // per tree.
      chmod(tree.Root().c_str(), 0755);
      if (!tree.Exists("notix")) fs::copy_file(NOTIX_BINARY, tree.Path("notix"));
      chmod(tree.Path("notix").c_str(), 0755);
      // setpriv sets the real and effective user and group IDs given and drops supplementary
      // groups before running the copy.
      command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                 tree.Path("notix")};
    } else {
      command = {NOTIX_BINARY};
    }
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

  ProgramResult Run(const std::vector<std::string>& args, bool asNobody = false) {
    const std::vector<std::string> command = Command(args, asNobody);
    return RunProgram(command.front(), {command.begin() + 1, command.end()}, tree.Path("WORK"),
                      Env());
  }

  // Starts NOTIX with `args` in WORK, without output; `inChild` runs in
  // the child first.
  pid_t Start(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) {
    const std::vector<std::string> command = Command(args, false);
    // The child runs inChild before its streams go to /dev/null, then execs NOTIX with LC_ALL=C.
    // The parent gets the pid to signal and Wait on.
    const pid_t child = fork();
    if (child == 0) {
      if (inChild) inChild();
      const int devNull = open("/dev/null", O_RDWR);
      for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(devNull, fd);
      ExecProgram(command.front(), {command.begin() + 1, command.end()}, tree.Path("WORK"),
                  {{"LC_ALL", "C"}}, Env());
    }
    return child;
  }

  // Waits for `child`: its exit code, or 128 + the signal that ended it.
  static int Wait(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // Example: a run ended by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TempTree tree;
};

TEST_F(E2eSaveSafetyTest, AFileAnotherUserLinkedInIsNeverWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "a root file and another user's directory need root";
  // With protected hard links on, the kernel refuses a user a link to a root file it may not
  // write, so the planting needs them off.
  const UnprotectedHardLinks unprotected;
  if (!unprotected.Set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set to 0 here";
  const std::string secret = tree.Path("secret");
  ASSERT_TRUE(PlantRootFileAsNobody(tree, "secret", "PermitRootLogin no\n", "WORK"));
  // And gives it a name to describe.
  ASSERT_EQ(
      AsNobody([&] { return creat(tree.Path("WORK/PermitRootLogin").c_str(), 0644) >= 0 ? 0 : 1; }),
      0);
  const Untouched before = UntouchedOf(secret);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--set", "PermitRootLogin", "yes"},
        std::vector<std::string>{"--remove", "PermitRootLogin"}}) {
    // Both commands refuse with exit 5 and leave the root file unchanged down to its change time.
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.ExitCode, 5) << args[0];
    EXPECT_NE(result.Err.find("is not the directory owner's"), std::string::npos) << result.Err;
    EXPECT_EQ(UntouchedOf(secret), before) << args[0];
  }
  // Only writes are refused: --get still prints the record, name and text split by a tab.
  const ProgramResult got = Run({"--get", "PermitRootLogin"});
  EXPECT_EQ(got.Out, "PermitRootLogin\tno\n");
  EXPECT_EQ(UntouchedOf(secret), before);
  // No temporary or backup name is left in WORK.
  EXPECT_EQ(EntriesOf(tree.Path("WORK")),
            (std::set<std::string>{"DESCRIPT.ION", "PermitRootLogin", "a.txt"}));
}

TEST_F(E2eSaveSafetyTest, AReadOnlyFileIsNeitherWrittenNorMadeWritable) {
  const std::string desc = tree.Path("WORK/DESCRIPT.ION");
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\nb.txt other\r\n");
  // The mode denies every write, though root passes the permission check anyway.
  ASSERT_EQ(chmod(desc.c_str(), 0444), 0);
  const Untouched before = UntouchedOf(desc);
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"--set", "a.txt", "new"}, 5}, {{"--remove", "a.txt"}, 5},
      {{"--remove", "gone.txt"}, 1},                 // nothing to remove: says so, writes nothing
      {{"--get", "a.txt"}, 0},        {{"*.*"}, 0},  // the listing without a terminal
  };
  // Root, whom the file system would let write it, and its owner's equal.
  for (const bool asNobody : {false, true}) {
    // The nobody pass needs root to switch users. For root the file system would allow the write,
    // so the refusal must come from NOTIX.
    if (asNobody && geteuid() != 0) continue;
    for (const auto& c : cases) {
      const ProgramResult result = Run(c.args, asNobody);
      EXPECT_EQ(result.ExitCode, c.code) << c.args[0] << " " << c.args.back();
      if (c.code == 5) {
        EXPECT_NE(result.Err.find("the file is read-only"), std::string::npos) << result.Err;
      }
      // The change time also rules out a mode made writable and then restored.
      EXPECT_EQ(UntouchedOf(desc), before) << c.args[0] << " " << c.args.back();
    }
  }
}

TEST_F(E2eSaveSafetyTest, AnotherUsersFileKeepsItsOwnerWhenAUserSavesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "files of two owners need root";
  const std::string desc = tree.Path("WORK/DESCRIPT.ION");
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  // Writable by all, so nobody passes the permission check.
  ASSERT_EQ(chmod(desc.c_str(), 0666), 0);
  // Setting a trusted attribute needs root and a file system that keeps them; nobody cannot read
  // one, so a copy written by nobody would lack it.
  if (!SetXattr(desc, "trusted.note", "root's")) GTEST_SKIP() << "no trusted attributes here";
  // Nobody now owns the directory while root still owns the file.
  ASSERT_EQ(chown(tree.Path("WORK").c_str(), kNobody, kNobody), 0);
  // An unchanged inode after the save shows the file was written in place rather than replaced by
  // a new file owned by nobody.
  const ino_t inode = StatOf(desc).st_ino;

  EXPECT_EQ(Run({"--set", "a.txt", "new"}, true).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\n");
  EXPECT_EQ(StatOf(desc).st_uid, 0u);
  EXPECT_EQ(StatOf(desc).st_gid, 0u);
  EXPECT_EQ(StatOf(desc).st_ino, inode);
  EXPECT_EQ(XattrOf(desc, "trusted.note"), "root's");
  EXPECT_EQ(EntriesOf(tree.Path("WORK")), (std::set<std::string>{"DESCRIPT.ION", "a.txt"}));
}

TEST_F(E2eSaveSafetyTest, ConcurrentSavesTakeTurnsAndLoseNothing) {
  constexpr int kWriters = 8;
  constexpr int kRounds = 40;
  for (int i = 0; i < kWriters; ++i) tree.File("WORK/f" + std::to_string(i) + ".txt");
  // A record no writer touches must stay first through every round.
  tree.File("WORK/DESCRIPT.ION", "a.txt another program's\r\n");
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
      // All eight start before any is waited for, so their saves overlap.
      writers.push_back(Start({"--set", "f" + std::to_string(i) + ".txt",
                               "round " + std::to_string(round) + " by " + std::to_string(i)}));
    }
    for (const pid_t writer : writers) EXPECT_EQ(Wait(writer), 0) << "round " << round;
    const std::string now = tree.Read("WORK/DESCRIPT.ION");
    EXPECT_EQ(now.find("a.txt another program's\r\n"), 0u) << now;
    for (int i = 0; i < kWriters; ++i) {
      const std::string line = "f" + std::to_string(i) + ".txt round " + std::to_string(round) +
                               " by " + std::to_string(i) + "\r\n";
      EXPECT_NE(now.find(line), std::string::npos) << "round " << round << " lost " << line;
    }
    const std::size_t lines = std::count(now.begin(), now.end(), '\n');
    // Nine lines: the untouched record plus one per writer, each replacing its file's record from
    // the round before; a duplicated record would change the count.
    ASSERT_EQ(lines, static_cast<std::size_t>(kWriters + 1)) << now;
  }

  // A save waits while another NOTIX holds the directory, then goes on.
  const int held = open(tree.Path("WORK").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // An exclusive flock on WORK itself, held before the save starts.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t waiting = Start({"--set", "a.txt", "after the wait"});
  std::this_thread::sleep_for(milliseconds(700));
  // After 700 ms the save has not written; closing the descriptor releases the lock and lets it
  // finish.
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION").find("after the wait"), std::string::npos);
  close(held);
  EXPECT_EQ(Wait(waiting), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(700));
  // a.txt's record is replaced where it stood, at offset 0.
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION").find("a.txt after the wait\r\n"), 0u);
}

// The bytes of a large file, read at once.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Sized by file_size and filled by one read, so a large file needs no growing string.
  std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A description file of many long records, 4 MB, a.txt's first.
std::string LargeFile(const std::string& firstDesc) {
  // With a.txt's record first, any change to its text alters the first 16 bytes the waiter
  // compares. Example: "a.txt start\r\n..." against "a.txt ggg..." differs at byte 6.
  std::string bytes = "a.txt " + firstDesc + "\r\n";
  for (int i = 0; i < 1000; ++i) {
    // 1000 records of 4000 letters each, about 4 MB in all.
    bytes += "f" + std::to_string(i) + ".txt " + std::string(4000, 'a' + i % 26) + "\r\n";
  }
  return bytes;
}

// Waits until the first bytes of the file at `path` are no longer `old`'s:
// the write has begun. Gives up after two seconds.
void WaitForTheWriteToBegin(const std::string& path, const std::string& old) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char first[16];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The loop also ends when fewer than 16 bytes can be read, or at the deadline; nothing fails if
  // the write never began.
  while (std::chrono::steady_clock::now() < deadline &&
         pread(fd, first, sizeof first, 0) == sizeof first &&
         old.compare(0, sizeof first, first, sizeof first) == 0) {
  }
  close(fd);
}

TEST_F(E2eSaveSafetyTest, SignalsWaitUntilAWriteInPlaceIsWhole) {
  const std::string desc = tree.Path("WORK/DESCRIPT.ION");
  tree.File("WORK/DESCRIPT.ION", LargeFile("start"));
  // A second name: the file is written in place.
  fs::create_hard_link(desc, tree.Path("second-name"));
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP};
  int stoppedMidway = 0;
  for (int run = 0; run < 30; ++run) {
    const std::string old = Contents(desc);
    // Growing and shrinking in turn.
    const std::string text = run % 2 == 0 ? std::string(3000, 'g') : "s" + std::to_string(run);
    const std::string expected = LargeFile(text);
    // 30 runs over five signals: each signal is sent six times, three times to a growing save and
    // three to a shrinking one.
    const int signal = signals[run % std::size(signals)];
    const pid_t child = Start({"--set", "a.txt", text}, [] {
      // No core file from SIGQUIT, whose default action dumps one.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      // A group of its own, whose parent is in another group of the session:
      // the kernel discards SIGTSTP for an orphaned group, as the test's own
      // may be when it runs without job control.
      setpgid(0, 0);
    });
    WaitForTheWriteToBegin(desc, old);
    kill(child, signal);
    if (signal == SIGTSTP) {
      int status = 0;
      // WUNTRACED also returns when the child stops. The file must be whole while it is stopped,
      // and after SIGCONT the save must end with exit 0.
      if (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
        ++stoppedMidway;
        const std::string now = Contents(desc);
        EXPECT_TRUE(now == old || now == expected) << "stopped, run " << run;
        kill(child, SIGCONT);
        EXPECT_EQ(Wait(child), 0);
      } else {
        // Otherwise the child must have exited normally.
        EXPECT_TRUE(WIFEXITED(status)) << status;
      }
    } else {
      const int code = Wait(child);
      // The run may end normally or by the signal; either way the checks below require whole
      // content.
      EXPECT_TRUE(code == 0 || code == 128 + signal) << code;
    }
    const std::string now = Contents(desc);
    EXPECT_TRUE(now == old || now == expected)
        << "run " << run << ", signal " << signal << ": " << now.size() << " bytes";
    // Both names show the same bytes, so the write stayed in the one inode.
    EXPECT_EQ(Contents(tree.Path("second-name")), now);
  }
  // At least one run must have stopped midway, so the stopped-file check really ran.
  EXPECT_GT(stoppedMidway, 0);
  // Neither a temporary file nor a core file is left in WORK.
  EXPECT_EQ(EntriesOf(tree.Path("WORK")), (std::set<std::string>{"DESCRIPT.ION", "a.txt"}));
}

TEST_F(E2eSaveSafetyTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldContent) {
  // 20013 bytes: 11 for "a.txt old\r\n", 20000 of x and a final CRLF.
  const std::string old = "a.txt old\r\n" + std::string(20000, 'x') + "\r\n";
  const struct {
    const char* what;
    bool inPlace;
    rlim_t limit;
    std::string text;
  } cases[] = {
      {"beside, growing past the limit", false, 24 << 10, std::string(8000, 'n')},
      {"in place, growing past the limit", true, 24 << 10, std::string(8000, 'n')},
      {"in place, under a limit below the old size", true, 8 << 10, "short"},
  };
  // Growing turns a.txt's 3-byte text into 8000 bytes, 28010 in all against a 24576-byte limit.
  // The last limit, 8192 bytes, is below even the unchanged file.
  for (const auto& c : cases) {
    tree.File("WORK/DESCRIPT.ION", old);
    // The second name makes NOTIX write in place; without it the new file is written beside the
    // old.
    if (c.inPlace) fs::create_hard_link(tree.Path("WORK/DESCRIPT.ION"), tree.Path("second-name"));
    // prlimit runs NOTIX under an RLIMIT_FSIZE limit. Past it a write fails with EFBIG or raises
    // SIGXFSZ, whose default action kills.
    const ProgramResult result = RunProgram(
        "/usr/bin/prlimit",
        {"--fsize=" + std::to_string(c.limit), "--", NOTIX_BINARY, "--set", "a.txt", c.text},
        tree.Path("WORK"), Env());
    EXPECT_EQ(result.ExitCode, 101) << c.what;  // a write fault, not a death by SIGXFSZ
    EXPECT_NE(result.Err.find("(File too large)"), std::string::npos) << result.Err;
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old) << c.what;
    EXPECT_EQ(EntriesOf(tree.Path("WORK")), (std::set<std::string>{"DESCRIPT.ION", "a.txt"}))
        << c.what;
    // Drops the second name so the next case starts with one; removing a missing path only returns
    // false.
    fs::remove(tree.Path("second-name"));
  }
}

TEST_F(E2eSaveSafetyTest, AFileOfMoreThan1024RecordsCanShrinkButNotGrow) {
  std::string lines;
  // With a.txt's record first, 1101 records in all, above 1024.
  for (int i = 0; i < 1100; ++i) lines += "x" + std::to_string(i) + " d\r\n";
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n" + lines);
  const ProgramResult grown = Run({"--set", "a.txt", "new"});
  EXPECT_EQ(grown.ExitCode, 199);
  EXPECT_NE(grown.Err.find("more than 1024 records"), std::string::npos) << grown.Err;
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt old\r\n" + lines);
  EXPECT_EQ(Run({"--get", "a.txt"}).ExitCode, 199);  // read by no command, as by the list
  // Removing shrinks the file to exactly `lines`, still above 1024 records, and is allowed.
  EXPECT_EQ(Run({"--remove", "a.txt"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), lines);
}

TEST_F(E2eSaveSafetyTest, AHugeFileIsRefusedAtOnceByEveryCommand) {
  tree.File("WORK/DESCRIPT.ION");
  // Makes the file 50 GiB long without writing data to it.
  ASSERT_EQ(truncate(tree.Path("WORK/DESCRIPT.ION").c_str(), 50LL << 30), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--get", "a.txt"}, std::vector<std::string>{"--set", "a.txt", "x"},
        std::vector<std::string>{"--remove", "a.txt"}, std::vector<std::string>{"*.*"}}) {
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result = Run(args);
    // Under five seconds: the size alone must decide, without reading 50 GiB.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << args[0];
    EXPECT_EQ(result.ExitCode, 100) << args[0];
    EXPECT_NE(result.Err.find("larger than a description file can be (16 MiB)"), std::string::npos)
        << result.Err;
    EXPECT_EQ(StatOf(tree.Path("WORK/DESCRIPT.ION")).st_size, 50LL << 30);
    // Nor is a user.DOSATTRIB attribute added.
    EXPECT_EQ(XattrOf(tree.Path("WORK/DESCRIPT.ION"), "user.DOSATTRIB"), std::nullopt);
    EXPECT_EQ(EntriesOf(tree.Path("WORK")), (std::set<std::string>{"DESCRIPT.ION", "a.txt"}));
  }
}

}  // namespace
}  // namespace notix
