// Whole runs in a real terminal that check what a save does on the disk:
// the directory it writes into, what the new file keeps, where it writes
// in place, what others wrote meanwhile, and what it refuses to touch.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/file_facts.h"
#include "support/protected_hardlinks.h"
#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {
namespace {

namespace fs = std::filesystem;

// What a test compares of a file it expects to stay as it was.
struct FileFacts {
  std::string bytes;
  mode_t mode = 0;
  uid_t owner = 0;
  std::optional<std::string> storedAttributes;
  int64_t changedNs = 0;
  bool operator==(const FileFacts&) const = default;
};

FileFacts FactsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const struct stat st = StatOf(path);
  return {std::string(std::istreambuf_iterator<char>(in), {}), st.st_mode & 07777, st.st_uid,
          XattrOf(path, "user.DOSATTRIB"),
          st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

class E2eDiskTest : public testing::Test {
 protected:
  E2eDiskTest() {
    tree.Dir("WORK");
    tree.Dir("state");
    tree.File("WORK/a.txt", "x");
  }

  // Starts the program in `dir` (below the tree, which is drive C:) with
  // `args`, as nobody with `asNobody` when the tests run as root.
  std::unique_ptr<TmuxSession> Start(const std::string& dir, const std::vector<std::string>& args,
                                     bool asNobody = false, bool waitForTheList = true) {
    std::vector<std::string> command;
    std::string program = NOTIX_BINARY;
    if (asNobody && geteuid() == 0) {
      command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
      // A copy that nobody may run wherever the build stands.
      chmod(tree.Root().c_str(), 0755);
      program = tree.Path("notix");
      if (!tree.Exists("notix")) fs::copy_file(NOTIX_BINARY, program);
      chmod(program.c_str(), 0755);
    }
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    auto session = std::make_unique<TmuxSession>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
        tree.Path(dir),
        std::map<std::string, std::string>{{"NOTIX_DRIVES", "C=" + tree.Root()},
                                           {"NOTIX_COUNTRY", "001"}},
        tree.Path("state"));
    if (waitForTheList) {
      EXPECT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
    }
    return session;
  }

  // Clears the first row's description, types `text` and saves.
  static void TypeAndSave(TmuxSession& session, const std::string& text) {
    session.Keys("C-y");
    session.Type(text);
    session.Keys("F10");
  }

  static void QuitWithoutSaving(TmuxSession& session) {
    session.Type("typed");
    session.Keys("Escape");
    session.Keys("Escape");
  }

  // Runs the list of WORK twice, quitting and saving: neither run touches
  // the description file at `path`, and the save fails with access denied,
  // a report holding `words` and the description typed.
  void ExpectNeitherEscNorF10Writes(const std::string& path, const std::string& words) {
    const FileFacts before = FactsOf(path);
    auto session = Start("WORK", {"*.txt"});
    QuitWithoutSaving(*session);
    EXPECT_EQ(session->WaitForExit(), 0);
    EXPECT_EQ(FactsOf(path), before);

    session = Start("WORK", {"*.txt"});
    TypeAndSave(*session, "rewritten");
    EXPECT_EQ(session->WaitForExit(), 5);
    const std::string screen = session->Capture();
    EXPECT_NE(screen.find(words), std::string::npos) << screen;
    EXPECT_NE(screen.find("a.txt rewritten"), std::string::npos) << screen;
    EXPECT_EQ(FactsOf(path), before);
  }

  TempTree tree;
};

TEST_F(E2eDiskTest, ALongListDirectoryLeavesAFileNamedLikeItsCutPathAlone) {
  // c:\ and the two names and their backslashes: 75 characters, so that a
  // description file path cut to 79 would name "desc".
  const std::string dir = std::string(35, 'a') + "/" + std::string(35, 'b');
  ASSERT_EQ(3 + dir.size() + 1, 75u);
  tree.Dir(dir);
  tree.File(dir + "/a.txt", "x");
  tree.File(dir + "/desc", "not a description file\r\n");
  ASSERT_EQ(chmod(tree.Path(dir + "/desc").c_str(), 0444), 0);
  const FileFacts desc = FactsOf(tree.Path(dir + "/desc"));

  auto session = Start(dir, {"*.txt"});
  QuitWithoutSaving(*session);
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(FactsOf(tree.Path(dir + "/desc")), desc);
  EXPECT_FALSE(tree.Exists(dir + "/DESCRIPT.ION"));

  session = Start(dir, {"*.txt"});
  TypeAndSave(*session, "typed");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(FactsOf(tree.Path(dir + "/desc")), desc);
  EXPECT_EQ(tree.Read(dir + "/DESCRIPT.ION"), "a.txt typed\r\n");
}

TEST_F(E2eDiskTest, TheDirectorySwappedForALinkBeforeTheSaveIsStillTheOneSaved) {
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  tree.Dir("ELSEWHERE");
  auto session = Start("WORK", {"*.txt"});
  fs::rename(tree.Path("WORK"), tree.Path("MOVED"));
  fs::create_directory_symlink(tree.Path("ELSEWHERE"), tree.Path("WORK"));
  TypeAndSave(*session, "new");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_TRUE(EntriesOf(tree.Path("ELSEWHERE")).empty());
  EXPECT_EQ(tree.Read("MOVED/DESCRIPT.ION"), "a.txt new\r\n");
  EXPECT_EQ(EntriesOf(tree.Path("MOVED")), (std::set<std::string>{"DESCRIPT.ION", "a.txt"}));
}

TEST_F(E2eDiskTest, RootSavingAUsersFileKeepsItsOwnerAclAttributesAndLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string desc = tree.Path("WORK/DESCRIPT.ION");
  for (const bool hardLinked : {false, true}) {
    const std::string what = hardLinked ? "with a second name" : "with one name";
    tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
    if (!GiveAwayWithAclAndNote(desc)) GTEST_SKIP() << "no ACLs here";
    if (hardLinked) {
      // A file with several names is written only in its owner's directory.
      ASSERT_EQ(chown(tree.Path("WORK").c_str(), kNobody, kNobody), 0);
      fs::create_hard_link(desc, tree.Path("second-name"));
    }

    auto session = Start("WORK", {"*.txt"});
    TypeAndSave(*session, "new");
    EXPECT_EQ(session->WaitForExit(), 0) << what;
    ExpectKeptOwnerAclAndNote(desc, what);
    EXPECT_EQ(XattrOf(desc, "user.DOSATTRIB"), "0x22") << what;
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\n") << what;
    if (hardLinked) {
      EXPECT_EQ(tree.Read("second-name"), "a.txt new\r\n");
      fs::remove(tree.Path("second-name"));
    }
    fs::remove(desc);
  }
}

TEST_F(E2eDiskTest, StickyAndUnwritableDirectoriesSaveIntoAWritableFile) {
  const std::string desc = tree.Path("WORK/DESCRIPT.ION");
  for (const mode_t dirMode : {01777, 0555}) {
    // Sticky: the file must be another user's, which needs root.
    if (dirMode == 01777 && geteuid() != 0) continue;
    tree.File("WORK/DESCRIPT.ION", "a.txt old\r\nb.txt other\r\n");
    ASSERT_EQ(chmod(desc.c_str(), 0666), 0);
    ASSERT_EQ(chmod(tree.Path("WORK").c_str(), dirMode), 0);
    const ino_t inode = StatOf(desc).st_ino;
    auto session = Start("WORK", {"*.txt"}, true);
    TypeAndSave(*session, "new");
    EXPECT_EQ(session->WaitForExit(), 0) << session->Capture();
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\nb.txt other\r\n")
        << std::oct << dirMode;
    EXPECT_EQ(StatOf(desc).st_ino, inode);
    EXPECT_EQ(StatOf(desc).st_uid, geteuid());
    EXPECT_EQ(EntriesOf(tree.Path("WORK")), (std::set<std::string>{"DESCRIPT.ION", "a.txt"}));
    ASSERT_EQ(chmod(tree.Path("WORK").c_str(), 0755), 0);
  }
}

TEST_F(E2eDiskTest, AnUnreadableFileIsLeftExactlyAsItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "a file its user may not read needs another owner";
  const std::string desc = tree.Path("WORK/DESCRIPT.ION");
  tree.File("WORK/DESCRIPT.ION", "a.txt secret\r\n");
  ASSERT_TRUE(SetXattr(desc, "user.DOSATTRIB", "0x22"));
  ASSERT_EQ(chmod(desc.c_str(), 0600), 0);
  ASSERT_EQ(chmod(tree.Path("WORK").c_str(), 0777), 0);  // nobody could create files beside it
  const FileFacts before = FactsOf(desc);

  auto session = Start("WORK", {"*.txt"}, true);
  QuitWithoutSaving(*session);
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(FactsOf(desc), before);

  session = Start("WORK", {"*.txt"}, true);
  TypeAndSave(*session, "new");
  EXPECT_EQ(session->WaitForExit(), 5);  // access denied
  EXPECT_EQ(FactsOf(desc), before);
  EXPECT_EQ(EntriesOf(tree.Path("WORK")), (std::set<std::string>{"DESCRIPT.ION", "a.txt"}));
}

TEST_F(E2eDiskTest, ALineAnotherProgramAppendedMeanwhileIsKept) {
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  auto session = Start("WORK", {"*.txt"});
  {
    std::ofstream out(tree.Path("WORK/DESCRIPT.ION"), std::ios::binary | std::ios::app);
    out << "b.txt from another program\r\n";
  }
  TypeAndSave(*session, "new");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt new\r\nb.txt from another program\r\n");
}

TEST_F(E2eDiskTest, AHugeFileIsRefusedBeforeTheListIsShown) {
  const std::string desc = tree.Path("WORK/DESCRIPT.ION");
  tree.File("WORK/DESCRIPT.ION");
  ASSERT_EQ(truncate(desc.c_str(), 50LL << 30), 0);
  const struct stat before = StatOf(desc);
  auto session = Start("WORK", {"*.txt"}, false, false);
  // Reading the whole file would take minutes; the wait lasts ten seconds.
  EXPECT_EQ(session->WaitForExit(), 100);
  EXPECT_NE(session->Capture().find("larger than a description file can be"), std::string::npos)
      << session->Capture();
  EXPECT_EQ(session->SttyAfter(), session->SttyBefore());
  const struct stat after = StatOf(desc);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
}

TEST_F(E2eDiskTest, AFileAnotherUserLinkedInIsNeverWrittenThroughByTheList) {
  if (geteuid() != 0) GTEST_SKIP() << "a root file and another user's directory need root";
  const UnprotectedHardLinks unprotected;
  if (!unprotected.Set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set to 0 here";
  ASSERT_TRUE(PlantRootFileAsNobody(tree, "secret", "a.txt root's own line\r\n", "WORK"));
  ExpectNeitherEscNorF10Writes(tree.Path("secret"), "is not the directory owner's");
  EXPECT_EQ(XattrOf(tree.Path("secret"), "user.note"), "root's");
}

TEST_F(E2eDiskTest, AReadOnlyFileStaysAsItIsThroughEscAndF10) {
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  ASSERT_EQ(chmod(tree.Path("WORK/DESCRIPT.ION").c_str(), 0444), 0);
  // Root, whom the file system would let write it.
  ExpectNeitherEscNorF10Writes(tree.Path("WORK/DESCRIPT.ION"), "the file is read-only");
}

TEST_F(E2eDiskTest, ASignalDuringASavePrintsWhatWasTyped) {
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  // Another NOTIX's save holds the directory: this one waits for its turn.
  const int held = open(tree.Path("WORK").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  auto session = Start("WORK", {"*.txt"});
  TypeAndSave(*session, "typed");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string pid = session->ProgramPid();
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  EXPECT_EQ(session->WaitForExit(), 128 + SIGTERM);
  close(held);
  const std::string screen = session->Capture();
  EXPECT_NE(screen.find("were not saved; here they are:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("a.txt typed"), std::string::npos) << screen;
  EXPECT_EQ(session->SttyAfter(), session->SttyBefore());
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt old\r\n");
}

}  // namespace
}  // namespace notix
