/*
 * Exercises PosixDos, the DOS-call layer over host directories, through a fixture that maps D:
 * onto a fresh temporary tree and starts in D:\Work. Searches run through the FindFirst/FindNext
 * pair, which share one FindState between calls. The Search and HostNames helpers drain such a
 * pair into maps, so a whole listing, its attribute bytes or the DOS error that ended it can be
 * compared at once. Further tests cover per-drive current directories, how program arguments are
 * read, locating host files, and attributes kept in a user extended attribute. They also cover
 * reading without following links or blocking, guarded replacement of a file, country data, and
 * setup from environment values.
 */
#include "dos/dos_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "codepage/case_folding.h"
#include "codepage/encoding.h"
#include "support/temp_drives.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

// DOS drive numbers count A: as 1, so C: is 3 and D: is 4; passing 0 to CurrentDirectory means the
// current drive.
constexpr int kC = 3;
constexpr int kD = 4;
constexpr uint8_t kListMask = kAttrDirectory | kAttrArchive;  // what the listing asks for
// Differs from kListMask only by admitting hidden and system entries; neither mask names
// read-only.
constexpr uint8_t kAllMask = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

// The whole of a search: name -> attribute byte, or the DOS error that
// ended it before any entry under the name "?".
std::map<std::string, int> Search(Dos& dos, const std::string& pattern, uint8_t mask,
                                  const NameFilter& wanted = {}) {
  std::map<std::string, int> found;
  FindState state;
  FindRecord record;
  DosError code = dos.FindFirst(pattern, mask, wanted, state, record);
  // An error from FindFirst comes back as the single entry "?", so one map comparison also checks
  // the failure code.
  if (code != DosError::kNone) return {{"?", static_cast<int>(code)}};
  while (code == DosError::kNone) {
    // A name returned twice fails the test, because emplace keeps the first entry and reports
    // false.
    EXPECT_TRUE(found.emplace(record.Name, record.Attr).second) << record.Name << " twice";
    code = dos.FindNext(state, record);
  }
  // The loop stops on any error, so this checks that the search ended by running out of entries
  // rather than by failing.
  EXPECT_EQ(code, DosError::kNoMoreFiles);
  return found;
}

// The names a search of `pattern` returns, each with its host name.
std::map<std::string, std::string> HostNames(Dos& dos, const std::string& pattern) {
  std::map<std::string, std::string> found;
  FindState state;
  FindRecord record;
  for (DosError code = dos.FindFirst(pattern, kAllMask, {}, state, record); code == DosError::kNone;
       code = dos.FindNext(state, record)) {
    // Unlike Search, a duplicate name silently keeps its first host name, and an error simply ends
    // the map.
    found.emplace(record.Name, record.HostName);
  }
  return found;
}

// True when the file system of `path` keeps user extended attributes.
bool KeepsUserXattrs(const std::string& path) {
  // Writes and then removes a probe attribute; a refused write counts as no support, and the
  // removal's result is ignored.
  if (setxattr(path.c_str(), "user.notix-probe", "1", 1, 0) != 0) return false;
  removexattr(path.c_str(), "user.notix-probe");
  return true;
}

// Reads the stored DOS attribute text without following a link, at most 15 bytes; an absent or
// unreadable attribute gives an empty string.
std::string StoredXattr(const std::string& path) {
  char text[16] = {};
  const ssize_t length = lgetxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
  return length < 0 ? "" : std::string(text, static_cast<std::size_t>(length));
}

// Permission bits plus setuid, setgid and sticky, taken with lstat so a link's own mode is read,
// not its target's.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// D: is a fresh temporary tree, started in D:\Work.
class PosixDosTest : public testing::Test {
 protected:
  // D: is rooted at the tree with Work current; C: stays available as the host root, which the
  // /tmp cases below rely on.
  void SetUp() override {
    tree_.Dir("Work");
    dos_ = std::make_unique<PosixDos>(DriveOn('D', tree_.Root(), tree_.Path("Work")));
  }

  TempTree tree_;
  std::unique_ptr<PosixDos> dos_;
};

TEST_F(PosixDosTest, EachDriveKeepsItsOwnDirectoryWithoutTouchingTheProcess) {
  tree_.Dir("Work/Sub");
  tree_.File("Work/file.txt");
  // The process working directory is recorded, so the end of the test can show that no drive
  // change altered it.
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);

  EXPECT_EQ(dos_->CurrentDrive(), kD);
  EXPECT_EQ(dos_->CurrentDirectory(0), "D:\\Work");
  EXPECT_EQ(dos_->CurrentDirectory(kC), "C:\\");
  // Drive 7 (G:) is not mapped, so its current directory is empty.
  EXPECT_EQ(dos_->CurrentDirectory(7), "");

  // Names match case-insensitively: "SUB" reaches the host directory Sub, and the drive keeps the
  // host spelling.
  EXPECT_EQ(dos_->ChangeDirectory("SUB"), DosError::kNone);
  EXPECT_EQ(dos_->CurrentDirectory(kD), "D:\\Work\\Sub");
  EXPECT_EQ(dos_->ChangeDirectory("c:\\tmp"),
            DosError::kNone);  // names a drive: C: becomes current
  EXPECT_EQ(dos_->CurrentDrive(), kC);
  EXPECT_EQ(dos_->CurrentDirectory(0), "C:\\tmp");
  EXPECT_EQ(dos_->CurrentDirectory(kD), "D:\\Work\\Sub");
  // ".." is taken from D:'s own remembered directory, Work\Sub, not from the current drive C:, and
  // naming D: makes it current again.
  EXPECT_EQ(dos_->ChangeDirectory("d:.."), DosError::kNone);
  EXPECT_EQ(dos_->CurrentDrive(), kD);
  EXPECT_EQ(dos_->CurrentDirectory(0), "D:\\Work");
  EXPECT_EQ(dos_->ChangeDirectory("d:\\"), DosError::kNone);
  EXPECT_EQ(dos_->CurrentDirectory(0), "D:\\");

  // A missing directory and a regular file both fail as kPathNotFound, an unmapped letter fails as
  // kInvalidDrive, and none of the three failures moves the current directory.
  EXPECT_EQ(dos_->ChangeDirectory("d:\\work\\nowhere"), DosError::kPathNotFound);
  EXPECT_EQ(dos_->ChangeDirectory("d:\\work\\file.txt"), DosError::kPathNotFound);
  EXPECT_EQ(dos_->ChangeDirectory("q:\\"), DosError::kInvalidDrive);
  EXPECT_EQ(dos_->CurrentDirectory(0), "D:\\");
  // SelectDrive succeeds only for mapped drives; the failed call leaves C: current.
  EXPECT_TRUE(dos_->SelectDrive(kC));
  EXPECT_FALSE(dos_->SelectDrive(7));
  EXPECT_EQ(dos_->CurrentDrive(), kC);

  char after[PATH_MAX];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

TEST_F(PosixDosTest, HostPathsAreTakenInDriveFormAndEverythingElseAsText) {
  using Kind = ArgumentKind;
  tree_.Dir("Other");
  // C: is one directory; the rest of the host is on no drive.
  PosixDos elsewhere(DriveOn('C', tree_.Path("Other"), tree_.Path("Other")));
  // Absolute paths become drive form with a lower-case letter and forward slashes. A lone
  // slash-word such as "/x" or "/24" stays text unless it names an entry of the host root, as
  // "/tmp" does, while a path with a second component is a host path even if it is missing. Under
  // elsewhere, paths outside C:'s directory keep their host text as kHostPathOnNoDrive.
  const struct {
    Dos& dos;
    std::string arg;
    Kind kind;
    std::string text;
  } cases[] = {
      {*dos_, "/tmp/*.txt", Kind::kHostPath, "c:/tmp/*.txt"},
      {*dos_, "/tmp", Kind::kHostPath, "c:/tmp"},  // names an entry of the host root
      {*dos_, "/no-such-notix-dir/x", Kind::kHostPath, "c:/no-such-notix-dir/x"},
      {*dos_, tree_.Path("Work"), Kind::kHostPath, "d:/Work"},
      {*dos_, tree_.Root(), Kind::kHostPath, "d:/"},
      {*dos_, tree_.Path("My Documents/*.txt"), Kind::kHostPath, "d:/My Documents/*.txt"},
      {*dos_, "//", Kind::kHostPath, "c:/"},
      {*dos_, "/12", Kind::kText, "/12"},
      {*dos_, "/24", Kind::kText, "/24"},
      {*dos_, "/?", Kind::kText, "/?"},
      {*dos_, "/x", Kind::kText, "/x"},
      {*dos_, "/", Kind::kText, "/"},
      {*dos_, "-?", Kind::kText, "-?"},
      {*dos_, "*.txt *.doc", Kind::kText, "*.txt *.doc"},
      {*dos_, "c:\\x", Kind::kText, "c:\\x"},
      {elsewhere, tree_.Path("Other/*.txt"), Kind::kHostPath, "c:/*.txt"},
      {elsewhere, "/etc/default", Kind::kHostPathOnNoDrive, "/etc/default"},
      {elsewhere, "/tmp", Kind::kHostPathOnNoDrive, "/tmp"},
      {elsewhere, "/no-such-notix-dir/x", Kind::kHostPathOnNoDrive, "/no-such-notix-dir/x"},
      {elsewhere, tree_.Path("Work"), Kind::kHostPathOnNoDrive, tree_.Path("Work")},
      {elsewhere, "/24", Kind::kText, "/24"},
  };
  for (const auto& c : cases) {
    ProgramArgument taken = c.dos.ReadProgramArgument(c.arg);
    EXPECT_EQ(taken.Kind, c.kind) << c.arg;
    EXPECT_EQ(taken.Text, c.text) << c.arg;
  }
}

TEST_F(PosixDosTest, FilesLocatedTogetherShareTheirDirectoryHoweverItIsSpelled) {
  tree_.Dir("Work/docs");
  tree_.Dir("Work/other");
  tree_.File("Work/docs/a.txt", "a");
  tree_.File("Work/other/b.txt", "b");
  // Relative entries are taken against Work, D:'s current directory, where docs and other exist;
  // the absolute entry detours through ".." and still ends in docs.
  const std::vector<std::string> paths = {
      "docs/a.txt", "other/b.txt", "./docs/x", tree_.Path("Work/docs/../docs/a.txt"),
      "nowhere/c",  "top.txt",     "other/"};
  const std::vector<HeldFile> files = dos_->LocateHostFiles(paths);
  ASSERT_EQ(files.size(), paths.size());
  // In the order given, each by its own bytes and as the path names it.
  EXPECT_EQ(files[0].HostName, "a.txt");
  EXPECT_EQ(files[2].HostName, "x");
  EXPECT_EQ(files[2].ShownPath, "./docs/x");
  // Place identifies the containing directory: "docs/a.txt", "./docs/x" and the absolute path with
  // ".." share one, while "other/b.txt" differs.
  EXPECT_EQ(files[0].Place, files[2].Place);
  EXPECT_EQ(files[0].Place, files[3].Place);
  EXPECT_NE(files[0].Place, files[1].Place);
  // A directory named itself lies in the directory above it.
  EXPECT_EQ(files[6].HostName, "other");
  // "other/" drops its trailing slash and lies in Work, the same Place as the bare "top.txt".
  EXPECT_EQ(files[5].Place, files[6].Place);
  EXPECT_EQ(dos_->Inspect(files[3]), FileKind::kRegular);
  EXPECT_EQ(dos_->Inspect(files[1]), FileKind::kRegular);
  // kMissing covers both an absent file in an existing directory and one whose directory
  // ("nowhere") does not exist.
  EXPECT_EQ(dos_->Inspect(files[2]), FileKind::kMissing);
  EXPECT_EQ(dos_->Inspect(files[4]), FileKind::kMissing);
  // One at a time, each is where LocateHostFile finds it.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const HeldFile alone = dos_->LocateHostFile(paths[i]);
    EXPECT_EQ(alone.HostName, files[i].HostName) << paths[i];
    EXPECT_EQ(alone.ShownPath, files[i].ShownPath) << paths[i];
  }
}

TEST_F(PosixDosTest, SearchShowsEveryEntryWhateverItsName) {
  tree_.Dir("Work/Sub");
  tree_.File("Work/a.txt", "abc");
  tree_.File("Work/README.TXT");
  tree_.File("Work/readme.txt");
  tree_.File("Work/.profile");
  tree_.File("Work/thirteen.char");
  tree_.File("Work/with blank");
  tree_.File("Work/a|b");
  tree_.File("Work/locked.txt");
  // Mode 0444 makes locked.txt read-only, which shows as 0x21 below.
  ASSERT_EQ(chmod(tree_.Path("Work/locked.txt").c_str(), 0444), 0);
  // A FIFO, a link to a file, a link to a directory and a dangling link cover the entry kinds
  // beyond plain files and directories.
  ASSERT_EQ(mkfifo(tree_.Path("Work/pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("a.txt", tree_.Path("Work/link").c_str()), 0);
  ASSERT_EQ(symlink("Sub", tree_.Path("Work/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tree_.Path("Work/dead").c_str()), 0);

  // By the DOS attribute bits, 0x01 is read-only, 0x02 hidden, 0x04 system, 0x10 directory and
  // 0x20 archive. The dot-name .profile is hidden plus archive (0x22), links show as what they
  // point to, and the FIFO and the dangling link are system (0x04) with no archive bit.
  const std::map<std::string, int> all = {
      {".", 0x10},          {"..", 0x10},
      {".profile", 0x22},   {"README.TXT", 0x20},
      {"readme.txt", 0x20}, {"Sub", 0x10},
      {"a.txt", 0x20},      {"a|b", 0x20},
      {"dead", 0x04},       {"dirlink", 0x10},
      {"link", 0x20},       {"locked.txt", 0x21},
      {"pipe", 0x04},       {"thirteen.char", 0x20},
      {"with blank", 0x20},
  };
  // kAllMask admits hidden and system entries, so every entry shows, including both case spellings
  // of readme.
  EXPECT_EQ(Search(*dos_, "d:\\work\\*.*", kAllMask), all);

  std::map<std::string, int> listed = all;
  // kListMask hides .profile (hidden) and pipe and dead (system); "*" matches the same entries as
  // "*.*", and the path may use "/" and any case.
  for (const char* name : {".profile", "dead", "pipe"}) listed.erase(name);
  EXPECT_EQ(Search(*dos_, "*.*", kListMask), listed);
  EXPECT_EQ(Search(*dos_, "d:/WORK/*", kListMask), listed);

  // Without 0x10 in the mask, directories stay out; read-only never excludes.
  std::map<std::string, int> files = listed;
  for (const char* name : {".", "..", "Sub", "dirlink"}) files.erase(name);
  EXPECT_EQ(Search(*dos_, "*.*", kAttrArchive), files);
  // A name without wildcards matches case-insensitively and returns the host spelling.
  EXPECT_EQ(Search(*dos_, "d:\\work\\A.TXT", kListMask),
            (std::map<std::string, int>{{"a.txt", 0x20}}));
  // "*E.T?T" needs the base name to end in E and the extension to match T?T, in any case, so
  // a.txt, locked.txt and thirteen.char fall out.
  EXPECT_EQ(Search(*dos_, "d:\\work\\*E.T?T", kListMask),
            (std::map<std::string, int>{{"README.TXT", 0x20}, {"readme.txt", 0x20}}));

  // The held directory's search counts what the mask hid of what was wanted.
  std::string heldAs;
  // An empty path holds D:'s current directory; heldAs receives the DOS prefix to search it by.
  ASSERT_EQ(dos_->HoldDirectory("", heldAs), DosError::kNone);
  Search(*dos_, heldAs + "*.*", kListMask);
  EXPECT_EQ(dos_->HeldEntriesHidden(), 3u);  // .profile, dead, pipe
  // Names the filter refuses are not counted as hidden, so rejecting pipe lowers the count from 3
  // to 2.
  Search(*dos_, heldAs + "*.*", kListMask, [](std::string_view name) { return name != "pipe"; });
  EXPECT_EQ(dos_->HeldEntriesHidden(), 2u);
}

// Names that differ only in case are two entries, each marked, however
// few names a search keeps at a time and whatever the filter takes.
TEST_F(PosixDosTest, CaseTwinsAreMarked) {
  for (const char* name : {"TODO.TXT", "todo.txt", "Todo.md", "plain.txt", "\xC3\x89T\xC3\x89",
                           "\xC3\xA9t\xC3\xA9", "K", "\xE2\x84\xAA"}) {  // ÉTÉ, été; K, Kelvin
    tree_.File(std::string("Work/") + name);
  }
  const std::map<std::string, bool> twins = {
      {"TODO.TXT", true},   {"todo.txt", true},          {"Todo.md", false},
      {"plain.txt", false}, {"\xC3\x89T\xC3\x89", true}, {"\xC3\xA9t\xC3\xA9", true},
      {"K", true},          {"\xE2\x84\xAA", true},
  };
  // A second PosixDos on the same tree reads host names as UTF-8, so the non-ASCII pairs fold as
  // text.
  PosixDos utf8(DriveOn('D', tree_.Root(), tree_.Path("Work"), NameEncoding::kUtf8));
  const auto marked = [&](const NameFilter& wanted) {
    std::map<std::string, bool> found;
    FindState state;
    FindRecord record;
    for (DosError code = utf8.FindFirst("*.*", kListMask, wanted, state, record);
         code == DosError::kNone; code = utf8.FindNext(state, record)) {
      if (record.HostName != "." && record.HostName != "..")
        found[record.HostName] = record.CaseTwin;
    }
    return found;
  };
  EXPECT_EQ(marked({}), twins);
  EXPECT_EQ(marked([](std::string_view name) { return CompareFolded(name, "todo.txt") == 0; }),
            (std::map<std::string, bool>{{"TODO.TXT", true}, {"todo.txt", true}}));
}

TEST_F(PosixDosTest, OnlyTheEntriesTheFilterTakesAreLookedAtFurther) {
  // Fifty extra names make the filter calls far outnumber the entries kept, so the two counts
  // below can be told apart.
  for (int i = 0; i < 50; ++i) tree_.File("Work/other" + std::to_string(i) + ".dat");
  tree_.File("Work/a.txt");
  tree_.File("Work/b.txt");
  tree_.File("Work/.hidden.txt");
  tree_.File("Work/much-too-long.txt");  // no DOS name, a name all the same
  std::vector<std::string> asked;
  const NameFilter wanted = [&asked](std::string_view name) {
    asked.emplace_back(name);
    return name.ends_with(".txt");
  };
  // EntriesDescribed is a running total on the DOS, so only its difference across this one search
  // is checked.
  const std::size_t before = dos_->EntriesDescribed();
  EXPECT_EQ(
      Search(*dos_, "*.*", kListMask, wanted),
      (std::map<std::string, int>{{"a.txt", 0x20}, {"b.txt", 0x20}, {"much-too-long.txt", 0x20}}));
  // Only the three returned entries are described; .hidden.txt passes the filter but is hidden by
  // the mask, and adds nothing here.
  EXPECT_EQ(dos_->EntriesDescribed() - before, 3u);
  // Asked about every name, the hidden one too (to count it), and "." and
  // "..".
  EXPECT_EQ(asked.size(), 56u);
  // 56 calls are the 50 other*.dat files, a.txt, b.txt, .hidden.txt, much-too-long.txt and the two
  // dot entries; the long name, which has no DOS form, is asked only once.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "much-too-long.txt"), 1);
}

// Awkward names, decoded in a UTF-8 locale and taken as code page 437 in
// any other.
TEST_F(PosixDosTest, HostNamesAreTextInTheirLocalesEncoding) {
  const std::string cafe = "caf\xC3\xA9.txt";
  const std::string cafeCapitals = "CAF\xC3\x89.TXT";
  const std::string resume = "R\xC3\xA9sum\xC3\xA9.doc";  // 12 bytes
  const std::string naive = "na\xC3\xAFve";
  const std::string resume12 =
      "r\xC3\xA9sum\xC3\xA9"
      "12.txt";                                                 // 12 characters, 14 bytes
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.txt";  // 日本.txt
  const std::string invalid = "bad\xFF.txt";
  const std::string smiley = "\xE2\x98\xBA.txt";  // the DOS character 0x01
  for (const std::string& name :
       {cafe, cafeCapitals, resume, naive, resume12, japanese, invalid, smiley}) {
    tree_.File("Work/" + name);
  }
  const std::string folder =
      "Donn\xC3\xA9"
      "es";
  tree_.Dir("Work/" + folder);
  // Each DOS holds D:\Work first, so the searches below go through the held directory.
  const auto dosFor = [&](NameEncoding encoding) {
    auto dos = std::make_unique<PosixDos>(DriveOn('D', tree_.Root(), tree_.Path("Work"), encoding));
    std::string heldAs;
    EXPECT_EQ(dos->HoldDirectory("d:\\Work\\", heldAs), DosError::kNone);
    return dos;
  };

  // Every name is found: in UTF-8 as its text, a byte that is no UTF-8
  // shown by a stand-in.
  std::unique_ptr<PosixDos> utf8 = dosFor(NameEncoding::kUtf8);
  std::map<std::string, std::string> asText = {{".", "."}, {"..", ".."}};
  for (const std::string& name :
       {cafe, cafeCapitals, resume, naive, resume12, japanese, smiley, folder}) {
    asText.emplace(name, name);
  }
  // The byte 0xFF is not UTF-8, so the DOS name shows U+FFFD in its place, while HostName keeps
  // the original bytes.
  asText.emplace("bad\uFFFD.txt", invalid);
  EXPECT_EQ(HostNames(*utf8, "d:\\work\\*.*"), asText);
  // None of these names is hidden: an unusual spelling alone does not count towards
  // HeldEntriesHidden.
  EXPECT_EQ(utf8->HeldEntriesHidden(), 0u);
  // The lower-case code page 437 spelling of the folder finds the UTF-8 host folder.
  // CurrentDirectory then shows the host's capitalisation in code page 437, not in the host's
  // bytes.
  ASSERT_EQ(utf8->ChangeDirectory("donn\x82"
                                  "es"),
            DosError::kNone);
  EXPECT_EQ(utf8->CurrentDirectory(0),
            "D:\\Work\\Donn\x82"
            "es");

  // In any other locale its bytes are code page 437 text.
  std::unique_ptr<PosixDos> bytes = dosFor(NameEncoding::kBytes);
  std::map<std::string, std::string> asBytes = {{".", "."}, {"..", ".."}};
  for (const std::string& name :
       {cafe, cafeCapitals, resume, naive, resume12, japanese, invalid, smiley, folder}) {
    // Each host byte becomes one code page 437 character, so invalid and multi-byte names alike
    // get a DOS name.
    asBytes.emplace(DecodeText(name, Encoding::kCp437).Text, name);
  }
  EXPECT_EQ(HostNames(*bytes, "d:\\work\\*.*"), asBytes);
}

TEST_F(PosixDosTest, TheHeldDirectoryIsSearchedWhateverItIsCalledNow) {
  tree_.File("Work/mine.txt");
  std::string heldAs;
  ASSERT_EQ(dos_->HoldDirectory("", heldAs), DosError::kNone);
  // The held prefix is lower-cased DOS text with a trailing backslash.
  ASSERT_EQ(heldAs, "d:\\work\\");
  // After the rename, the path D:\Work names a new directory that holds only theirs.txt.
  ASSERT_EQ(rename(tree_.Path("Work").c_str(), tree_.Path("Moved").c_str()), 0);
  tree_.Dir("Work");
  tree_.File("Work/theirs.txt");
  // The held prefix still searches the directory that was held, now named Moved, so it finds
  // mine.txt and not theirs.txt.
  EXPECT_EQ(Search(*dos_, "d:\\work\\*.*", kListMask),
            (std::map<std::string, int>{{".", 0x10}, {"..", 0x10}, {"mine.txt", 0x20}}));
  // Any other directory goes by its path.
  EXPECT_EQ(Search(*dos_, "d:\\other\\..\\work\\*.txt", kListMask),
            (std::map<std::string, int>{{"theirs.txt", 0x20}}));
}

TEST_F(PosixDosTest, SearchReportsSizesDatesAndTheDriveRoot) {
  tree_.File("big");
  // Five GiB needs more than 32 bits, so Size must carry the full 64-bit length; truncate leaves
  // the file sparse.
  ASSERT_EQ(truncate(tree_.Path("big").c_str(), 5LL << 30), 0);  // sparse
  tree_.File("old");
  // UTIME_OMIT leaves the access time alone, while the modification time is set 365 days before
  // the Unix epoch, earlier than any DOS date.
  const timespec times[2] = {{0, UTIME_OMIT}, {-86400 * 365, 0}};  // 1969
  ASSERT_EQ(utimensat(AT_FDCWD, tree_.Path("old").c_str(), times, 0), 0);

  FindState state;
  FindRecord record;
  // The search of D:'s root lists big, old and the fixture's Work directory.
  ASSERT_EQ(dos_->FindFirst("d:\\*.*", kListMask, {}, state, record), DosError::kNone);
  std::map<std::string, FindRecord> found;
  do {
    found[record.Name] = record;
  } while (dos_->FindNext(state, record) == DosError::kNone);

  // A drive's root has no "." and "..".
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(found.count("."), 0u);
  EXPECT_EQ(found["big"].Size, 5ULL << 30);
  // The date word 0x0021 is year offset 0, month 1 shifted left by 5, and day 1, with a zero time
  // word: the earliest DOS value, to which the earlier time is clamped.
  EXPECT_EQ(found["old"].PackedTimeDate, 0x00210000u);  // 1980-01-01 00:00:00
  EXPECT_EQ(found["Work"].Attr, kAttrDirectory);
  // Once the search has ended, a further FindNext still reports kNoMoreFiles.
  EXPECT_EQ(dos_->FindNext(state, record), DosError::kNoMoreFiles);
}

TEST_F(PosixDosTest, SearchCodes) {
  tree_.File("Work/file");
  tree_.File("Work/.hidden");
  tree_.Dir("Empty");
  FindState state;
  FindRecord record;
  // A missing directory and a file used as a directory both give kPathNotFound, while an unmapped
  // letter gives kInvalidDrive.
  EXPECT_EQ(dos_->FindFirst("d:\\nowhere\\*.*", kListMask, {}, state, record),
            DosError::kPathNotFound);
  EXPECT_EQ(dos_->FindFirst("d:\\work\\file\\*.*", kListMask, {}, state, record),
            DosError::kPathNotFound);
  EXPECT_EQ(dos_->FindFirst("q:\\*.*", kListMask, {}, state, record), DosError::kInvalidDrive);
  // An existing directory with no matching name ends with kNoMoreFiles, not with a path error.
  EXPECT_EQ(dos_->FindFirst("d:\\work\\none.txt", kListMask, {}, state, record),
            DosError::kNoMoreFiles);
  // Hidden entries alone in a drive's root: nothing to find.
  ASSERT_EQ(unlink(tree_.Path("Work/file").c_str()), 0);
  PosixDos rootDos(DriveOn('E', tree_.Path("Work"), tree_.Path("Work")));
  EXPECT_EQ(rootDos.FindFirst("e:\\*.*", kListMask, {}, state, record), DosError::kNoMoreFiles);
  // A subdirectory always has "." and "..".
  EXPECT_EQ(Search(*dos_, "d:\\empty\\*.*", kListMask),
            (std::map<std::string, int>{{".", 0x10}, {"..", 0x10}}));
}

TEST_F(PosixDosTest, WritesThroughTheDosAreSeenByTheNextSearch) {
  tree_.File("Work/a");
  EXPECT_EQ(Search(*dos_, "*.*", kListMask).count("DESCRIPT.ION"), 0u);
  // ReplaceFile with an empty image creates the file with empty content, and the very next search
  // lists it.
  ASSERT_TRUE(dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "", FileImage{}).Done());
  EXPECT_EQ(Search(*dos_, "*.*", kListMask).count("DESCRIPT.ION"), 1u);
}

// The lstat ctime in nanoseconds, so any metadata write, an xattr change included, shows as a new
// value.
int64_t ChangedNsOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
}

TEST_F(PosixDosTest, StoresAttributesAndNeverTheOwnersWritePermission) {
  tree_.File("Work/notes.txt");
  const std::string host = tree_.Path("Work/notes.txt");
  // The attribute byte lives in user.DOSATTRIB, so the test is skipped where the tree cannot hold
  // user xattrs.
  if (!KeepsUserXattrs(host)) GTEST_SKIP() << "the file system refuses user xattrs";
  // Mode 0644 pins the owner write bit, so the ModeOf checks below are exact.
  ASSERT_EQ(chmod(host.c_str(), 0644), 0);

  uint8_t attr = 0;
  ASSERT_EQ(dos_->GetAttributes(dos_->LocateFile("NOTES.TXT"), attr), 0);
  EXPECT_EQ(attr, kAttrArchive);  // nothing stored yet
  // 0x27 is archive, system, hidden and read-only; the stored text drops read-only 0x01 and gives
  // 0x26, because read-only comes only from the mode.
  ASSERT_EQ(dos_->SetAttributes(dos_->LocateFile("NOTES.TXT"), 0x27), 0);
  EXPECT_EQ(StoredXattr(host), "0x26");
  EXPECT_EQ(ModeOf(host), 0644u);  // the read-only bit is the user's to give
  ASSERT_EQ(dos_->GetAttributes(dos_->LocateFile("NOTES.TXT"), attr), 0);
  EXPECT_EQ(attr, 0x26);

  // Stored hidden: left out of the listing, found with the hidden bit.
  EXPECT_EQ(Search(*dos_, "*.*", kListMask).count("notes.txt"), 0u);
  // Adding hidden and system to the mask brings the file back, with the stored 0x26 as its
  // attribute byte.
  EXPECT_EQ(Search(*dos_, "*.*", kListMask | kAttrHidden | kAttrSystem).at("notes.txt"), 0x26);

  // What is stored already is not written again: that would change the ctime.
  const int64_t changed = ChangedNsOf(host);
  ASSERT_EQ(dos_->SetAttributes(dos_->LocateFile("notes.txt"), 0x26), 0);
  EXPECT_EQ(ChangedNsOf(host), changed);

  ASSERT_EQ(dos_->SetAttributes(dos_->LocateFile("notes.txt"), kAttrArchive), 0);
  ASSERT_EQ(dos_->GetAttributes(dos_->LocateFile("notes.txt"), attr), 0);
  EXPECT_EQ(attr, kAttrArchive);
  // An empty stored byte on a regular file means no archive bit.
  ASSERT_EQ(dos_->SetAttributes(dos_->LocateFile("notes.txt"), 0), 0);
  ASSERT_EQ(dos_->GetAttributes(dos_->LocateFile("notes.txt"), attr), 0);
  EXPECT_EQ(attr, 0);
  // The search reports the same empty byte that GetAttributes gave.
  EXPECT_EQ(Search(*dos_, "*.*", kListMask).at("notes.txt"), 0);

  // A file its owner made read-only keeps what it has, for root as well.
  ASSERT_EQ(chmod(host.c_str(), 0444), 0);
  const int64_t readOnly = ChangedNsOf(host);
  ASSERT_EQ(dos_->GetAttributes(dos_->LocateFile("notes.txt"), attr), 0);
  // With the owner write bit gone, GetAttributes reports read-only, and the stored 0x00 adds no
  // archive bit.
  EXPECT_EQ(attr, kAttrReadOnly);
  // The refusal comes before any write: the stored text, the mode and the ctime all keep their
  // earlier values.
  EXPECT_EQ(dos_->SetAttributes(dos_->LocateFile("notes.txt"), kAttrHidden | kAttrArchive), EACCES);
  EXPECT_EQ(StoredXattr(host), "0x00");
  EXPECT_EQ(ModeOf(host), 0444u);
  EXPECT_EQ(ChangedNsOf(host), readOnly);
}

TEST_F(PosixDosTest, AttributesNeverGoThroughALink) {
  tree_.File("Work/target");
  ASSERT_EQ(chmod(tree_.Path("Work/target").c_str(), 0644), 0);
  // The link takes the name that LocateFile resolves and points at a real file whose mode and
  // xattr must stay untouched.
  ASSERT_EQ(symlink("target", tree_.Path("Work/DESCRIPT.ION").c_str()), 0);
  uint8_t attr = 0;
  // Both calls refuse the link itself with ELOOP instead of acting on its target.
  EXPECT_EQ(dos_->GetAttributes(dos_->LocateFile("DESCRIPT.ION"), attr), ELOOP);
  EXPECT_EQ(dos_->SetAttributes(dos_->LocateFile("DESCRIPT.ION"), 0x23), ELOOP);
  EXPECT_EQ(ModeOf(tree_.Path("Work/target")), 0644u);
  EXPECT_EQ(StoredXattr(tree_.Path("Work/target")), "");
  EXPECT_EQ(dos_->GetAttributes(dos_->LocateFile("missing"), attr), ENOENT);
}

TEST_F(PosixDosTest, InspectAndOpenTakeOnlyARegularFileItself) {
  tree_.File("Work/descript.ion", "ab");
  tree_.File("Work/target", "secret");
  tree_.Dir("Work/Dir");
  ASSERT_EQ(symlink("target", tree_.Path("Work/link").c_str()), 0);
  // Nobody writes to the FIFO: an open that waited for a writer would hang.
  ASSERT_EQ(mkfifo(tree_.Path("Work/fifo").c_str(), 0644), 0);

  // Each name is both inspected and opened. A link, a FIFO and a directory are all kOther, but
  // opening each fails with its own errno, and a path on an unmapped drive counts as missing.
  const struct {
    const char* dosPath;
    FileKind kind;
    int openResult;
  } cases[] = {
      {"DESCRIPT.ION", FileKind::kRegular, 0}, {"link", FileKind::kOther, ELOOP},
      {"fifo", FileKind::kOther, EINVAL},      {"dir", FileKind::kOther, EISDIR},
      {"missing", FileKind::kMissing, ENOENT}, {"q:\\x", FileKind::kMissing, ENOENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos_->Inspect(dos_->LocateFile(c.dosPath)), c.kind) << c.dosPath;
    std::unique_ptr<ByteReader> reader;
    EXPECT_EQ(dos_->OpenForReading(dos_->LocateFile(c.dosPath), reader), c.openResult) << c.dosPath;
    // A reader is handed out exactly when the open succeeds.
    EXPECT_EQ(reader != nullptr, c.openResult == 0) << c.dosPath;
  }

  std::unique_ptr<ByteReader> reader;
  // The capitalised DOS spelling reaches the host file descript.ion.
  ASSERT_EQ(dos_->OpenForReading(dos_->LocateFile("d:\\work\\DESCRIPT.ION"), reader), 0);
  // Peek returns the next byte without consuming it; both Peek and Get give -1 at end of file.
  EXPECT_EQ(reader->Peek(), 'a');
  EXPECT_EQ(reader->Get(), 'a');
  EXPECT_EQ(reader->Get(), 'b');
  EXPECT_EQ(reader->Peek(), -1);
  EXPECT_EQ(reader->Get(), -1);
}

TEST_F(PosixDosTest, ReadsBytesAboveTheAsciiRangeAndAcrossBufferRefills) {
  // 200 KiB of content, with 0xFF at the start and 0x1A, the DOS end-of-file mark, at 128 KiB.
  std::string content(200 * 1024, 'x');
  content[0] = '\xFF';
  content[128 * 1024] = '\x1A';
  tree_.File("Work/big", content);
  std::unique_ptr<ByteReader> reader;
  ASSERT_EQ(dos_->OpenForReading(dos_->LocateFile("big"), reader), 0);
  std::string read;
  for (int byte = reader->Get(); byte != -1; byte = reader->Get()) {
    // Every byte must arrive in 0..255, so 0xFF is not sign-extended into the -1 end marker, and
    // 0x1A must not end the read early.
    ASSERT_GE(byte, 0);
    ASSERT_LE(byte, 255);
    read += static_cast<char>(byte);
  }
  EXPECT_EQ(read, content);
}

TEST_F(PosixDosTest, AReplacementKeepsTheModeAndLeavesNothingBeside) {
  tree_.File("Work/descript.ion", "old");
  ASSERT_EQ(chmod(tree_.Path("Work/descript.ion").c_str(), 0604), 0);
  FileImage image;
  // ReadWholeFile fills Kind and Bytes in image; ReplaceFile then compares that image with the
  // file on disk before writing.
  ASSERT_TRUE(dos_->ReadWholeFile(dos_->LocateFile("d:\\work\\DESCRIPT.ION"), image).Done());
  EXPECT_EQ(image.Kind, FileKind::kRegular);
  EXPECT_EQ(image.Bytes, "old");
  const ReplaceOutcome done =
      dos_->ReplaceFile(dos_->LocateFile("d:\\work\\DESCRIPT.ION"), "new text\r\n", image);
  ASSERT_TRUE(done.Done());
  EXPECT_EQ(tree_.Read("Work/descript.ion"), "new text\r\n");
  EXPECT_EQ(ModeOf(tree_.Path("Work/descript.ion")), 0604u);
  EXPECT_EQ(Search(*dos_, "*.*", kAllMask).size(), 3u);  // ".", ".." and descript.ion
}

TEST_F(PosixDosTest, ANewFileGetsTheUsualMode) {
  // The umask is set to 022 for this one call and restored at once; 0666 with 022 masked out gives
  // 0644.
  const mode_t mask = umask(022);
  const ReplaceOutcome done = dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "x", FileImage{});
  umask(mask);
  ASSERT_TRUE(done.Done());
  EXPECT_EQ(ModeOf(tree_.Path("Work/DESCRIPT.ION")), 0644u);
  // Three entries, the dot pair and the new file, so nothing else was left in the directory.
  EXPECT_EQ(Search(*dos_, "*.*", kAllMask).size(), 3u);
}

TEST_F(PosixDosTest, AFileChangedSinceItWasReadIsNotReplaced) {
  tree_.File("Work/DESCRIPT.ION", "old");
  FileImage image;
  ASSERT_TRUE(dos_->ReadWholeFile(dos_->LocateFile("DESCRIPT.ION"), image).Done());
  // Rewriting the file after ReadWholeFile makes it differ from image, so ReplaceFile refuses and
  // the other program's content remains.
  tree_.File("Work/DESCRIPT.ION", "another program's");
  EXPECT_EQ(dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "mine", image).Status,
            FileStatus::kChangedMeanwhile);
  EXPECT_EQ(tree_.Read("Work/DESCRIPT.ION"), "another program's");

  // Nor a link or a directory that took the name meanwhile.
  ASSERT_EQ(unlink(tree_.Path("Work/DESCRIPT.ION").c_str()), 0);
  tree_.File("Work/target", "keep");
  ASSERT_EQ(symlink("target", tree_.Path("Work/DESCRIPT.ION").c_str()), 0);
  // An empty image lets ReplaceFile create a file, but a link occupying the name is
  // kChangedMeanwhile, and the link's target keeps its content.
  EXPECT_EQ(dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "mine", FileImage{}).Status,
            FileStatus::kChangedMeanwhile);
  EXPECT_EQ(tree_.Read("Work/target"), "keep");
  tree_.Dir("Work/Dir");
  // A directory under the name, found case-insensitively as DIR, is refused the same way.
  EXPECT_EQ(dos_->ReplaceFile(dos_->LocateFile("DIR"), "mine", FileImage{}).Status,
            FileStatus::kChangedMeanwhile);
  EXPECT_EQ(Search(*dos_, "*.*", kAllMask).size(), 5u);  // ".", "..", the link, target, Dir
}

TEST_F(PosixDosTest, ReadingAWholeFileNeverFollowsOrBlocks) {
  FileImage image;
  // A missing file is no failure: the read is Done, with Kind kMissing.
  EXPECT_TRUE(dos_->ReadWholeFile(dos_->LocateFile("DESCRIPT.ION"), image).Done());
  EXPECT_EQ(image.Kind, FileKind::kMissing);
  ASSERT_EQ(mkfifo(tree_.Path("Work/DESCRIPT.ION").c_str(), 0644), 0);
  // A FIFO with no writer is reported as kOther, and the call returns instead of waiting.
  EXPECT_TRUE(dos_->ReadWholeFile(dos_->LocateFile("DESCRIPT.ION"), image).Done());
  EXPECT_EQ(image.Kind, FileKind::kOther);
}

TEST_F(PosixDosTest, ReportsDosVersionFiveAndTheChosenCountry) {
  EXPECT_EQ(dos_->MajorVersion(), 5);
  DriveTable drives;
  // CountrySource takes an explicit country code, or nullopt to fall back on a locale name; the
  // default DriveTable is enough here.
  PosixDos german(drives, CountrySource{"049", ""});
  CountryInfo info;
  ASSERT_TRUE(german.QueryCountry(info));
  // In DOS country data, DateFormat 1 is day-month-year; the unknown code 999 makes QueryCountry
  // fail.
  EXPECT_EQ(info.DateFormat, 1);
  EXPECT_STREQ(info.DateSeparator, ".");
  PosixDos unknown(drives, CountrySource{"999", ""});
  EXPECT_FALSE(unknown.QueryCountry(info));
  PosixDos fromLocale(drives, CountrySource{std::nullopt, "C"});
  ASSERT_TRUE(fromLocale.QueryCountry(info));
  // The C locale gives DateFormat 0 (month first) and TimeFormat 1 (24-hour clock).
  EXPECT_EQ(info.DateFormat, 0);
  EXPECT_EQ(info.TimeFormat, 1);
}

TEST(SetUpPosixDosTest, BuildsFromTheEnvironmentValuesOrSaysWhyNot) {
  // SetUpPosixDos takes a drive list, a second string (passed empty or null here) and the starting
  // host directory; it returns either a DOS or, in Error, the reason it could not build one.
  TempTree tree;
  tree.Dir("dos/work");
  const std::string drives = "D=" + tree.Path("dos");
  PosixDosSetup setup = SetUpPosixDos(drives.c_str(), "", tree.Path("dos/work"));
  ASSERT_NE(setup.Dos, nullptr) << setup.Error;
  EXPECT_EQ(setup.Dos->CurrentDirectory(0), "D:\\work");

  // A relative root fails, and the error quotes the offending entry.
  setup = SetUpPosixDos("D=nowhere", nullptr, "/");
  EXPECT_EQ(setup.Dos, nullptr);
  EXPECT_NE(setup.Error.find("D=nowhere"), std::string::npos);

  const std::string onlyC = "C=" + tree.Path("dos");
  // With only C: mapped to the tree, /usr lies on no drive, so setup fails with a non-empty
  // message.
  setup = SetUpPosixDos(onlyC.c_str(), nullptr, "/usr");
  EXPECT_EQ(setup.Dos, nullptr);
  EXPECT_FALSE(setup.Error.empty());
}

}  // namespace
}  // namespace notix
