// What NOTIX meets in a directory it does not control: a DESCRIPT.ION that
// is not a regular file, and names and bytes of every kind.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/catalogue.h"
#include "catalogue/text.h"
#include "ending/run_ending.h"
#include "support/dos_fixture.h"

namespace notix {
namespace {

// The changed rows of a catalogue read in the C locale.
std::vector<DescChange> ChangesOf(const Catalogue& catalogue) {
  return ChangedDescriptions(catalogue.Rows, catalogue.DescEncoding, Encoding::kCp437);
}

namespace fs = std::filesystem;

class HostileFilesTest : public testing::Test, public DosFixture {
 protected:
  std::shared_ptr<Catalogue> Load(const std::string& tail) {
    auto result = Build(tail);
    if (!std::holds_alternative<std::shared_ptr<Catalogue>>(result)) {
      ADD_FAILURE() << "ended with " << std::get<int>(result);
      return std::make_shared<Catalogue>();
    }
    return std::get<std::shared_ptr<Catalogue>>(result);
  }
  int Save(Catalogue& catalogue) {
    try {
      WriteDescFile(*dos, paths.DescFile, ChangesOf(catalogue), catalogue.DescEncoding);
    } catch (const RunEnding& ending) {
      return ending.Number();
    }
    return -1;
  }
};

TEST_F(HostileFilesTest, ADescriptionFileThatIsNotARegularFileIsNeitherReadNorReplaced) {
  tree.File("WORK/a.txt", "");
  tree.File("outside.txt", "a.txt from outside\r\n");
  chmod(tree.Path("outside.txt").c_str(), 0640);
  const struct {
    const char* Label;
    std::function<void()> Make;
  } cases[] = {
      {"link to a file outside",
       [&] { fs::create_symlink(tree.Path("outside.txt"), tree.Path("WORK/DESCRIPT.ION")); }},
      {"link to /dev/zero",
       [&] { fs::create_symlink("/dev/zero", tree.Path("WORK/DESCRIPT.ION")); }},
      {"dangling link",
       [&] { fs::create_symlink(tree.Path("nowhere"), tree.Path("WORK/DESCRIPT.ION")); }},
      {"FIFO", [&] { mkfifo(tree.Path("WORK/DESCRIPT.ION").c_str(), 0644); }},
      {"directory", [&] { tree.Dir("WORK/DESCRIPT.ION"); }},
  };
  for (const auto& c : cases) {
    c.Make();
    fs::file_status before = fs::symlink_status(tree.Path("WORK/DESCRIPT.ION"));
    auto catalogue = Load("*.txt");
    EXPECT_EQ(catalogue->Descs.Count(), 0) << c.Label;
    catalogue->Rows[1].Line += "typed";
    catalogue->Rows[1].Changed = true;
    EXPECT_NE(Save(*catalogue), -1) << c.Label;
    fs::file_status after = fs::symlink_status(tree.Path("WORK/DESCRIPT.ION"));
    EXPECT_EQ(after.type(), before.type()) << c.Label;
    EXPECT_EQ(tree.Read("outside.txt"), "a.txt from outside\r\n") << c.Label;
    EXPECT_EQ(fs::status(tree.Path("outside.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << c.Label;
    uint8_t attr = 0;
    EXPECT_EQ(dos->GetAttributes(dos->LocateFile("c:\\outside.txt"), attr), 0);
    EXPECT_EQ(attr, kAttrArchive) << c.Label;  // nothing stored on the link's target
    fs::remove_all(tree.Path("WORK/DESCRIPT.ION"));
  }
}

TEST_F(HostileFilesTest, BinaryAndHugeDescriptionFilesStayWithinTheLimits) {
  tree.File("WORK/a.txt", "");
  std::string bytes;
  for (int i = 0; i < 300000; ++i)
    bytes.push_back(static_cast<char>((static_cast<unsigned>(i) * 7919u) % 256u));
  tree.File("WORK/DESCRIPT.ION", bytes);
  auto result = Build("*.txt");
  if (std::holds_alternative<int>(result)) {
    EXPECT_EQ(std::get<int>(result),
              static_cast<int>(EndCode::kTooMany));  // more than 1024 non-empty lines
  } else {
    const DescTable& descs = std::get<std::shared_ptr<Catalogue>>(result)->Descs;
    for (int i = 1; i <= descs.Count(); ++i) {
      EXPECT_LE(descs[i].Name.size(), kNameMax);
      EXPECT_LE(CharacterCount(descs[i].Desc), kLineBytesMax);  // a character a byte at most
    }
  }
  // One line of 15 MB without a line end is read with a buffer of 1024.
  const auto writeLine = [&](int megabytes) {
    std::ofstream out(tree.Path("WORK/DESCRIPT.ION"), std::ios::binary | std::ios::trunc);
    std::string chunk(1 << 20, 'x');
    chunk[0] = 'a';
    chunk[5] = ' ';
    for (int i = 0; i < megabytes; ++i) out << chunk;
  };
  writeLine(15);
  auto catalogue = Load("*.txt");
  ASSERT_EQ(catalogue->Descs.Count(), 1);
  EXPECT_EQ(catalogue->Descs[1].Name, "axxxx");
  // What is read of it is shown, and is not edited.
  EXPECT_EQ(catalogue->Descs[1].Desc, std::string(kLineBytesMax - 6, 'x'));
  EXPECT_FALSE(catalogue->Descs[1].Whole);
  // One past 16 MB is no description file: refused before it is read.
  writeLine(17);
  auto refused = Build("*.txt");
  ASSERT_TRUE(std::holds_alternative<int>(refused));
  EXPECT_EQ(std::get<int>(refused), static_cast<int>(DosError::kReadFault));
}

TEST_F(HostileFilesTest, NamesWithHighBytesAndLongNames) {
  tree.File("WORK/\xC9T\xC9.TXT", "");   // bytes 0xC9, as the host spells them
  tree.File("WORK/twelve__.txt", "");    // exactly 12 bytes
  tree.File("WORK/thirteen_.txt", "");   // 13 bytes: a long name
  tree.File("WORK/with blank.txt", "");  // a blank: a long name
  tree.File("WORK/DESCRIPT.ION",
            "\xC9T\xC9.TXT caf\xE9 na\xEFve\r\ntwelve__.txt d\r\n\"WITH BLANK.TXT\" quoted\r\n");
  auto catalogue = Load("*.txt");
  std::vector<std::string> names = Names(*catalogue);
  EXPECT_EQ(names, (std::vector<std::string>{"thirteen_.txt", "twelve__.txt", "with blank.txt",
                                             "╔t╔.txt"}));  // 0xC9 is ╔
  EXPECT_EQ(SubText(catalogue->Rows[4].Line, kDescColumn, kDescMax), "cafΘ na∩ve");
  EXPECT_EQ(SubText(catalogue->Rows[3].Line, kDescColumn, kDescMax), "quoted");
  EXPECT_EQ(catalogue->Rows[2].Line.substr(0, 21), "twelve__.txt        0");
  EXPECT_EQ(Cut(catalogue->Rows[1].Line, 21), "thirteen_.t\u25BA        0");
}

}  // namespace
}  // namespace notix
