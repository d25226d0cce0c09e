// Descriptions and the desktop's comments (user.xdg.comment): the real
// program over real files, as root and as nobody, on this machine's file
// system, on a tmpfs and on a file system without user attributes.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_facts.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

constexpr char kComment[] = "user.xdg.comment";

class E2eCommentAttributeTest : public testing::Test {
 protected:
  E2eCommentAttributeTest() {
    tree.Dir("WORK");
    if (!SetXattr(tree.Root(), "user.notix-probe", "1")) {
      ADD_FAILURE() << "the test directory's file system keeps no user attributes";
    }
  }

  ProgramResult Run(const std::vector<std::string>& args, const std::string& dir = "WORK",
                    std::map<std::string, std::string> env = {}) {
    env.emplace("NOTIX_DRIVES", "C=" + tree.Root());
    env.emplace("LC_ALL", "C.UTF-8");
    return RunProgram(NOTIX_BINARY, args, tree.Path(dir), env);
  }

  // The same as nobody, from a copy of the program nobody may run.
  ProgramResult RunAsNobody(const std::vector<std::string>& args, const std::string& dir = "WORK") {
    const std::string program = tree.Path("notix");
    if (!std::filesystem::exists(program)) {
      std::filesystem::copy_file(NOTIX_BINARY, program);
      chmod(program.c_str(), 0755);
    }
    chmod(tree.Root().c_str(), 0755);
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/setpriv", all, tree.Path(dir),
                      {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"LC_ALL", "C.UTF-8"}});
  }

  std::optional<std::string> Comment(const std::string& path) {
    return XattrOf(tree.Path(path), kComment);
  }
  void SetComment(const std::string& path, const std::string& text) {
    ASSERT_TRUE(SetXattr(tree.Path(path), kComment, text)) << path;
  }

  TempTree tree;
};

// A directory as a user keeps it: files, a directory, a description with
// another program's data after a Ctrl-D, and a symbolic link planted by
// someone else with a description of its own.
void FillWork(TempTree& tree) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  tree.File("WORK/plain.txt");
  tree.Dir("WORK/Docs");
  tree.File("WORK/Meeting notes 2026.txt");
  tree.File("target.txt");
  ASSERT_EQ(symlink("../target.txt", tree.Path("WORK/link.txt").c_str()), 0);
  tree.File("WORK/DESCRIPT.ION",
            "a.txt Minutes of the March meeting\r\n"
            "b.txt Budget\x04\xC2the other program's\r\n"
            "DOCS Project papers\r\n"
            "\"Meeting notes 2026.txt\" Minutes\r\n"
            "link.txt planted\r\n");
}

TEST_F(E2eCommentAttributeTest, ExportWritesEachDescriptionAndNeverThroughALink) {
  FillWork(tree);
  SetComment("target.txt", "the target's own");
  const std::string desc = tree.Read("WORK/DESCRIPT.ION");

  const ProgramResult exported = Run({"--xattr-export"});
  EXPECT_EQ(exported.ExitCode, 0) << exported.Err;
  EXPECT_EQ(Comment("WORK/a.txt"), "Minutes of the March meeting");
  EXPECT_EQ(Comment("WORK/b.txt"), "Budget");  // without the other program's data
  EXPECT_EQ(Comment("WORK/Docs"), "Project papers");
  EXPECT_EQ(Comment("WORK/Meeting notes 2026.txt"), "Minutes");
  EXPECT_EQ(Comment("WORK/plain.txt"), std::nullopt);
  EXPECT_EQ(Comment("target.txt"), "the target's own");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), desc);

  // In step: nothing is written again (the ctime stays), and nothing differs.
  const struct stat before = StatOf(tree.Path("WORK/a.txt"));
  usleep(20'000);
  EXPECT_EQ(Run({"--xattr-export", "a.txt"}).ExitCode, 0);
  EXPECT_EQ(StatOf(tree.Path("WORK/a.txt")).st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  const ProgramResult diff = Run({"--xattr-diff"});
  EXPECT_EQ(diff.ExitCode, 0) << diff.Out << diff.Err;
  EXPECT_EQ(diff.Out, "");

  // Named, the link is reported and still not written through.
  const ProgramResult link = Run({"--xattr-export", "link.txt", "plain.txt", "none.txt"});
  EXPECT_EQ(link.ExitCode, 1);
  EXPECT_NE(link.Err.find("link.txt: a symbolic link"), std::string::npos) << link.Err;
  EXPECT_NE(link.Err.find("plain.txt: has no description"), std::string::npos) << link.Err;
  EXPECT_NE(link.Err.find("none.txt: no such file"), std::string::npos) << link.Err;
  EXPECT_EQ(Comment("target.txt"), "the target's own");
}

TEST_F(E2eCommentAttributeTest, AsNobodyTheUsersOwnFilesAreDoneAndTheOthersReported) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming nobody needs root";
  tree.File("WORK/mine.txt");
  tree.File("WORK/roots.txt");
  tree.File("WORK/DESCRIPT.ION", "mine.txt Mine\r\nroots.txt Root's\r\n");
  for (const char* path : {"WORK", "WORK/mine.txt", "WORK/DESCRIPT.ION"}) {
    ASSERT_EQ(chown(tree.Path(path).c_str(), kNobody, kNobody), 0) << path;
  }
  ASSERT_EQ(chmod(tree.Path("WORK/roots.txt").c_str(), 0644), 0);

  const ProgramResult exported = RunAsNobody({"--xattr-export"});
  EXPECT_EQ(exported.ExitCode, 1);
  EXPECT_NE(exported.Err.find("roots.txt: access denied"), std::string::npos) << exported.Err;
  EXPECT_EQ(Comment("WORK/mine.txt"), "Mine");
  EXPECT_EQ(Comment("WORK/roots.txt"), std::nullopt);

  // Import the other way, through the same save as every other command.
  SetComment("WORK/mine.txt", "Mine, from the desktop");
  const ProgramResult imported = RunAsNobody({"--xattr-import", "--force"});
  EXPECT_EQ(imported.ExitCode, 0) << imported.Err;
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "mine.txt Mine, from the desktop\r\nroots.txt Root's\r\n");
  EXPECT_EQ(StatOf(tree.Path("WORK/DESCRIPT.ION")).st_uid, kNobody);
}

// A directory whose entries cannot be read is no directory without files.
TEST_F(E2eCommentAttributeTest, ADirectoryThatCannotBeListedIsReported) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming nobody needs root";
  tree.File("WORK/a.txt");
  ASSERT_EQ(chmod(tree.Path("WORK").c_str(), 0311), 0);
  for (const auto& [command, exitCode] :
       {std::pair{"--xattr-export", 1}, {"--xattr-import", 1}, {"--xattr-diff", 2}}) {
    const ProgramResult run = RunAsNobody({command});
    EXPECT_EQ(run.ExitCode, exitCode) << command;
    EXPECT_NE(run.Err.find("its entries cannot be read"), std::string::npos) << run.Err;
  }
  chmod(tree.Path("WORK").c_str(), 0755);
}

TEST_F(E2eCommentAttributeTest, ImportIntoNoDescriptionFile) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  tree.File("WORK/DESCRIPT.ION.bak");
  SetComment("WORK/a.txt", "Été, from the desktop");
  SetComment("WORK/b.txt", "Budget");
  const ProgramResult imported = Run({"--xattr-import"});
  EXPECT_EQ(imported.ExitCode, 0) << imported.Err;
  const std::string desc = tree.Read("WORK/DESCRIPT.ION");
  EXPECT_TRUE(desc == "a.txt Été, from the desktop\r\nb.txt Budget\r\n" ||
              desc == "b.txt Budget\r\na.txt Été, from the desktop\r\n")
      << desc;
}

TEST_F(E2eCommentAttributeTest, ImportIntoAPartlyFilledFileKeepsEveryOtherByte) {
  FillWork(tree);
  tree.File("WORK/c.txt");
  tree.File("WORK/d.txt");
  // Code page 437 (é is 0x82), another program's data, an empty
  // description, and a record of a file that is gone, blanks and all.
  const std::string head =
      "a.txt Caf\x82 minutes\r\n"
      "b.txt Budget\x04\xC2the other program's\r\n"
      "c.txt \r\n"
      "gone.txt  kept  \r\n";
  tree.File("WORK/DESCRIPT.ION", head);
  SetComment("WORK/a.txt", "Café minutes");  // the same text: nothing to do
  SetComment("WORK/b.txt", "Budget 2026");   // its own description is kept
  SetComment("WORK/c.txt", "Cups");          // an empty record gets it
  SetComment("WORK/d.txt", "Дела");          // no code page 437 form
  SetComment("WORK/plain.txt", "two\nlines");

  const ProgramResult imported = Run({"--xattr-import"});
  EXPECT_EQ(imported.ExitCode, 1);
  EXPECT_NE(imported.Err.find("d.txt: the text holds a character the description file cannot hold"),
            std::string::npos)
      << imported.Err;
  EXPECT_NE(imported.Err.find("plain.txt: the comment holds a line break"), std::string::npos)
      << imported.Err;
  EXPECT_NE(imported.Err.find("1 file keeps its own description"), std::string::npos)
      << imported.Err;
  const std::string afterImport = tree.Read("WORK/DESCRIPT.ION");
  EXPECT_EQ(afterImport,
            "a.txt Caf\x82 minutes\r\n"
            "b.txt Budget\x04\xC2the other program's\r\n"
            "c.txt Cups\r\n"
            "gone.txt  kept  \r\n")
      << afterImport;
  EXPECT_EQ(afterImport.find('?'), std::string::npos);

  // --force replaces the description's own text that differs, and nothing
  // else: the other program's data after the Ctrl-D stays.
  EXPECT_EQ(Run({"--xattr-import", "--force", "b.txt"}).ExitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt Caf\x82 minutes\r\n"
            "b.txt Budget 2026\x04\xC2the other program's\r\n"
            "c.txt Cups\r\n"
            "gone.txt  kept  \r\n");
}

TEST_F(E2eCommentAttributeTest, DiffListsWhatDiffersEscapedAndSaysSoInItsExitCode) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  tree.File("WORK/c.txt");
  tree.File("WORK/DESCRIPT.ION", "a.txt Same\r\nb.txt Tab\there\r\n");
  SetComment("WORK/a.txt", "Same");
  SetComment("WORK/c.txt", "Only\x1B[31m here");
  ProgramResult diff = Run({"--xattr-diff"});
  EXPECT_EQ(diff.ExitCode, 1);
  EXPECT_EQ(diff.Out, "b.txt\tTab\\there\t\nc.txt\t\tOnly\\x1B[31m here\n");

  EXPECT_EQ(Run({"--xattr-diff", "a.txt"}).ExitCode, 0);
  diff = Run({"--xattr-diff", "a.txt", "none.txt"});
  EXPECT_EQ(diff.ExitCode, 2);
  EXPECT_NE(diff.Err.find("none.txt: no such file"), std::string::npos) << diff.Err;
  EXPECT_EQ(Run({"--xattr-diff", "--force"}).ExitCode, 2);
}

TEST_F(E2eCommentAttributeTest, AMoveAndACopyKeepTheComment) {
  tree.Dir("WORK/Sub");
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  SetComment("WORK/a.txt", "Alpha");
  SetComment("WORK/b.txt", "Beta");
  const ProgramResult moved = Run({"--mv", "a.txt", "Sub/"});
  EXPECT_EQ(moved.ExitCode, 0) << moved.Err;
  EXPECT_EQ(Comment("WORK/Sub/a.txt"), "Alpha");
  const ProgramResult copied = Run({"--cp", "b.txt", "c.txt"});
  EXPECT_EQ(copied.ExitCode, 0) << copied.Err;
  EXPECT_EQ(Comment("WORK/c.txt"), "Beta");
}

// tmpfs keeps user attributes from Linux 6.6 on; ramfs keeps none, as
// tmpfs did before.
TEST_F(E2eCommentAttributeTest, OnATmpfsAndOnAFileSystemWithoutUserAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  for (const char* type : {"tmpfs", "ramfs"}) {
    SCOPED_TRACE(type);
    tree.Dir(std::string("mnt-") + type);
    const std::string mnt = tree.Path(std::string("mnt-") + type);
    if (mount("none", mnt.c_str(), type, 0, nullptr) != 0) GTEST_SKIP() << "no " << type;
    const std::string dir = std::string("mnt-") + type;
    tree.File(dir + "/a.txt");
    tree.File(dir + "/b.txt");
    tree.File(dir + "/DESCRIPT.ION", "a.txt Alpha\r\nb.txt Beta\r\n");
    const bool keeps = SetXattr(mnt + "/b.txt", "user.notix-probe", "1");
    const ProgramResult exported = Run({"--xattr-export"}, dir);
    if (keeps) {
      EXPECT_EQ(exported.ExitCode, 0) << exported.Err;
      EXPECT_EQ(Comment(dir + "/a.txt"), "Alpha");
      EXPECT_EQ(Comment(dir + "/b.txt"), "Beta");
    } else {
      // Every file reported, none passed over in silence.
      EXPECT_EQ(exported.ExitCode, 1);
      EXPECT_NE(exported.Err.find("a.txt: its file system keeps no user attributes"),
                std::string::npos)
          << exported.Err;
      EXPECT_NE(exported.Err.find("b.txt: its file system keeps no user attributes"),
                std::string::npos)
          << exported.Err;
      EXPECT_EQ(Run({"--xattr-diff"}, dir).ExitCode, 2);
    }
    EXPECT_EQ(umount2(mnt.c_str(), MNT_DETACH), 0);
  }
}

}  // namespace
}  // namespace notix
