// Moving, copying and removing files on real directories: a tree copied
// whole with what its entries had, links never followed, clashes, and
// failures that leave nothing behind.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/as_nobody.h"
#include "support/dos_fixture.h"
#include "support/file_facts.h"

namespace notix {
namespace {

// Tests go through the DosFixture's dos object on its tree, and the helpers below turn
// tree-relative paths into HeldFile values first, so every call names real host files.
class FileMovesTest : public testing::Test, public DosFixture {
 protected:
  HeldFile At(const std::string& relative) { return dos->LocateHostFile(tree.Path(relative)); }

  // With no clash given, Copy and Move replace an existing destination; only a test that passes
  // Clash::kKeep expects MoveStatus::kKept.
  MoveOutcome Copy(const std::string& from, const std::string& to, Clash clash = Clash::kReplace) {
    return dos->CopyFile(At(from), At(to), clash);
  }
  MoveOutcome Move(const std::string& from, const std::string& to, Clash clash = Clash::kReplace) {
    return dos->MoveFile(At(from), At(to), clash);
  }
};

TEST_F(FileMovesTest, ATreeIsCopiedWholeWithWhatItsEntriesHadAndLinksAsLinks) {
  ASSERT_EQ(geteuid(), 0u) << "the owners and ACLs need root";
  tree.Dir("WORK/src/sub");
  tree.File("WORK/src/a.txt", "data a");
  tree.File("WORK/src/sub/b.txt", "data b");
  tree.File("outside.txt", "never copied");
  // Read from WORK/src, ../../outside.txt reaches outside.txt at the tree root; the copy must keep
  // this text as a link in WORK/dst and never copy outside.txt's bytes.
  ASSERT_EQ(symlink("../../outside.txt", tree.Path("WORK/src/link").c_str()), 0);
  ASSERT_EQ(mkfifo(tree.Path("WORK/src/fifo").c_str(), 0604), 0);
  // Where the file system takes no ACLs this gives false, and the owner and ACL check after the
  // copy is skipped.
  const bool acls = GiveAwayWithAclAndNote(tree.Path("WORK/src/a.txt"));
  ASSERT_EQ(chmod(tree.Path("WORK/src/a.txt").c_str(), 0640), 0);
  tree.Touch("WORK/src/sub/b.txt", 2001, 2, 3, 4, 5, 6);
  // The copy must carry these mtimes over; writing b.txt into WORK/dst/sub changes that
  // directory's mtime, so the directory's time can only match once its entries are in.
  tree.Touch("WORK/src/sub", 2002, 3, 4, 5, 6, 7);
  ASSERT_EQ(chmod(tree.Path("WORK/src/sub").c_str(), 0555), 0);

  ASSERT_TRUE(Copy("WORK/src", "WORK/dst").Done());

  EXPECT_EQ(tree.Read("WORK/dst/a.txt"), "data a");
  EXPECT_EQ(tree.Read("WORK/dst/sub/b.txt"), "data b");
  if (acls) ExpectKeptOwnerAclAndNote(tree.Path("WORK/dst/a.txt"), "the copied file");
  EXPECT_EQ(std::filesystem::read_symlink(tree.Path("WORK/dst/link")), "../../outside.txt");
  // The FIFO must arrive as a FIFO with mode 0604; opening it to read its bytes would block with
  // no writer.
  EXPECT_TRUE(S_ISFIFO(StatOf(tree.Path("WORK/dst/fifo")).st_mode));
  EXPECT_EQ(PermissionsOf(tree.Path("WORK/dst/fifo")), 0604u);
  EXPECT_EQ(PermissionsOf(tree.Path("WORK/dst/sub")), 0555u);
  EXPECT_EQ(StatOf(tree.Path("WORK/dst/sub")).st_mtime, StatOf(tree.Path("WORK/src/sub")).st_mtime);
  EXPECT_EQ(StatOf(tree.Path("WORK/dst/sub/b.txt")).st_mtime,
            StatOf(tree.Path("WORK/src/sub/b.txt")).st_mtime);
  // Only dst is added, so nothing was written beside the copy.
  EXPECT_EQ(EntriesOf(tree.Path("WORK")), (std::set<std::string>{"dst", "src"}));
  EXPECT_EQ(tree.Read("WORK/src/a.txt"), "data a");
}

// Every refusal and failure below must leave a.txt, b.txt and dir as they were, which is checked
// after the last one.
TEST_F(FileMovesTest, ClashesAndImpossibleMovesChangeNothing) {
  tree.Dir("WORK/dir/inner");
  tree.File("WORK/a.txt", "a");
  tree.File("WORK/b.txt", "b");
  // Both names now share one inode; a POSIX rename between two names of the same file succeeds and
  // changes nothing, so this case is reported as kSameFile.
  ASSERT_EQ(link(tree.Path("WORK/a.txt").c_str(), tree.Path("WORK/a-link.txt").c_str()), 0);
  EXPECT_EQ(Move("WORK/a.txt", "WORK/b.txt", Clash::kKeep).Status, MoveStatus::kKept);
  EXPECT_EQ(Copy("WORK/a.txt", "WORK/b.txt", Clash::kKeep).Status, MoveStatus::kKept);
  EXPECT_EQ(Move("WORK/a.txt", "WORK/a-link.txt").Status, MoveStatus::kSameFile);
  // The destination lies under the source, for a move and a copy alike; inner staying empty shows
  // that no part of either was made.
  EXPECT_EQ(Move("WORK/dir", "WORK/dir/inner/dir").Status, MoveStatus::kIntoItself);
  EXPECT_EQ(Copy("WORK/dir", "WORK/dir/inner/dir").Status, MoveStatus::kIntoItself);
  // A missing source fails at the looking step with ENOENT, before anything is touched.
  const MoveOutcome missing = Move("WORK/none.txt", "WORK/c.txt");
  EXPECT_EQ(missing.Step, MoveStep::kLooking);
  EXPECT_EQ(missing.Errno, ENOENT);
  EXPECT_EQ(tree.Read("WORK/a.txt"), "a");
  EXPECT_EQ(tree.Read("WORK/b.txt"), "b");
  EXPECT_EQ(EntriesOf(tree.Path("WORK/dir/inner")), std::set<std::string>{});

  // By default the destination is replaced, as mv and cp replace it.
  EXPECT_TRUE(Copy("WORK/a.txt", "WORK/b.txt").Done());
  EXPECT_EQ(tree.Read("WORK/b.txt"), "a");
  tree.File("WORK/b.txt", "b again");
  // The default replace also takes away the moved name b.txt.
  EXPECT_TRUE(Move("WORK/b.txt", "WORK/a.txt").Done());
  EXPECT_EQ(tree.Read("WORK/a.txt"), "b again");
  EXPECT_FALSE(tree.Exists("WORK/b.txt"));
}

TEST_F(FileMovesTest, AFailedCopyLeavesNothingOfItAndTheSourceAsItWas) {
  ASSERT_EQ(geteuid(), 0u) << "the test becomes nobody";
  // Nobody has to get through the tree's root to reach WORK.
  ASSERT_EQ(chmod(tree.Root().c_str(), 0755), 0);
  tree.Dir("WORK/src/sub");
  tree.File("WORK/src/a.txt", "a");
  tree.File("WORK/src/sub/secret.txt", "root's alone");
  // Only root may read this entry, so nobody's copy gets past a.txt and fails here.
  ASSERT_EQ(chmod(tree.Path("WORK/src/sub/secret.txt").c_str(), 0600), 0);
  tree.Dir("WORK/dst");
  // Nobody owns dst, so creating the copy there is allowed and the unreadable entry is the only
  // cause of failure.
  ASSERT_EQ(chown(tree.Path("WORK/dst").c_str(), kNobody, kNobody), 0);
  // AsNobody returns the lambda's value, and 0 stands for the expected outcome, which is checked
  // outside it.
  const int failed = AsNobody([&] {
    const MoveOutcome outcome = Move("WORK/src", "WORK/dst/src");
    const bool right = outcome.Step == MoveStep::kRenaming && outcome.Errno == EACCES;
    return right ? 0 : 1;
  });
  // Within one file system the move is one rename, which nobody may not
  // make in root's directory; the copy is what the user may make.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(AsNobody([&] {
              const MoveOutcome outcome = Copy("WORK/src", "WORK/dst/src");
              // Entry names the failing entry relative to the copied directory.
              return outcome.Step == MoveStep::kCopying && outcome.Errno == EACCES &&
                             outcome.Entry == "sub/secret.txt"
                         ? 0
                         : 1;
            }),
            0);
  // An empty dst shows that what was copied before the failure was removed again.
  EXPECT_EQ(EntriesOf(tree.Path("WORK/dst")), std::set<std::string>{});
  EXPECT_EQ(tree.Read("WORK/src/sub/secret.txt"), "root's alone");
}

TEST_F(FileMovesTest, RemovingTakesAFileALinkOrAnEmptyDirectoryAndNothingElse) {
  tree.Dir("WORK/full");
  tree.Dir("WORK/empty");
  tree.File("WORK/full/a.txt", "a");
  ASSERT_EQ(symlink("full", tree.Path("WORK/link").c_str()), 0);
  // A directory that still has an entry is not removed: the step is kRemoving and the error is
  // ENOTEMPTY.
  const MoveOutcome full = dos->RemoveFile(At("WORK/full"));
  EXPECT_EQ(full.Step, MoveStep::kRemoving);
  EXPECT_EQ(full.Errno, ENOTEMPTY);
  // Removing the link removes only the link; full stays, as the final listing shows.
  EXPECT_TRUE(dos->RemoveFile(At("WORK/link")).Done());
  EXPECT_TRUE(dos->RemoveFile(At("WORK/empty")).Done());
  EXPECT_TRUE(dos->RemoveFile(At("WORK/full/a.txt")).Done());
  // full is empty now but remains, since it was not removed a second time.
  EXPECT_EQ(EntriesOf(tree.Path("WORK")), std::set<std::string>{"full"});
}

}  // namespace
}  // namespace notix
