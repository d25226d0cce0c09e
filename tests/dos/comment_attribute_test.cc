// The desktop's comment (user.xdg.comment) on real files: set and read
// through the open directory, never through a symbolic link, and refused
// where the file system keeps no user attributes or the user may not
// change the file.

#include "dos/comment_attribute_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/scoped_fd.h"
#include "support/as_nobody.h"
#include "support/file_facts.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

// Attribute writes update the status change time, so an unchanged value in nanoseconds shows that
// nothing was written.
int64_t ChangedNsOf(const std::string& path) {
  const struct stat st = StatOf(path);
  return st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
}

class CommentAttributeTest : public testing::Test {
 protected:
  // Members start in declaration order, so tree_ exists before its root is opened. The functions
  // under test then resolve names relative to this descriptor.
  CommentAttributeTest() : dir_(open(tree_.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

  // Reads by path through the support helper, apart from the code under test, so a test can check
  // what actually reached the file.
  std::optional<std::string> Comment(const std::string& name) {
    return XattrOf(tree_.Path(name), kCommentAttribute);
  }

  TempTree tree_;
  ScopedFd dir_;
};

TEST_F(CommentAttributeTest, SetOnFilesAndDirectoriesAndReadBack) {
  tree_.File("notes.txt");
  tree_.Dir("Docs");
  for (const std::string name : {"notes.txt", "Docs"}) {
    const CommentOutcome written = WriteCommentAt(dir_.get(), name, "Minutes, März");
    ASSERT_TRUE(written.Done()) << name << ": " << written.Errno;
    EXPECT_TRUE(written.Written);
    EXPECT_EQ(Comment(name), "Minutes, März");
    std::optional<std::string> read;
    ASSERT_TRUE(ReadCommentAt(dir_.get(), name, read).Done());
    EXPECT_EQ(read, "Minutes, März");
  }
  // None, and one ended with a NUL as some programs write it.
  tree_.File("plain.txt");
  // Starts as "stale" so the test proves that a missing attribute resets the result to nullopt
  // instead of leaving it untouched.
  std::optional<std::string> read = "stale";
  ASSERT_TRUE(ReadCommentAt(dir_.get(), "plain.txt", read).Done());
  EXPECT_EQ(read, std::nullopt);
  // Seven bytes with a trailing NUL; the read must drop it and give "Budget".
  ASSERT_TRUE(SetXattr(tree_.Path("plain.txt"), kCommentAttribute, std::string("Budget\0", 7)));
  ASSERT_TRUE(ReadCommentAt(dir_.get(), "plain.txt", read).Done());
  EXPECT_EQ(read, "Budget");
}

TEST_F(CommentAttributeTest, TheSameTextIsNotWrittenAgain) {
  tree_.File("notes.txt");
  ASSERT_TRUE(WriteCommentAt(dir_.get(), "notes.txt", "Minutes").Done());
  const int64_t changed = ChangedNsOf(tree_.Path("notes.txt"));
  // A 20 ms pause, so a second write would show a different change time even on a file system with
  // coarse timestamps.
  usleep(20'000);
  const CommentOutcome again = WriteCommentAt(dir_.get(), "notes.txt", "Minutes");
  EXPECT_TRUE(again.Done());
  EXPECT_FALSE(again.Written);
  EXPECT_EQ(ChangedNsOf(tree_.Path("notes.txt")), changed);
}

// The link's target already carries a comment. Both a write and a read through the link are
// refused, and neither the target nor `read` changes. A FIFO is refused as a special file, and a
// missing name reports the host's ENOENT.
TEST_F(CommentAttributeTest, LinksAndSpecialFilesAreNeverWrittenThrough) {
  tree_.File("target.txt");
  ASSERT_TRUE(SetXattr(tree_.Path("target.txt"), kCommentAttribute, "the target's own"));
  ASSERT_EQ(symlink("target.txt", tree_.Path("link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo(tree_.Path("pipe").c_str(), 0644), 0);

  EXPECT_EQ(WriteCommentAt(dir_.get(), "link.txt", "planted").Status, CommentStatus::kSymbolicLink);
  EXPECT_EQ(Comment("target.txt"), "the target's own");
  std::optional<std::string> read;
  EXPECT_EQ(ReadCommentAt(dir_.get(), "link.txt", read).Status, CommentStatus::kSymbolicLink);
  EXPECT_EQ(read, std::nullopt);
  EXPECT_EQ(WriteCommentAt(dir_.get(), "pipe", "x").Status, CommentStatus::kSpecialFile);
  const CommentOutcome missing = WriteCommentAt(dir_.get(), "none.txt", "x");
  EXPECT_EQ(missing.Status, CommentStatus::kHostFailed);
  EXPECT_EQ(missing.Errno, ENOENT);
}

TEST_F(CommentAttributeTest, FilesTheUserMayNotChangeAreLeftAlone) {
  tree_.File("readonly.txt");
  ASSERT_EQ(chmod(tree_.Path("readonly.txt").c_str(), 0444), 0);
  const CommentOutcome readOnly = WriteCommentAt(dir_.get(), "readonly.txt", "x");
  // Mode 0444 makes the write fail with EACCES, and the test expects this for root as well.
  EXPECT_EQ(readOnly.Errno, EACCES);  // for root too: its owner made it read-only
  EXPECT_EQ(Comment("readonly.txt"), std::nullopt);

  if (geteuid() != 0) GTEST_SKIP() << "becoming nobody needs root";
  tree_.File("roots.txt");
  // 0755 lets nobody reach roots.txt, which root owns, so the refusal comes from ownership and not
  // from the directory. AsNobody hands back the lambda's errno, or 0 when the status is something
  // else.
  ASSERT_EQ(chmod(tree_.Root().c_str(), 0755), 0);
  const int asNobody = AsNobody([&] {
    const CommentOutcome denied = WriteCommentAt(dir_.get(), "roots.txt", "x");
    return denied.Status == CommentStatus::kHostFailed ? denied.Errno : 0;
  });
  EXPECT_TRUE(asNobody == EACCES || asNobody == EPERM) << asNobody;
  EXPECT_EQ(Comment("roots.txt"), std::nullopt);

  // A second name of another user's file, planted in a directory root
  // owns: never written through.
  tree_.File("theirs.txt");
  // A hard link to nobody's file, made in root's directory. Root writing through that second name
  // must get EPERM, and the original stays without a comment.
  ASSERT_EQ(chown(tree_.Path("theirs.txt").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(link(tree_.Path("theirs.txt").c_str(), tree_.Path("planted.txt").c_str()), 0);
  EXPECT_EQ(WriteCommentAt(dir_.get(), "planted.txt", "x").Errno, EPERM);
  EXPECT_EQ(Comment("theirs.txt"), std::nullopt);
}

// A file system that keeps no user attributes: ramfs (and tmpfs before
// Linux 6.6).
TEST_F(CommentAttributeTest, AFileSystemWithoutUserAttributesSaysSo) {
  tree_.Dir("ram");
  // Mounting needs privilege; the test is skipped where the mount fails.
  if (mount("none", tree_.Path("ram").c_str(), "ramfs", 0, nullptr) != 0) {
    GTEST_SKIP() << "no ramfs mount here";
  }
  {
    tree_.File("ram/notes.txt");
    ScopedFd ram(open(tree_.Path("ram").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const CommentOutcome written = WriteCommentAt(ram.get(), "notes.txt", "Minutes");
    EXPECT_EQ(written.Status, CommentStatus::kHostFailed);
    EXPECT_TRUE(written.Errno == ENOTSUP || written.Errno == EOPNOTSUPP) << written.Errno;
    std::optional<std::string> read;
    const CommentOutcome readBack = ReadCommentAt(ram.get(), "notes.txt", read);
    EXPECT_EQ(readBack.Status, CommentStatus::kHostFailed);
    EXPECT_TRUE(readBack.Errno == ENOTSUP || readBack.Errno == EOPNOTSUPP) << readBack.Errno;
  }
  // Lazy detach, so the unmount goes through even if something still holds the mount.
  umount2(tree_.Path("ram").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace notix
