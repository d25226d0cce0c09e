// A file system that cannot make a file without a name (a FUSE mount made
// with bindfs): the new description file gets a name beginning with a dot
// until it is complete, and no ending leaves that name behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "dos/dos_posix.h"
#include "ending/run_ending.h"
#include "support/file_facts.h"
#include "support/file_size_limit.h"
#include "support/temp_drives.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

const std::string kDesc = "d:\\work\\DESCRIPT.ION";

// D: is "mnt", a bindfs view of "real"; the list directory D:\WORK is held.
class WithoutNamelessFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_.Dir("real/Work");
    tree_.Dir("mnt");
    // Attributes not cached: a change made through "real" shows at once.
    const std::string mount = "bindfs -o attr_timeout=0,entry_timeout=0 '" + tree_.Path("real") +
                              "' '" + tree_.Path("mnt") + "'";
    if (std::system((mount + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no bindfs mount";
    mounted_ = true;
    const int dirFd = open(tree_.Path("mnt/Work").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int nameless = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const int err = errno;
    close(dirFd);
    if (nameless >= 0) close(nameless);
    if (nameless >= 0 || err != EOPNOTSUPP) GTEST_SKIP() << "this mount makes nameless files";

    dos_ = std::make_unique<PosixDos>(DriveOn('D', tree_.Path("mnt"), tree_.Path("mnt/Work")));
    std::string heldAs;
    ASSERT_EQ(dos_->HoldDirectory("d:\\Work\\", heldAs), DosError::kNone);
    desc_ = dos_->LocateFile(kDesc);
  }
  ~WithoutNamelessFilesTest() override {
    // Nothing may hold the mount open.
    desc_ = HeldFile{};
    dos_.reset();
    if (mounted_) {
      [[maybe_unused]] const int unmounted =
          std::system(("fusermount -u '" + tree_.Path("mnt") + "'").c_str());
    }
  }

  ReplaceOutcome Save(std::string_view bytes) {
    FileImage image;
    EXPECT_TRUE(dos_->ReadWholeFile(desc_, image).Done());
    return dos_->ReplaceFile(desc_, bytes, image);
  }

  std::set<std::string> Entries() const { return EntriesOf(tree_.Path("real/Work")); }

  TempTree tree_;
  bool mounted_ = false;
  std::unique_ptr<PosixDos> dos_;
  HeldFile desc_;
};

TEST_F(WithoutNamelessFilesTest, ANewAndAReplacedFileLeaveOnlyTheirName) {
  ASSERT_TRUE(Save("a.txt first\r\n").Done());
  EXPECT_EQ(Entries(), std::set<std::string>{"DESCRIPT.ION"});
  ASSERT_TRUE(SetXattr(tree_.Path("real/Work/DESCRIPT.ION"), "user.note", "kept"));
  ASSERT_EQ(chmod(tree_.Path("real/Work/DESCRIPT.ION").c_str(), 0604), 0);

  ASSERT_TRUE(Save("a.txt second\r\n").Done());
  EXPECT_EQ(Entries(), std::set<std::string>{"DESCRIPT.ION"});
  EXPECT_EQ(tree_.Read("real/Work/DESCRIPT.ION"), "a.txt second\r\n");
  EXPECT_EQ(XattrOf(tree_.Path("real/Work/DESCRIPT.ION"), "user.note"), "kept");
  EXPECT_EQ(PermissionsOf(tree_.Path("real/Work/DESCRIPT.ION")), 0604u);
}

TEST_F(WithoutNamelessFilesTest, AFailedOrStoppedSaveLeavesNoDotName) {
  tree_.File("real/Work/DESCRIPT.ION", "a.txt old\r\n");
  ReplaceOutcome outcome;
  {
    FileSizeLimit limit(64);
    outcome = Save(std::string(1000, 'n'));
  }
  EXPECT_EQ(outcome.Errno, EFBIG);
  EXPECT_EQ(outcome.Step, ReplaceStep::kWriting);
  EXPECT_EQ(Entries(), std::set<std::string>{"DESCRIPT.ION"});

  RequestStop(SIGTERM);
  EXPECT_THROW(Save("a.txt new\r\n"), RunEnding);
  EXPECT_EQ(Entries(), std::set<std::string>{"DESCRIPT.ION"});
  EXPECT_EQ(tree_.Read("real/Work/DESCRIPT.ION"), "a.txt old\r\n");
}

}  // namespace
}  // namespace notix
