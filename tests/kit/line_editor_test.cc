#include "kit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_keys.h"

namespace notix {
namespace {

constexpr int kRow = 5;
constexpr int kCol = 40;
constexpr int kMaxLen = 40;
constexpr uint8_t kTextAttr = 0x70;
constexpr uint8_t kCtrlAttr = 0x4F;

constexpr int kAccept = static_cast<int>(LineCommand::kAccept);
constexpr int kEscape = static_cast<int>(LineCommand::kEscape);
constexpr int kEditUp = 20;
constexpr int kEditPaste = 25;

// A typed character (the scan code does not matter to the editor).
constexpr KeyCode Ch(char c) { return static_cast<uint8_t>(c); }

std::vector<KeyEvent> Typed(const std::vector<KeyCode>& codes) {
  std::vector<KeyEvent> keys;
  for (KeyCode code : codes) keys.push_back(KeyEvent{code, false});
  return keys;
}

// The editor on columns 40 to 80 of row 5, set up as the program sets it
// (cursor at the start, no clearing on a first character) unless a test
// asks for the kit's defaults.
struct EditorFixture {
  explicit EditorFixture(std::vector<KeyCode> keys, bool kitDefaults = false)
      : EditorFixture(Typed(keys), kitDefaults) {}
  EditorFixture(std::vector<KeyEvent> keys, bool kitDefaults)
      : screen(25, 0x07), source(std::move(keys)), keyboard(source), editor(keyboard, insertMode) {
    if (!kitDefaults) {
      editor.Options().cursorAtStart = true;
      editor.Options().clearOnFirstChar = false;
    }
  }

  EditResult Edit(std::string_view start, std::string_view prompt = "") {
    return editor.Edit(screen, kRow, kCol, kMaxLen, 0x1E, kTextAttr, kCtrlAttr, prompt, start);
  }
  // The cursor's place in the field, 1 .. 41.
  int CursorPos() const { return screen.CursorColumn() - kCol + 1; }
  std::string FieldText() const { return screen.RowText(kRow).substr(kCol - 1); }

  bool insertMode = true;
  Screen screen;
  ScriptedKeys source;
  Keyboard keyboard;
  LineEditor editor;
};

struct EditCase {
  std::string name;
  std::string start;
  std::vector<KeyCode> keys;
  std::string wantText;
  int wantPos;
  int wantCommand = kAccept;
  bool insert = true;
  bool kitDefaults = false;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name << " on \"" << c.start << "\""; }

class LineEditorTableTest : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditorTableTest, EndsWithTheExpectedTextCursorAndCommand) {
  const EditCase& c = GetParam();
  EditorFixture fixture(c.keys, c.kitDefaults);
  fixture.insertMode = c.insert;
  EditResult result = fixture.Edit(c.start);
  EXPECT_EQ(result.text, c.wantText);
  EXPECT_EQ(fixture.CursorPos(), c.wantPos);
  EXPECT_EQ(result.command, c.wantCommand);
  EXPECT_EQ(result.escaped, c.wantCommand == kEscape);
  EXPECT_EQ(fixture.source.Remaining(), 0u);
}

const std::string k40(40, 'a');
const std::string k39(39, 'a');
const std::string kWords = "one  two three";  // words start at 1, 6 and 10

INSTANTIATE_TEST_SUITE_P(
    Editing, LineEditorTableTest,
    testing::Values(
        // Characters.
        EditCase{"insert", "abc", {Ch('x'), kKeyEnter}, "xabc", 2},
        EditCase{"overwrite", "abc", {Ch('x'), kKeyEnter}, "xbc", 2, kAccept, false},
        EditCase{
            "overwrite appends", "ab", {kKeyEnd, Ch('x'), kKeyEnter}, "abx", 4, kAccept, false},
        EditCase{
            "kit: first char clears", "abc", {Ch('x'), kKeyEnter}, "x", 2, kAccept, true, true},
        EditCase{"kit: cursor after the text",
                 "abc",
                 {kKeyLeft, Ch('x'), kKeyEnter},
                 "abxc",
                 4,
                 kAccept,
                 true,
                 true},
        EditCase{"insert at 40 chars", k40, {Ch('x'), kKeyEnd, Ch('x'), kKeyEnter}, k40, 41},
        EditCase{"insert the 40th char", k39, {kKeyEnd, Ch('x'), kKeyEnter}, k39 + "x", 41},
        EditCase{"overwrite position 40",
                 k40,
                 {kKeyEnd, kKeyLeft, Ch('x'), kKeyEnter},
                 k39 + "x",
                 41,
                 kAccept,
                 false},
        EditCase{"overwrite after 40", k40, {kKeyEnd, Ch('x'), kKeyEnter}, k40, 41, kAccept, false},
        EditCase{"start text cut to 40", k40 + "bcd", {kKeyEnd, kKeyEnter}, k40, 41},
        // Cursor movement.
        EditCase{"left stops at 1", "abc", {kKeyLeft, kKeyEnter}, "abc", 1},
        EditCase{"right stops after the text",
                 "ab",
                 {kKeyRight, kKeyRight, kKeyRight, kKeyEnter},
                 "ab",
                 3},
        EditCase{"ctrl-d ctrl-s", "abc", {kKeyCtrlD, kKeyCtrlD, kKeyCtrlS, kKeyEnter}, "abc", 2},
        EditCase{"end home", "abc", {kKeyEnd, kKeyHome, kKeyEnter}, "abc", 1},
        EditCase{"ctrl-q ctrl-d", "abc", {kKeyCtrlQ, kKeyCtrlD, kKeyEnter}, "abc", 4},
        EditCase{"ctrl-q d", "abc", {kKeyCtrlQ, Ch('d'), kKeyEnter}, "abc", 4},
        EditCase{"ctrl-q S", "abc", {kKeyEnd, kKeyCtrlQ, Ch('S'), kKeyEnter}, "abc", 1},
        EditCase{"word left from the end", kWords, {kKeyEnd, kKeyCtrlLeft, kKeyEnter}, kWords, 10},
        EditCase{
            "word left twice", kWords, {kKeyEnd, kKeyCtrlLeft, kKeyCtrlA, kKeyEnter}, kWords, 6},
        EditCase{"word left from blanks",
                 kWords,
                 {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyCtrlA, kKeyEnter},
                 kWords,
                 1},
        EditCase{"word left inside a word",
                 kWords,
                 {kKeyCtrlRight, kKeyRight, kKeyCtrlLeft, kKeyEnter},
                 kWords,
                 6},
        EditCase{"word right", kWords, {kKeyCtrlRight, kKeyEnter}, kWords, 6},
        EditCase{"word right to the end",
                 kWords,
                 {kKeyCtrlRight, kKeyCtrlF, kKeyCtrlF, kKeyCtrlF, kKeyEnter},
                 kWords,
                 15},
        // Deleting.
        EditCase{"backspace", "abc", {kKeyEnd, kKeyBackspace, kKeyEnter}, "ab", 3},
        EditCase{"ctrl-h is backspace",
                 "abc",
                 {kKeyEnd, kKeyCtrlH, kKeyCtrlBackspace, kKeyEnter},
                 "a",
                 2},
        EditCase{"backspace at 1", "abc", {kKeyBackspace, kKeyEnter}, "abc", 1},
        EditCase{"del", "abc", {kKeyDel, kKeyEnter}, "bc", 1},
        EditCase{"ctrl-g after the text", "abc", {kKeyEnd, kKeyCtrlG, kKeyEnter}, "abc", 4},
        EditCase{"ctrl-t on a word", kWords, {kKeyCtrlT, kKeyEnter}, "two three", 1},
        EditCase{
            "ctrl-t inside a word", kWords, {kKeyRight, kKeyCtrlT, kKeyEnter}, "otwo three", 2},
        EditCase{"ctrl-t on blanks",
                 kWords,
                 {kKeyRight, kKeyRight, kKeyRight, kKeyCtrlT, kKeyEnter},
                 "onetwo three",
                 4},
        EditCase{"ctrl-end", "abcdef", {kKeyRight, kKeyRight, kKeyCtrlEnd, kKeyEnter}, "ab", 3},
        EditCase{"ctrl-q ctrl-y", "abcdef", {kKeyRight, kKeyCtrlQ, kKeyCtrlY, kKeyEnter}, "a", 2},
        EditCase{"ctrl-home", "abcdef", {kKeyRight, kKeyRight, kKeyCtrlHome, kKeyEnter}, "cdef", 1},
        EditCase{"ctrl-y", "abcdef", {kKeyEnd, kKeyCtrlY, kKeyEnter}, "", 1},
        EditCase{"ctrl-x", "abcdef", {kKeyEnd, kKeyCtrlX, kKeyEnter}, "", 1},
        // Restoring, ignoring, ending.
        EditCase{"ctrl-r restores", "abc", {Ch('x'), kKeyDel, kKeyCtrlR, kKeyEnter}, "abc", 1},
        EditCase{"ctrl-q l restores", "abc", {kKeyCtrlY, kKeyCtrlQ, Ch('l'), kKeyEnter}, "abc", 1},
        EditCase{"unbound keys are ignored",
                 "abc",
                 {kKeyF1, kKeyF5, kKeyTab, 0x2D00 /* Alt-X */, kKeyCtrlB, kKeyEnter},
                 "abc",
                 1},
        EditCase{
            "unknown ctrl-q pair is ignored", "abc", {kKeyCtrlQ, Ch('x'), kKeyEnter}, "abc", 1},
        EditCase{"ctrl-p inserts the next key",
                 "abc",
                 {kKeyCtrlP, kKeyCtrlA, kKeyEnter},
                 "\x01"
                 "abc",
                 2},
        EditCase{"esc restores", "abc", {Ch('x'), kKeyCtrlY, kKeyEsc}, "abc", 1, kEscape},
        EditCase{"ctrl-break restores", " abc ", {Ch('x'), kKeyCtrlBreak}, " abc ", 1, kEscape},
        EditCase{"trims a changed text", " hello  ", {kKeyEnd, Ch('!'), kKeyEnter}, "hello  !", 10},
        EditCase{"trims a changed text to nothing", "  ", {kKeyEnd, Ch(' '), kKeyEnter}, "", 4},
        EditCase{"keeps the blanks of an untouched text", " hello  ", {kKeyEnter}, " hello  ", 1},
        EditCase{"a change undone is no change",
                 " x ",
                 {Ch('y'), kKeyBackspace, kKeyEnd, kKeyEnter},
                 " x ",
                 4}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::to_string(info.index); });

TEST(LineEditorTest, KeepsBlanksWhenNotTrimming) {
  EditorFixture fixture({kKeyEnd, Ch('!'), kKeyEnter});
  fixture.editor.Options().trimBlanks = false;
  EXPECT_EQ(fixture.Edit(" hello  ").text, " hello  !");
}

TEST(LineEditorTest, SaysWhetherTheTextChanged) {
  const struct {
    const char* start;
    std::vector<KeyCode> keys;
    bool changed;
  } cases[] = {
      {"abc ", {kKeyRight, kKeyEnd, kKeyIns, kKeyIns, kKeyEnter}, false},
      {"abc ", {kKeyCtrlY, kKeyCtrlR, kKeyEnter}, false},
      {"abc ", {kKeyEnd, kKeyBackspace, kKeyEnter}, true},
      {"abc", {Ch('x'), kKeyUp}, true},
      {"abc", {Ch('x'), kKeyEsc}, false},
  };
  for (const auto& c : cases) {
    EditorFixture fixture(c.keys);
    ASSERT_TRUE(fixture.editor.AddCommand(kEditUp, kKeyUp));
    EXPECT_EQ(fixture.Edit(c.start).changed, c.changed) << c.start << " " << c.keys.size();
  }
}

TEST(LineEditorTest, ForcesUpperCaseWhenAsked) {
  EditorFixture fixture({Ch('a'), Ch('B'), Ch('1'), kKeyEnter});
  fixture.editor.Options().forceUpper = true;
  EXPECT_EQ(fixture.Edit("").text, "AB1");
}

TEST(LineEditorTest, AddedCommandsEndTheEditorLikeAccept) {
  EditorFixture fixture({Ch('x'), kKeyUp});
  ASSERT_TRUE(fixture.editor.AddCommand(kEditUp, kKeyUp));
  EditResult result = fixture.Edit("abc ");
  EXPECT_EQ(result.text, "xabc");
  EXPECT_FALSE(result.escaped);
  EXPECT_EQ(result.command, kEditUp);
}

TEST(LineEditorTest, ReBindingCtrlPMakesItACommand) {
  EditorFixture fixture({Ch('x'), kKeyCtrlP});
  ASSERT_TRUE(fixture.editor.AddCommand(kEditPaste, kKeyCtrlP));
  EditResult result = fixture.Edit("abc");
  EXPECT_EQ(result.text, "xabc");  // nothing was inserted literally
  EXPECT_EQ(result.command, kEditPaste);
}

TEST(LineEditorTest, AFullKeyTableRefusesAdditionsButStillReBinds) {
  EditorFixture fixture({kKeyF2});
  LineEditor& editor = fixture.editor;
  // The program's nine additions fit.
  const KeyCode programKeys[] = {kKeyUp,    kKeyDown, kKeyCtrlPgUp, kKeyCtrlPgDn, kKeyCtrlC,
                                 kKeyCtrlP, kKeyPgUp, kKeyPgDn,     kKeyF10};
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(editor.AddCommand(20 + i, programKeys[i])) << i;

  // Fill the rest with Alt-letter keys (no character, so all distinct).
  int added = 0;
  while (editor.AddCommand(40 + added, static_cast<KeyCode>(0x1000 + 0x100 * added))) {
    ASSERT_LT(added, 100) << "the table never fills";
    ++added;
  }
  EXPECT_GT(added, 0);
  EXPECT_FALSE(editor.AddCommand(99, kKeyF2));
  EXPECT_TRUE(editor.AddCommand(30, kKeyF10));  // re-binding needs no room

  // The refused F2 stays unbound: it is ignored, so the script runs out.
  EXPECT_THROW(fixture.Edit("abc"), ScriptExhausted);
}

TEST(LineEditorTest, InsSwitchesTheSharedInsertModeAndTheCursorShape) {
  EditorFixture fixture({kKeyIns, Ch('x'), kKeyEnter, Ch('y'), kKeyIns, kKeyEnter});
  std::vector<CursorShape> shapes;
  std::size_t keysRead = 0;
  fixture.editor.SetKeyReader([&] {
    shapes.push_back(fixture.screen.CursorShapeNow());
    ++keysRead;
    return fixture.keyboard.ReadKey();
  });

  EXPECT_EQ(fixture.Edit("abc").text, "xbc");  // Ins made it overwrite
  EXPECT_FALSE(fixture.insertMode);
  EXPECT_EQ(fixture.screen.CursorShapeNow(), CursorShape::kNormal);

  EXPECT_EQ(fixture.Edit("abc").text, "ybc");  // still overwrite in the next editing
  EXPECT_TRUE(fixture.insertMode);
  EXPECT_EQ(fixture.screen.CursorShapeNow(), CursorShape::kInsert);
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::kInsert, CursorShape::kNormal,
                                              CursorShape::kNormal, CursorShape::kNormal,
                                              CursorShape::kNormal, CursorShape::kInsert}));
  EXPECT_EQ(keysRead, 6u);
}

TEST(LineEditorTest, ReadsTheSecondKeyOfCtrlQThroughTheReader) {
  EditorFixture fixture({});  // the keyboard has no keys to give
  std::vector<KeyCode> keys = {kKeyEnd, kKeyCtrlQ, kKeyCtrlS, kKeyEnter};
  std::size_t next = 0;
  fixture.editor.SetKeyReader([&] { return keys.at(next++); });
  fixture.Edit("abc");
  EXPECT_EQ(next, keys.size());
  EXPECT_EQ(fixture.CursorPos(), 1);
}

TEST(LineEditorTest, DrawsTheFieldAfterEveryKey) {
  EditorFixture fixture({Ch('x'), kKeyEnd});
  std::vector<std::string> fields;
  fixture.editor.SetKeyReader([&] {
    fields.push_back(fixture.FieldText().substr(0, 6));
    return fixture.keyboard.ReadKey();
  });
  EXPECT_THROW(fixture.Edit("abc"), ScriptExhausted);
  EXPECT_EQ(fields, (std::vector<std::string>{"abc   ", "xabc  ", "xabc  "}));
}

TEST(LineEditorTest, FieldIsTextThenBlanksOver41CellsWithControlCharactersMarked) {
  EditorFixture fixture({kKeyEnd, kKeyEnter});
  fixture.screen.FillAt(kRow, 1, 80, '.', 0x07);
  fixture.Edit(
      "ab\x02"
      "c");
  EXPECT_EQ(fixture.screen.RowText(kRow), std::string(39, '.') +
                                              "ab\x02"
                                              "c" +
                                              std::string(37, ' '));
  for (int col = kCol; col <= 80; ++col) {
    uint8_t want = col == kCol + 2 ? kCtrlAttr : kTextAttr;
    EXPECT_EQ(fixture.screen.At(kRow, col).Attr, want) << "column " << col;
  }
  EXPECT_EQ(fixture.screen.At(kRow, kCol - 1).Attr, 0x07);
  EXPECT_EQ(fixture.screen.CursorRow(), kRow);
  EXPECT_EQ(fixture.CursorPos(), 5);
}

TEST(LineEditorTest, FieldFollowsThePrompt) {
  EditorFixture fixture({kKeyEnter});
  fixture.editor.Edit(fixture.screen, 2, 1, 10, 0x1E, kTextAttr, kCtrlAttr, "Name: ", "abc");
  EXPECT_EQ(fixture.screen.RowText(2).substr(0, 18), "Name: abc         ");
  EXPECT_EQ(fixture.screen.At(2, 1).Attr, 0x1E);
  EXPECT_EQ(fixture.screen.At(2, 7).Attr, kTextAttr);
  EXPECT_EQ(fixture.screen.At(2, 17).Attr, kTextAttr);  // the 11th cell of a 10-char field
  EXPECT_EQ(fixture.screen.At(2, 18).Attr, 0x07);
  EXPECT_EQ(fixture.screen.CursorColumn(), 7);
}

KeyEvent Paste(std::string text, bool lost = false) {
  return KeyEvent::Pasted(PastedText{std::move(text), lost});
}

// Refusing never changes the text; every refused typed character rings the
// bell once, a paste at most once.
TEST(LineEditorTest, RefusedCharactersRingTheBell) {
  const struct {
    std::string name;
    std::string start;
    std::vector<KeyEvent> keys;  // Enter follows
    bool insert;
    std::string want;
    unsigned bells;
  } cases[] = {
      {"typing with room", "ab", Typed({Ch('x'), Ch('y')}), true, "xyab", 0},
      {"insert at 40 chars", k40, Typed({Ch('x'), kKeyEnd, Ch('y')}), true, k40, 2},
      {"overwrite after 40", k40, Typed({kKeyEnd, Ch('x')}), false, k40, 1},
      {"a character the filter refuses", "ab", Typed({Ch('~'), Ch('x')}), true, "xab", 1},
      {"a character the keyboard could not give", "ab", Typed({kKeyForeignChar}), true, "ab", 1},
      {"a paste that fits", "ab", {Paste("one two ")}, true, "one two ab", 0},
      {"a paste that overwrites", "abcdef", {Paste("XY")}, false, "XYcdef", 0},
      {"a paste too long for the field", k39, {Paste("xyz"), Paste("more")}, true, "x" + k39, 2},
      {"a paste in part refused by the filter", "", {Paste("a~b~c")}, true, "abc", 1},
      {"a paste the terminal could not give whole", "", {Paste("ab", true)}, true, "ab", 1},
      {"a paste after Ctrl-Q still goes in",
       "",
       {KeyEvent(kKeyCtrlQ, false), Paste("ab")},
       true,
       "ab",
       0},
  };
  for (const auto& c : cases) {
    std::vector<KeyEvent> keys = c.keys;
    keys.emplace_back(kKeyEnter, false);
    EditorFixture fixture(keys, false);
    fixture.insertMode = c.insert;
    fixture.editor.SetCharFilter([](uint8_t ch) { return ch != '~'; });
    EditResult result = fixture.Edit(c.start);
    EXPECT_EQ(result.text, c.want) << c.name;
    EXPECT_EQ(result.command, kAccept) << c.name << ": a paste never ends the editor";
    EXPECT_EQ(fixture.screen.Bells(), c.bells) << c.name;
    EXPECT_EQ(fixture.source.Remaining(), 0u) << c.name;
  }
}

TEST(LineEditorTest, CtrlLAsksForARedrawAndKeepsEditing) {
  EditorFixture fixture({Ch('x'), kKeyCtrlL, Ch('y'), kKeyCtrlQ, kKeyCtrlL, kKeyEnter});
  std::vector<unsigned> redraws;
  fixture.editor.SetKeyReader([&] {
    redraws.push_back(fixture.screen.RedrawRequests());
    return fixture.keyboard.ReadKey();
  });
  EXPECT_EQ(fixture.Edit("abc").text, "abc");  // Ctrl-Q Ctrl-L still restores
  EXPECT_EQ(redraws, (std::vector<unsigned>{0, 0, 1, 1, 1, 1}));
}

TEST(LineEditorTest, AResizeMovesTheFieldWhereTheOwnerSaysWithTheEditKept) {
  EditorFixture fixture({Ch('x'), kKeyResize, Ch('y'), kKeyEnter});
  int hooks = 0;
  fixture.editor.SetResizeHook([&] {
    ++hooks;
    return kRow + 3;
  });
  EditResult result = fixture.Edit("abc");
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(result.text, "xyabc");
  EXPECT_EQ(fixture.screen.RowText(kRow + 3).substr(kCol - 1, 6), "xyabc ");
  EXPECT_EQ(fixture.screen.CursorRow(), kRow + 3);
  EXPECT_EQ(fixture.CursorPos(), 3);
}

}  // namespace
}  // namespace notix
