// The description file's operations in the held list directory, on real
// files: whatever becomes of the directory's path, what the replacement
// keeps, where it writes in place, and what a failure or a stop leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "catalogue/desc_lines.h"
#include "dos/dos_posix.h"
#include "dos/host_files_posix.h"
#include "dos/replace_file_posix.h"
#include "ending/run_ending.h"
#include "support/as_nobody.h"
#include "support/file_facts.h"
#include "support/file_size_limit.h"
#include "support/temp_drives.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

namespace fs = std::filesystem;

// Spelled in the lower case that Hold expects HoldDirectory to answer with, so the file is named
// under the held directory's own path.
const std::string kDesc = "d:\\top\\work\\DESCRIPT.ION";

// D: is a fresh temporary tree; the list directory D:\TOP\WORK is held as
// the command line holds it.
class HeldDirectoryTest : public testing::Test {
 protected:
  // Tests that loop call SetUp again for each case: D: is put on the tree root and any earlier
  // PosixDos is replaced.
  void SetUp() override {
    tree_.Dir("Top/Work");
    dos_ = std::make_unique<PosixDos>(DriveOn('D', tree_.Root(), tree_.Path("Top/Work")));
  }

  // HoldDirectory is given a mixed-case path and must answer in lower case; desc_ is located only
  // after the hold, so every test calls Hold before Save or any use of desc_.
  void Hold() {
    std::string heldAs;
    ASSERT_EQ(dos_->HoldDirectory("d:\\Top\\Work\\", heldAs), DosError::kNone);
    ASSERT_EQ(heldAs, "d:\\top\\work\\");
    desc_ = dos_->LocateFile(kDesc);
  }

  // Reads the description file and replaces it with `bytes`, as a save does.
  ReplaceOutcome Save(std::string_view bytes) {
    FileImage image;
    // ReplaceFile is given the image this read returns, so a save always reads first.
    EXPECT_TRUE(dos_->ReadWholeFile(desc_, image).Done());
    return dos_->ReplaceFile(desc_, bytes, image);
  }

  // The signal that stopped a save, or nothing when none did.
  std::optional<int> StoppedSave(std::string_view bytes) {
    // A stop requested beforehand ends the save with a RunEnding exception, and its Signal is
    // returned; if Save returns instead, a failure is recorded and nullopt is given.
    try {
      const ReplaceOutcome outcome = Save(bytes);
      ADD_FAILURE() << "not stopped: " << outcome.Errno;
    } catch (const RunEnding& ending) {
      return ending.Signal;
    }
    return std::nullopt;
  }

  TempTree tree_;
  // Held by pointer so that a case can release it before its tree is removed.
  std::unique_ptr<PosixDos> dos_;
  HeldFile desc_;
};

// Each case moves the held directory after Hold and puts something else at its old path; reads,
// writes, attributes and opens must still reach the moved directory and write nothing at
// elsewhere.
TEST_F(HeldDirectoryTest, ReadsAndWritesTheHeldDirectoryWhateverBecomesOfItsPath) {
  const struct {
    const char* what;
    std::string heldNow;  // where the held directory is after the change
    std::string elsewhere;
    std::function<void()> change;
  } cases[] = {
      {"renamed, a link to another directory in its place", "Top/Moved", "Other",
       [&] {
         // Work becomes Moved and its old path a link to Other, so going by the path would land in
         // Other.
         fs::rename(tree_.Path("Top/Work"), tree_.Path("Top/Moved"));
         fs::create_directory_symlink(tree_.Path("Other"), tree_.Path("Top/Work"));
       }},
      {"a parent renamed, a link in its place", "Top2/Work", "Else/Work",
       [&] {
         // Here the parent moves, and d:\top\work now leads through the link to Else/Work.
         fs::rename(tree_.Path("Top"), tree_.Path("Top2"));
         fs::create_directory_symlink(tree_.Path("Else"), tree_.Path("Top"));
       }},
      {"renamed, a new directory of the same name", "Top/Moved", "Top/Work",
       [&] { fs::rename(tree_.Path("Top/Work"), tree_.Path("Top/Moved")); }},
  };
  for (const auto& c : cases) {
    SetUp();
    // The link targets exist before the change, so the links point to real directories.
    tree_.Dir("Other");
    tree_.Dir("Else/Work");
    tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
    Hold();
    c.change();
    tree_.Dir(c.elsewhere);
    FileImage image;
    ASSERT_TRUE(dos_->ReadWholeFile(desc_, image).Done()) << c.what;
    EXPECT_EQ(image.Bytes, "a.txt old\r\n") << c.what;
    EXPECT_EQ(dos_->Inspect(desc_), FileKind::kRegular) << c.what;
    EXPECT_TRUE(dos_->ReplaceFile(desc_, "a.txt new\r\n", image).Done()) << c.what;
    // SetAttributes answers 0 when it succeeds and an errno otherwise, as the EPERM expected
    // further down shows.
    EXPECT_EQ(dos_->SetAttributes(desc_, kAttrHidden | kAttrArchive), 0) << c.what;
    std::unique_ptr<ByteReader> reader;
    ASSERT_EQ(dos_->OpenForReading(desc_, reader), 0) << c.what;
    EXPECT_EQ(reader->Get(), 'a') << c.what;

    EXPECT_EQ(tree_.Read(c.heldNow + "/DESCRIPT.ION"), "a.txt new\r\n") << c.what;
    // Only DESCRIPT.ION remains in the moved directory, so no temporary name was left behind.
    EXPECT_EQ(EntriesOf(tree_.Path(c.heldNow)), std::set<std::string>{"DESCRIPT.ION"}) << c.what;
    EXPECT_TRUE(EntriesOf(tree_.Path(c.elsewhere)).empty()) << c.what;
    // The PosixDos is released before the tree is removed and rebuilt for the next case.
    dos_.reset();
    fs::remove_all(tree_.Root());
    fs::create_directory(tree_.Root());
  }
}

// On a case-sensitive file system Top/work is a separate directory; although the hold answered in
// lower case, the save must land in Top/Work.
TEST_F(HeldDirectoryTest, ASiblingDifferingOnlyInCaseIsNeverTheOneWritten) {
  tree_.Dir("Top/work");
  tree_.File("Top/work/DESCRIPT.ION", "a.txt sibling's\r\n");
  Hold();
  ASSERT_TRUE(Save("a.txt new\r\n").Done());
  EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt new\r\n");
  EXPECT_EQ(tree_.Read("Top/work/DESCRIPT.ION"), "a.txt sibling's\r\n");
}

// The upper-case kDesc finds the existing lower-case name, and the save and the attributes go to
// that name without creating DESCRIPT.ION beside it.
TEST_F(HeldDirectoryTest, TheNameIsFoundWhateverItsCase) {
  tree_.File("Top/Work/descript.ion", "a.txt old\r\n");
  Hold();
  EXPECT_EQ(dos_->Inspect(desc_), FileKind::kRegular);
  ASSERT_TRUE(Save("a.txt new\r\n").Done());
  ASSERT_EQ(dos_->SetAttributes(desc_, kAttrArchive | kAttrHidden), 0);
  EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")), std::set<std::string>{"descript.ion"});
  EXPECT_EQ(tree_.Read("Top/Work/descript.ion"), "a.txt new\r\n");
  // The attributes set are kept in the user.DOSATTRIB extended attribute of the existing name.
  EXPECT_EQ(XattrOf(tree_.Path("Top/Work/descript.ion"), "user.DOSATTRIB"), "0x22");
}

// The directory's times last changed `seconds` ago.
void SetDirectoryTimesBack(const std::string& dir, int seconds) {
  // Atime and mtime both become now minus seconds, so 60 puts them a minute back. The ASSERT
  // returns only from this helper, so a caller goes on after a failure here.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec -= seconds;
  const timespec times[2] = {now, now};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

// With settledFor 0 the directory's times stay at the creation of a.txt just before, and settled
// and fresh directories must give the same answers.
TEST_F(HeldDirectoryTest, ADescriptionFileCreatedMeanwhileInAnotherSpellingIsFoundAgain) {
  const struct {
    const char* what;
    int settledFor;          // seconds the directory had been left alone when located
    const char* createdAs;   // what another program created after that, if anything
    const char* foundAgain;  // the name LocateAgain gives then
  } cases[] = {
      {"left alone, then created in lower case", 60, "descript.ion", "descript.ion"},
      {"changed just before, then created in lower case", 0, "descript.ion", "descript.ion"},
      {"created in its own spelling", 60, "DESCRIPT.ION", "DESCRIPT.ION"},
      {"nothing created", 60, nullptr, "DESCRIPT.ION"},
      {"nothing created, changed just before", 0, nullptr, "DESCRIPT.ION"},
  };
  for (const auto& c : cases) {
    SetUp();
    tree_.File("Top/Work/a.txt");
    if (c.settledFor > 0) SetDirectoryTimesBack(tree_.Path("Top/Work"), c.settledFor);
    Hold();
    // No description file exists yet, so the located name is kDesc's own spelling.
    ASSERT_EQ(desc_.HostName, "DESCRIPT.ION") << c.what;
    if (c.createdAs != nullptr) tree_.File(std::string("Top/Work/") + c.createdAs, "b.txt x\r\n");
    // LocateAgain must see a file that another program created after the first look, in whatever
    // spelling.
    const HeldFile again = dos_->LocateAgain(desc_);
    EXPECT_EQ(again.HostName, c.foundAgain) << c.what;
    // When nothing was created, DESCRIPT.ION is still absent and the name found again stays
    // missing.
    EXPECT_EQ(dos_->Inspect(again),
              c.createdAs != nullptr ? FileKind::kRegular : FileKind::kMissing)
        << c.what;
    dos_.reset();
    fs::remove_all(tree_.Root());
    fs::create_directory(tree_.Root());
  }
}

// The description file is located after the directory is listed, from
// what the listing saw of its spelling while the directory stays as it
// was, and by looking again once it has changed.
TEST_F(HeldDirectoryTest, TheDescriptionFileLocatedAfterAListingIsFoundWhateverChangedSince) {
  // Each case lists the directory first and locates afterwards, and found is the name LocateFile
  // must give: with descript.ion and DESCRIPT.ION both listed, the exact spelling is chosen.
  const struct {
    const char* what;
    std::vector<const char*> listed;  // in the directory as it is listed
    int settledFor;                   // seconds it had been left alone then
    const char* createdAs;            // what another program created after, if anything
    const char* found;                // the name located
  } cases[] = {
      {"in lower case", {"descript.ion"}, 60, nullptr, "descript.ion"},
      {"in two spellings", {"descript.ion", "Descript.Ion"}, 60, nullptr, "Descript.Ion"},
      {"beside its own spelling", {"descript.ion", "DESCRIPT.ION"}, 60, nullptr, "DESCRIPT.ION"},
      {"none", {}, 60, nullptr, "DESCRIPT.ION"},
      {"none, then created in lower case", {}, 60, "descript.ion", "descript.ion"},
      {"none, changed just before, then created", {}, 0, "descript.ion", "descript.ion"},
      {"in lower case, then another spelling created",
       {"descript.ion"},
       60,
       "Descript.ion",
       "Descript.ion"},
  };
  for (const auto& c : cases) {
    SetUp();
    tree_.File("Top/Work/a.txt");
    // Each listed spelling is a real file; on a case-sensitive file system they all exist side by
    // side.
    for (const char* name : c.listed) tree_.File(std::string("Top/Work/") + name, "a.txt x\r\n");
    if (c.settledFor > 0) SetDirectoryTimesBack(tree_.Path("Top/Work"), c.settledFor);
    std::string heldAs;
    ASSERT_EQ(dos_->HoldDirectory("d:\\Top\\Work\\", heldAs), DosError::kNone) << c.what;
    FindState state;
    FindRecord record;
    int listed = 0;
    // Every entry the search returns is counted until FindFirst or FindNext reports anything but
    // kNone.
    for (DosError error = dos_->FindFirst("d:\\top\\work\\*.*", kAttrArchive, {}, state, record);
         error == DosError::kNone; error = dos_->FindNext(state, record)) {
      ++listed;
    }
    // a.txt plus the planted spellings, so the listing saw each of them before the file is
    // located.
    EXPECT_EQ(listed, 1 + static_cast<int>(c.listed.size())) << c.what;  // a.txt and those
    // Created after the listing, this name can only be found by looking again; in the last case it
    // wins over descript.ion, which the listing saw.
    if (c.createdAs != nullptr) tree_.File(std::string("Top/Work/") + c.createdAs, "b.txt y\r\n");
    EXPECT_EQ(dos_->LocateFile(kDesc).HostName, c.found) << c.what;
    dos_.reset();
    fs::remove_all(tree_.Root());
    fs::create_directory(tree_.Root());
  }
}

// Each pass makes a fresh DESCRIPT.ION and removes it at the end. Without a second name the save
// makes a new file, with one it writes in place, and both ways must keep the owner, ACL and note.
TEST_F(HeldDirectoryTest, TheNewFileKeepsOwnerGroupAclAndAttributesWithoutSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string desc = tree_.Path("Top/Work/DESCRIPT.ION");
  for (const bool hardLinked : {false, true}) {
    const std::string what = hardLinked ? "written in place" : "replaced by a new file";
    tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
    // No ACL support skips the whole test, whichever pass it is.
    if (!GiveAwayWithAclAndNote(desc)) GTEST_SKIP() << "no ACLs here";
    if (hardLinked) {
      // A file with several names is written only in its owner's directory.
      ASSERT_EQ(chown(tree_.Path("Top/Work").c_str(), kNobody, kNobody), 0);
      // The second name lies outside Top/Work and gives the file two links.
      fs::create_hard_link(desc, tree_.Path("Top/other-name"));
    }
    const ino_t inode = StatOf(desc).st_ino;
    Hold();

    ASSERT_TRUE(Save("a.txt new\r\n").Done()) << what;
    ExpectKeptOwnerAclAndNote(desc, what);
    EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt new\r\n") << what;
    // A new inode when the file is replaced, the same one when it is written in place.
    EXPECT_EQ(StatOf(desc).st_ino == inode, hardLinked) << what;
    if (hardLinked) {
      EXPECT_EQ(tree_.Read("Top/other-name"), "a.txt new\r\n");
    }
    // Top/other-name is in Top, so Work holds only the description file.
    EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")), std::set<std::string>{"DESCRIPT.ION"}) << what;
    fs::remove(desc);
    fs::remove(tree_.Path("Top/other-name"));
  }
}

// A default ACL on Work would pass to any file created there; the replacement must keep the old
// file's lack of an ACL and its mode 0604.
TEST_F(HeldDirectoryTest, AnAclTheDirectoryWouldGiveIsNotAddedToTheNewFile) {
  const std::string work = tree_.Path("Top/Work");
  if (!SetXattr(work, "system.posix_acl_default", AccessAclWithMask(1234))) {
    GTEST_SKIP() << "no ACLs here";
  }
  tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
  // The old file inherited the default ACL when it was created, and removing its access ACL leaves
  // it none to keep.
  ASSERT_EQ(removexattr((work + "/DESCRIPT.ION").c_str(), "system.posix_acl_access"), 0);
  ASSERT_EQ(chmod((work + "/DESCRIPT.ION").c_str(), 0604), 0);
  Hold();
  ASSERT_TRUE(Save("a.txt new\r\n").Done());
  EXPECT_EQ(XattrOf(work + "/DESCRIPT.ION", "system.posix_acl_access"), std::nullopt);
  EXPECT_EQ(PermissionsOf(work + "/DESCRIPT.ION"), 0604u);
}

// The new contents are 100000 and 7 bytes against 5000 old ones, so writing in place is checked
// both growing and shrinking.
TEST_F(HeldDirectoryTest, AFileWithSeveralNamesIsWrittenInPlaceForEveryName) {
  const std::string desc = tree_.Path("Top/Work/DESCRIPT.ION");
  for (const std::string& bytes : {std::string(100000, 'l'), std::string("short\r\n")}) {
    tree_.File("Top/Work/DESCRIPT.ION", std::string(5000, 'o'));
    // A second name in the same directory makes this a file with several names.
    fs::create_hard_link(desc, tree_.Path("Top/Work/.second"));
    const ino_t inode = StatOf(desc).st_ino;
    Hold();
    ASSERT_TRUE(Save(bytes).Done()) << bytes.size();
    // An unchanged inode shows the file was written in place, and .second reading the same bytes
    // shows that every name sees the new content.
    EXPECT_EQ(StatOf(desc).st_ino, inode);
    EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), bytes);
    EXPECT_EQ(tree_.Read("Top/Work/.second"), bytes);
    EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")),
              (std::set<std::string>{"DESCRIPT.ION", ".second"}));
    fs::remove(desc);
    fs::remove(tree_.Path("Top/Work/.second"));
  }
}

// Nobody may create nothing in either mode. 0555 allows no new entries, and in 01777 the sticky
// bit keeps nobody from renaming over or removing root's file. The file itself is writable, so the
// save must go in place.
TEST_F(HeldDirectoryTest, WhereNothingMayBeCreatedBesideAWritableFileItIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  // Nobody has to pass the tree root to reach Top/Work.
  ASSERT_EQ(chmod(tree_.Root().c_str(), 0755), 0);
  const std::string desc = tree_.Path("Top/Work/DESCRIPT.ION");
  for (const mode_t dirMode : {01777, 0555}) {
    tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
    ASSERT_EQ(chmod(desc.c_str(), 0666), 0);  // root's, and anybody may write it
    ASSERT_EQ(chmod(tree_.Path("Top/Work").c_str(), dirMode), 0);
    const ino_t inode = StatOf(desc).st_ino;
    Hold();
    const int answer = AsNobody([&] {
      const ReplaceOutcome outcome = Save("a.txt new\r\n");
      if (!outcome.Done()) std::fprintf(stderr, "failed with %d\n", outcome.Errno);
      return outcome.Done() ? 0 : 1;
    });
    EXPECT_EQ(answer, 0) << std::oct << dirMode;
    EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt new\r\n") << std::oct << dirMode;
    EXPECT_EQ(StatOf(desc).st_ino, inode);
    // Root still owns the file, so nobody made no new file in its place.
    EXPECT_EQ(StatOf(desc).st_uid, 0u);
    EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")), std::set<std::string>{"DESCRIPT.ION"});
    ASSERT_EQ(chmod(tree_.Path("Top/Work").c_str(), 0755), 0);
  }
}

// Inside the block a 64-byte file size limit is in force, so writing 1000 bytes fails with EFBIG;
// the limit ends before the checks read the file.
TEST_F(HeldDirectoryTest, AFailedWriteLeavesTheOldFileAndNoOtherName) {
  tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
  Hold();
  ReplaceOutcome outcome;
  {
    FileSizeLimit limit(64);
    outcome = Save(std::string(1000, 'n'));
  }
  // The failure is reported at the writing step, and the old file stays with no temporary name
  // beside it.
  EXPECT_EQ(outcome.Errno, EFBIG);
  EXPECT_EQ(outcome.Step, ReplaceStep::kWriting);
  EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt old\r\n");
  EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")), std::set<std::string>{"DESCRIPT.ION"});

  // In place, the space is reserved before the old content is touched.
  fs::create_hard_link(tree_.Path("Top/Work/DESCRIPT.ION"), tree_.Path("Top/link"));
  {
    // The link just made gives the file two names, so this save writes in place, and the 11 old
    // bytes must still be there after it fails.
    FileSizeLimit limit(64);
    outcome = Save(std::string(1000, 'n'));
  }
  EXPECT_EQ(outcome.Errno, EFBIG);
  EXPECT_EQ(outcome.Step, ReplaceStep::kWriting);
  EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt old\r\n");
}

// The stop is requested before ReplaceFile starts, so the call throws RunEnding and must leave the
// old file alone with no other name.
TEST_F(HeldDirectoryTest, AStoppedSaveLeavesTheOldFileAndNoOtherName) {
  tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
  Hold();
  FileImage image;
  ASSERT_TRUE(dos_->ReadWholeFile(desc_, image).Done());
  RequestStop(SIGTERM);
  try {
    dos_->ReplaceFile(desc_, "a.txt new\r\n", image);
    ADD_FAILURE() << "not stopped";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Signal, SIGTERM);
  }
  EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt old\r\n");
  EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")), std::set<std::string>{"DESCRIPT.ION"});
}

// The 1 MiB old content is shared with Top/link, so the save goes in place; the 256 MiB new
// content keeps it writing long enough for the watcher to act.
TEST_F(HeldDirectoryTest, AStopWhileWritingInPlacePutsTheOldContentBack) {
  const std::string old(1 << 20, 'o');
  tree_.File("Top/Work/DESCRIPT.ION", old);
  fs::create_hard_link(tree_.Path("Top/Work/DESCRIPT.ION"), tree_.Path("Top/link"));
  Hold();
  FileImage image;
  ASSERT_TRUE(dos_->ReadWholeFile(desc_, image).Done());
  // The stop comes once the first block of the new content is in the file.
  std::atomic<bool> stopped = false;
  // The watcher reads the first byte through the other name until it stops being 'o', which
  // happens once new bytes land, and then requests the stop.
  std::thread watcher([&] {
    const int fd = open(tree_.Path("Top/link").c_str(), O_RDONLY | O_CLOEXEC);
    char first = 'o';
    // At most 10,000,000 reads, so the watcher ends even if the first byte never changes; stopped
    // is set either way.
    for (int i = 0; i < 10'000'000 && first == 'o'; ++i) {
      if (pread(fd, &first, 1, 0) != 1) break;
    }
    close(fd);
    RequestStop(SIGTERM);
    stopped = true;
  });
  std::optional<int> signal;
  try {
    dos_->ReplaceFile(desc_, std::string(256 << 20, 'n'), image);
  } catch (const RunEnding& ending) {
    signal = ending.Signal;
  }
  watcher.join();
  // The request is cleared so that it does not stop later tests.
  ClearStopRequest();
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_TRUE(stopped);
  // Compared with == so that a failure prints the message rather than two megabyte strings.
  EXPECT_TRUE(tree_.Read("Top/link") == old) << "the old content was not put back";
}

// A forked child saves 64 MiB and is killed with SIGKILL after 0 to 100 ms, so no handler runs.
// Whatever the moment, the file must hold either all the old or all the new bytes, and any other
// name must be a long dot name that the search does not list.
TEST_F(HeldDirectoryTest, AKilledSaveLeavesNothingASearchLists) {
  tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
  Hold();
  const std::string bytes(64 << 20, 'n');
  for (const int delayMs : {0, 1, 5, 20, 100}) {
    const pid_t child = fork();
    if (child == 0) {
      // The child ignores the outcome and leaves with _exit, which runs no atexit handlers in the
      // copied test process.
      Save(bytes);
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = tree_.Read("Top/Work/DESCRIPT.ION");
    EXPECT_TRUE(now == "a.txt old\r\n" || now == bytes) << delayMs;
    for (const std::string& name : EntriesOf(tree_.Path("Top/Work"))) {
      // A leftover may only be a dot name longer than 12 characters; .notix- plus eight hex digits
      // makes 15.
      EXPECT_TRUE(name == "DESCRIPT.ION" || (name[0] == '.' && name.size() > 12)) << name;
    }
    FindState state;
    FindRecord record;
    // The filter accepts every name and directories are asked for, yet only ., .. and DESCRIPT.ION
    // may come back.
    ASSERT_EQ(dos_->FindFirst(
                  "d:\\top\\work\\*.*", kAttrDirectory | kAttrArchive,
                  [](std::string_view) { return true; }, state, record),
              DosError::kNone);
    do {
      EXPECT_TRUE(record.Name == "." || record.Name == ".." || record.Name == "DESCRIPT.ION")
          << record.Name;
    } while (dos_->FindNext(state, record) == DosError::kNone);
    // The old content is put back for the next delay.
    tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
  }
}

// What a file with several names must keep when it is not written.
struct LinkedFacts {
  std::string Bytes;
  struct stat St;
  std::optional<std::string> Note;
};

// Gathers the three facts through the tree-relative path.
LinkedFacts LinkedFactsOf(const TempTree& tree, const std::string& relative) {
  return {tree.Read(relative), StatOf(tree.Path(relative)),
          XattrOf(tree.Path(relative), "user.note")};
}

// DESCRIPT.ION is a second name of secret at the tree root, and the file's owner differs from
// Work's owner in each case; the save must refuse with kForeignLinks and leave secret untouched.
TEST_F(HeldDirectoryTest, AFileWithSeveralNamesIsWrittenOnlyInItsOwnersDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "files of two owners need root";
  const struct {
    const char* what;
    uid_t dirOwner;
    uid_t fileOwner;
  } cases[] = {
      {"a root file linked into nobody's directory", kNobody, 0},
      {"nobody's file linked into root's directory", 0, kNobody},
  };
  for (const auto& c : cases) {
    SetUp();
    tree_.File("secret", "PermitRootLogin no\n");
    ASSERT_EQ(chown(tree_.Path("secret").c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(chmod(tree_.Path("secret").c_str(), 0600), 0);
    ASSERT_TRUE(SetXattr(tree_.Path("secret"), "user.note", "kept"));
    ASSERT_EQ(chown(tree_.Path("Top/Work").c_str(), c.dirOwner, c.dirOwner), 0);
    fs::create_hard_link(tree_.Path("secret"), tree_.Path("Top/Work/DESCRIPT.ION"));
    const LinkedFacts before = LinkedFactsOf(tree_, "secret");
    Hold();

    EXPECT_EQ(Save("PermitRootLogin yes\n").Status, FileStatus::kForeignLinks) << c.what;
    // Setting attributes on the same file is refused with EPERM.
    EXPECT_EQ(dos_->SetAttributes(desc_, kAttrHidden | kAttrArchive), EPERM) << c.what;
    const LinkedFacts after = LinkedFactsOf(tree_, "secret");
    EXPECT_EQ(after.Bytes, before.Bytes) << c.what;
    EXPECT_EQ(after.St.st_mode, before.St.st_mode) << c.what;
    // Any write, chmod, chown or extended attribute change would move the ctime, so an unchanged
    // ctime shows nothing was done, not even for a moment.
    EXPECT_EQ(after.St.st_ctim.tv_nsec, before.St.st_ctim.tv_nsec) << c.what;
    EXPECT_EQ(after.St.st_ctim.tv_sec, before.St.st_ctim.tv_sec) << c.what;
    EXPECT_EQ(after.Note, "kept") << c.what;
    EXPECT_EQ(XattrOf(tree_.Path("secret"), "user.DOSATTRIB"), std::nullopt) << c.what;
    EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")), std::set<std::string>{"DESCRIPT.ION"}) << c.what;
    dos_.reset();
    fs::remove_all(tree_.Root());
    fs::create_directory(tree_.Root());
  }
}

// The description file's reader stops at a Ctrl-Z that starts a line. A
// shrinking write in place puts three after the new content before it
// cuts the old rest off, so that whatever the new content ends with, no
// old line shows after it should the process die before the cut.
TEST(InPlaceStopsTest, ThreeCtrlZAfterTheNewContentHideTheOldRest) {
  const std::string oldRest = "x.txt old\r\ny.txt old too\r\n";
  for (const std::string newContent :
       {"a.txt new\r\n", "a.txt new\n", "a.txt new\r", "a.txt new", "a.txt\n\r", ""}) {
    const std::string whole = newContent + "\x1A\x1A\x1A" + oldRest;
    const FileLines lines = SplitLines(whole, Encoding::kCp437);
    const FileLines alone = SplitLines(newContent, Encoding::kCp437);
    ASSERT_EQ(lines.Lines.size(), alone.Lines.size()) << newContent;
    for (std::size_t i = 0; i < lines.Lines.size(); ++i) {
      EXPECT_EQ(LineText(whole, lines.Lines[i]), LineText(newContent, alone.Lines[i]));
    }
    EXPECT_LE(lines.Stop, newContent.size() + 3) << newContent;
  }
}

// A save takes the first free name of .notix-00000000, .notix-00000001, ...
// A directory or a link another program put under one is not NOTIX's: it
// stays, and saves and the removal of leftovers go on past it.
TEST_F(HeldDirectoryTest, SavesTakeTurnsAndTheTurnRemovesWhatKilledSavesLeft) {
  // Save names are .notix- with eight upper-case hex digits, as the snprintf further down writes
  // them. 0000000a has a lower-case digit and .notix-keep has none, so both stay, as do the
  // directory and the link.
  const std::string work = tree_.Path("Top/Work");
  tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
  tree_.Dir("Top/Work/.notix-00000000");
  tree_.File("Top/Work/.notix-00000001", "a killed save's");
  fs::create_symlink("nowhere", work + "/.notix-00000002");
  tree_.File("Top/Work/.notix-00000003", "another killed save's");
  tree_.File("Top/Work/.notix-0000000a", "not a name NOTIX makes");
  tree_.File("Top/Work/.notix-keep", "nor this");
  const std::set<std::string> kept = {"DESCRIPT.ION", ".notix-00000000", ".notix-00000002",
                                      ".notix-0000000a", ".notix-keep"};
  const int dirFd = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);

  // Another process's save holds the directory: the wait ends, and nothing is removed.
  const int other = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  ScopedFd lock;
  const auto start = std::chrono::steady_clock::now();
  // The wait lasts the full 300 ms and gives EWOULDBLOCK, leaving no lock and the leftovers in
  // place.
  EXPECT_EQ(LockForReplacingAt(dirFd, std::chrono::milliseconds(300), lock), EWOULDBLOCK);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_FALSE(lock.valid());
  EXPECT_TRUE(tree_.Exists("Top/Work/.notix-00000001"));

  // Once it is free, it is this save's, and only NOTIX's own leftovers go.
  close(other);
  // Once the lock is taken, the regular leftovers .notix-00000001 and .notix-00000003 are removed,
  // and kept is what remains.
  ASSERT_EQ(LockForReplacingAt(dirFd, std::chrono::milliseconds(300), lock), 0);
  EXPECT_TRUE(lock.valid());
  EXPECT_EQ(EntriesOf(work), kept);
  Hold();
  ASSERT_TRUE(Save("a.txt new\r\n").Done());
  EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt new\r\n");
  EXPECT_EQ(EntriesOf(work), kept);
  const int third = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // While lock is held a third open cannot take the lock; Reset releases it.
  EXPECT_NE(flock(third, LOCK_EX | LOCK_NB), 0);
  lock.Reset();
  EXPECT_EQ(flock(third, LOCK_EX | LOCK_NB), 0);
  close(third);
  close(dirFd);
}

// Names anybody can guess can be taken beforehand: with every fixed dot
// name planted, a save goes on under a random one and leaves none behind.
TEST_F(HeldDirectoryTest, PlantedDotNamesDoNotStopASave) {
  tree_.File("Top/Work/DESCRIPT.ION", "a.txt old\r\n");
  std::set<std::string> planted = {"DESCRIPT.ION"};
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".notix-%08X", i);
    tree_.Dir(std::string("Top/Work/") + name);
    planted.insert(name);
  }
  Hold();
  ASSERT_TRUE(Save("a.txt new\r\n").Done());
  EXPECT_EQ(tree_.Read("Top/Work/DESCRIPT.ION"), "a.txt new\r\n");
  EXPECT_EQ(EntriesOf(tree_.Path("Top/Work")), planted);
}

// The held directory is removed after the hold: reading reports kDirectoryRemoved, the replacement
// fails at the creating step, and Top/Work is not made again.
TEST_F(HeldDirectoryTest, ARemovedDirectoryIsReportedAsSuch) {
  Hold();
  ASSERT_EQ(rmdir(tree_.Path("Top/Work").c_str()), 0);
  FileImage image;
  EXPECT_EQ(dos_->ReadWholeFile(desc_, image).Status, FileStatus::kDirectoryRemoved);
  const ReplaceOutcome outcome = dos_->ReplaceFile(desc_, "a.txt new\r\n", FileImage{});
  EXPECT_EQ(outcome.Status, FileStatus::kDirectoryRemoved);
  EXPECT_EQ(outcome.Step, ReplaceStep::kCreating);
  EXPECT_EQ(dos_->Inspect(desc_), FileKind::kMissing);
  EXPECT_FALSE(tree_.Exists("Top/Work"));
}

TEST_F(HeldDirectoryTest, LongReadsEndWhenAStopIsRequested) {
  tree_.File("Top/Work/DESCRIPT.ION", std::string(1 << 20, 'x'));
  Hold();
  RequestStop(SIGHUP);
  // A stop requested before the save ends it with SIGHUP.
  EXPECT_EQ(StoppedSave("new"), SIGHUP);

  std::unique_ptr<ByteReader> reader;
  ASSERT_EQ(dos_->OpenForReading(desc_, reader), 0);
  // All kFileBlockSize bytes of the first block come back, and the stop requested afterwards ends
  // the read at the next block.
  for (std::size_t i = 0; i < kFileBlockSize; ++i) ASSERT_EQ(reader->Get(), 'x');
  RequestStop(SIGQUIT);
  try {
    reader->Get();  // the next block
    ADD_FAILURE() << "not stopped";
  } catch (const RunEnding& ending) {
    // Number gives 128 plus the signal number.
    EXPECT_EQ(ending.Number(), 128 + SIGQUIT);
  }
}

}  // namespace
}  // namespace notix
