// The description file's encoding: decided once when it is read, used for
// what the list shows, and kept when the file is written.

#include <gtest/gtest.h>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "support/dos_fixture.h"

namespace notix {
namespace {

TEST(DecideEncodingTest, ForcedThenMarkThenValidUtf8ThenCodePageThenLocale) {
  const EncodingChoice utf8Locale{std::nullopt, true};
  const EncodingChoice cLocale{std::nullopt, false};
  const EncodingChoice forced437{Encoding::kCp437, true};
  const struct {
    EncodingChoice Choice;
    bool Mark, High, Valid;
    Encoding Expected;
  } cases[] = {
      {.Choice = forced437,
       .Mark = true,
       .High = true,
       .Valid = true,
       .Expected = Encoding::kCp437},
      {.Choice = EncodingChoice{Encoding::kUtf8, false},
       .Mark = false,
       .High = true,
       .Valid = false,
       .Expected = Encoding::kUtf8},
      {.Choice = cLocale,
       .Mark = true,
       .High = false,
       .Valid = true,
       .Expected = Encoding::kUtf8},  // a byte-order mark
      {.Choice = cLocale,
       .Mark = false,
       .High = true,
       .Valid = true,
       .Expected = Encoding::kUtf8},  // valid UTF-8 above 0x7F
      {.Choice = utf8Locale,
       .Mark = false,
       .High = true,
       .Valid = false,
       .Expected = Encoding::kCp437},
      {.Choice = utf8Locale,
       .Mark = false,
       .High = false,
       .Valid = true,
       .Expected = Encoding::kUtf8},  // ASCII alone, or no file
      {.Choice = cLocale,
       .Mark = false,
       .High = false,
       .Valid = true,
       .Expected = Encoding::kCp437},
  };
  for (const auto& c : cases) {
    const EncodingEvidence evidence{
        .StartsWithMark = c.Mark, .SawHighBytes = c.High, .ValidUtf8 = c.Valid};
    EXPECT_EQ(DecideEncoding(c.Choice, evidence), c.Expected) << c.Mark << c.High << c.Valid;
  }
}

class DescEncodingTest : public testing::Test, public DosFixture {
 protected:
  std::shared_ptr<Catalogue> Load(const EncodingChoice& choice) {
    auto result = Build("*.txt", choice);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Catalogue>>(result));
    return std::get<std::shared_ptr<Catalogue>>(result);
  }

  // Types `desc` over row `row` and saves, names read as in a UTF-8 locale.
  void EditAndSave(Catalogue& catalogue, int row, const std::string& desc) {
    ListEntry& entry = catalogue.Rows[row];
    SetDescription(entry, desc);
    entry.Changed = true;
    WriteDescFile(*dos, paths.DescFile,
                  ChangedDescriptions(catalogue.Rows, catalogue.DescEncoding, Encoding::kUtf8),
                  catalogue.DescEncoding);
  }

  static std::string Desc(const Catalogue& catalogue, int row) {
    return std::string(DescriptionOf(catalogue.Rows[row]));
  }

  const EncodingChoice utf8Locale{std::nullopt, true};
};

TEST_F(DescEncodingTest, AUtf8FileShowsItsAccentsAndIsWrittenInUtf8) {
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    tree.File("WORK/a.txt");
    tree.File("WORK/b.txt");
    const std::string old = mark + "a.txt R\xC3\xA9sum\xC3\xA9 f\xC3\xBCr M\xC3\xBCller\r\n";
    tree.File("WORK/DESCRIPT.ION", old);
    auto catalogue = Load(EncodingChoice{std::nullopt, false});
    EXPECT_EQ(catalogue->DescEncoding, Encoding::kUtf8);
    EXPECT_EQ(Desc(*catalogue, 1), "Résumé für Müller");
    EditAndSave(*catalogue, 2, "café");
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old + "b.txt caf\xC3\xA9\r\n");
  }
}

TEST_F(DescEncodingTest, ACodePage437FileStaysCodePage437) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  tree.File("WORK/DESCRIPT.ION", "a.txt caf\x82 f\x81r\r\n");
  auto catalogue = Load(utf8Locale);
  EXPECT_EQ(catalogue->DescEncoding, Encoding::kCp437);
  EXPECT_EQ(Desc(*catalogue, 1), "café für");
  EditAndSave(*catalogue, 2, "été");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt caf\x82 f\x81r\r\nb.txt \x82t\x82\r\n");
}

TEST_F(DescEncodingTest, WithoutAFileTheLocaleOrTheSettingDecides) {
  tree.File("WORK/a.txt");
  auto inUtf8 = Load(utf8Locale);
  EditAndSave(*inUtf8, 1, "é");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt \xC3\xA9\r\n");

  std::filesystem::remove(tree.Path("WORK/DESCRIPT.ION"));
  auto forced = Load(EncodingChoice{Encoding::kCp437, true});
  EditAndSave(*forced, 1, "é");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt \x82\r\n");
}

// Any character of a UTF-8 file is shown and may be edited; bytes that are
// no UTF-8 show stand-ins, and their row keeps its bytes.
TEST_F(DescEncodingTest, AUtf8FileShowsEveryCharacterAndKeepsBytesThatAreNone) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) tree.File(std::string("WORK/") + name);
  const std::string bad = "C.TXT caf\xE9 \xE2\x82\r\n";
  tree.File("WORK/DESCRIPT.ION",
            "A.TXT \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC\r\nb.txt plain\r\n" + bad);
  auto catalogue = Load(EncodingChoice{Encoding::kUtf8, true});
  EXPECT_EQ(Desc(*catalogue, 1), "日本 €");
  EXPECT_TRUE(catalogue->Rows[1].Editable);
  EXPECT_EQ(Desc(*catalogue, 3), "caf\uFFFD \uFFFD\uFFFD");
  EXPECT_FALSE(catalogue->Rows[3].Editable);
  EditAndSave(*catalogue, 1, "日本 € “quoted”");
  EditAndSave(*catalogue, 2, "changed");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "A.TXT \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D\r\n"
            "b.txt changed\r\n" +
                bad);
}

// A file a peer wrote in its own code page, named by NOTIX_CODEPAGE, shows
// its text and is written back in that code page.
TEST_F(DescEncodingTest, ACodePage866FileShowsCyrillicAndStaysInCodePage866) {
  for (const char* name : {"a.txt", "b.txt", "caf\x82.txt"}) tree.File(std::string("WORK/") + name);
  // "Отчёт за май" and "Письма" in code page 866.
  const std::string report = "a.txt \x8E\xE2\xE7\xF1\xE2 \xA7\xA0 \xAC\xA0\xA9\r\n";
  tree.File("WORK/DESCRIPT.ION", report + "b.txt \x8F\xA8\xE1\xEC\xAC\xA0\r\n");
  auto catalogue = Load(EncodingChoice{Encoding::Named("866"), false});
  EXPECT_EQ(catalogue->DescEncoding, Encoding::Named("866"));
  EXPECT_EQ(Desc(*catalogue, 1), "Отчёт за май");
  EXPECT_EQ(Desc(*catalogue, 2), "Письма");
  EXPECT_TRUE(catalogue->Rows[2].Editable);
  // "café.txt" (named in code page 437 by the C locale's host bytes) has no
  // spelling in code page 866: a record of it could not be written.
  EXPECT_FALSE(catalogue->Rows[3].Editable);
  EditAndSave(*catalogue, 2, "Письма 2025");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), report + "b.txt \x8F\xA8\xE1\xEC\xAC\xA0 2025\r\n");
}

TEST_F(DescEncodingTest, TheBoundOnALineCountsCharacters) {
  tree.File("WORK/a.txt");
  // A line of `count` characters: "A.TXT " and a description of `each`.
  const auto line = [](std::size_t count, const std::string& each) {
    std::string text = "A.TXT ";
    for (std::size_t i = text.size(); i < count; ++i) text += each;
    return text + "\r\n";
  };
  // Four bytes and two columns each in UTF-8, one byte in code page 437.
  for (const std::string each : {"\xF0\x9F\x98\x80", "\x82"}) {
    tree.File("WORK/DESCRIPT.ION", line(kLineTextMax, each));
    auto catalogue = Load(utf8Locale);
    EXPECT_EQ(CharacterCount(Desc(*catalogue, 1)), kLineTextMax - 6);
    EXPECT_TRUE(catalogue->Rows[1].Editable);
    // One more is shown, but editing it could not keep what was not read.
    tree.File("WORK/DESCRIPT.ION", line(kLineTextMax + 1, each));
    EXPECT_FALSE(Load(utf8Locale)->Rows[1].Editable);
  }
}

// A two-panel file manager ends a multi-line description with Ctrl-D and
// 0xC2, which is no UTF-8: its data says nothing of the file's encoding,
// is not shown, and stays where it is when the text before it is edited.
TEST_F(DescEncodingTest, AnotherProgramsDataSaysNothingOfTheEncoding) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  const std::string old = "a.txt caf\xC3\xA9\r\nb.txt one\\ntwo\x04\xC2\r\n";
  tree.File("WORK/DESCRIPT.ION", old);
  auto catalogue = Load(EncodingChoice{std::nullopt, false});
  EXPECT_EQ(catalogue->DescEncoding, Encoding::kUtf8);
  EXPECT_EQ(Desc(*catalogue, 1), "café");
  EXPECT_EQ(Desc(*catalogue, 2), "one\\ntwo");
  EXPECT_TRUE(catalogue->Rows[2].Editable);
  EditAndSave(*catalogue, 2, "one\\ntwo, é");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt caf\xC3\xA9\r\nb.txt one\\ntwo, \xC3\xA9\x04\xC2\r\n");
}

// The command-line description commands decide the encoding of the bytes
// they read as the list does: what lies after the Ctrl-Z that stops the
// reading says nothing.
TEST_F(DescEncodingTest, TheReaderAndTheDescriptionCommandsDecideAlike) {
  tree.File("WORK/a.txt");
  const std::string files[] = {
      "a.txt x\r\n\x1A"
      "caf\xE9",
      "a.txt caf\xC3\xA9\r\n\x1A\xE9",
      "\xEF\xBB\xBF\r\na.txt caf\x82\r\n",
      "a.txt caf\x82\r\n",
      "a.txt caf\xC3\xA9\x04\xC2\r\n",
      "a\xC2.txt x\x04\xC2\r\n",
      "",
  };
  for (const std::string& bytes : files) {
    tree.File("WORK/DESCRIPT.ION", bytes);
    for (const EncodingChoice& choice : {utf8Locale, EncodingChoice{std::nullopt, false}}) {
      EXPECT_EQ(Load(choice)->DescEncoding, EncodingOf(bytes, choice)) << bytes;
    }
  }
}

}  // namespace
}  // namespace notix
