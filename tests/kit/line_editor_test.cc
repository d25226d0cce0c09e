/*
 * Drives LineEditor through scripted keys and checks the text it returns, where it leaves the
 * cursor, what it draws on row 5 and how often it rings the bell. EditorFixture wires a 25-row
 * Screen, a ScriptedKeys source, a Keyboard over that source and the editor, which shares the
 * fixture's insert flag; a test sets the keys, calls Edit, then reads the result and the screen. A
 * parameterised table covers the ASCII commands. Further tables cover wide and combining glyphs,
 * texts longer than the field and refused characters. Single tests cover added commands, the key
 * reader hook, Ctrl-L and resizing.
 */
#include "kit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepage/text_columns.h"
#include "support/scripted_keys.h"

namespace notix {
namespace {

// The field starts at column 40 and takes 40 characters, so together with its extra cursor cell it
// spans columns 40 to 80 of row 5.
constexpr int kRow = 5;
constexpr int kCol = 40;
constexpr int kMaxLen = 40;
constexpr uint8_t kTextAttr = 0x70;

// Commands held as the ints that EditResult::Command carries, so table cases can compare them with
// no cast.
constexpr int kAccept = static_cast<int>(LineCommand::kAccept);
constexpr int kEscape = static_cast<int>(LineCommand::kEscape);
// Numbers for commands the tests bind with AddCommand; when the bound key ends the editor, Edit
// returns that number as its command.
constexpr int kEditUp = 20;
constexpr int kEditPaste = 25;

// A typed character (the scan code does not matter to the editor).
constexpr KeyCode Ch(char c) { return static_cast<uint8_t>(c); }

// Turns key codes into key events with NumLock off, in order.
std::vector<KeyEvent> Typed(const std::vector<KeyCode>& codes) {
  std::vector<KeyEvent> keys;
  for (KeyCode code : codes) keys.push_back(KeyEvent{code, false});
  return keys;
}

// The editor on columns 40 to 80 of row 5, set up as the program sets it
// (cursor at the start) unless a test asks for the kit's defaults.
struct EditorFixture {
  // Codes become events with NumLock off; kitDefaults leaves the editor's own choice of where the
  // cursor starts.
  explicit EditorFixture(std::vector<KeyCode> keys, bool kitDefaults = false)
      : EditorFixture(Typed(keys), kitDefaults) {}
  // Members are built in declaration order, so the keyboard gets an existing source and the editor
  // gets an existing keyboard and insert flag; the editor keeps reading that flag, since tests set
  // it after construction and see Ins change it.
  EditorFixture(std::vector<KeyEvent> keys, bool kitDefaults)
      : screen(25, 0x07), source(std::move(keys)), keyboard(source), editor(keyboard, insertMode) {
    // With CursorAtStart the cursor begins on the field's first cell; as the "kit" table case
    // shows, without it the cursor begins after the text ("abc", Left, "x" gives "abxc").
    if (!kitDefaults) editor.Options().CursorAtStart = true;
  }

  // With no prompt the field's first cell is column 40, which is what CursorPos counts from.
  EditResult Edit(std::string_view start) {
    const EditField field{
        .Row = kRow, .Column = kCol, .MaxLength = kMaxLen, .Prompt = "", .Attr = kTextAttr};
    return editor.Edit(screen, field, start);
  }
  // The cursor's place in the field, 1 .. 41.
  int CursorPos() const { return screen.CursorColumn() - kCol + 1; }
  // The 41 cells from column 40 to 80; RowText is indexed from 0, hence kCol - 1.
  std::string FieldText() const { return screen.RowText(kRow).substr(kCol - 1); }

  // Declared before the editor so it exists when the editor, which shares it, is built.
  bool insertMode = true;
  Screen screen;
  ScriptedKeys source;
  Keyboard keyboard;
  LineEditor editor;
};

// One table row holds the start text, the keys ending in a key that ends the editor, and the text,
// cursor cell and command expected; Insert and KitDefaults set up the fixture.
struct EditCase {
  std::string Name;
  std::string Start;
  std::vector<KeyCode> Keys;
  std::string WantText;
  int WantPos;
  int WantCommand = kAccept;
  bool Insert = true;
  bool KitDefaults = false;
};

// Lets gtest print a failing case by its name and start text rather than as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.Name << " on \"" << c.Start << "\""; }

class LineEditorTableTest : public testing::TestWithParam<EditCase> {};

// The insert flag is set after the fixture is built and still takes effect, because the editor
// reads the shared flag while editing.
TEST_P(LineEditorTableTest, EndsWithTheExpectedTextCursorAndCommand) {
  const EditCase& c = GetParam();
  EditorFixture fixture(c.Keys, c.KitDefaults);
  fixture.insertMode = c.Insert;
  EditResult result = fixture.Edit(c.Start);
  EXPECT_EQ(result.Text, c.WantText);
  EXPECT_EQ(fixture.CursorPos(), c.WantPos);
  EXPECT_EQ(result.Command, c.WantCommand);
  // Escaped is expected to be true exactly when Escape ended the editor, and false for Accept.
  EXPECT_EQ(result.Escaped, c.WantCommand == kEscape);
  // The last key of each script ends the editor, so nothing may be left over; a leftover key would
  // mean the editor ended early.
  EXPECT_EQ(fixture.source.Remaining(), 0u);
}

// k40 fills the field; k39 leaves room for one more column.
const std::string k40(40, 'a');
const std::string k39(39, 'a');
const std::string kWords = "one  two three";  // words start at 1, 6 and 10

// Cases are named by index because their names hold blanks. Notable cases: at 40 characters an
// insert is refused, but overwriting column 40 replaces it. A 43-character start sets the limit to
// 43, so after Backspace "x" fits and "y" is refused, giving k40 plus "bcx". Ctrl-T deletes from
// the cursor to the next word's start. A changed text is trimmed (" hello  " plus "!" gives "hello
// !", three blanks give ""), while an untouched text, or one changed back, keeps its blanks.
INSTANTIATE_TEST_SUITE_P(
    Editing, LineEditorTableTest,
    testing::Values(
        // Characters.
        EditCase{.Name = "insert",
                 .Start = "abc",
                 .Keys = {Ch('x'), kKeyEnter},
                 .WantText = "xabc",
                 .WantPos = 2},
        EditCase{.Name = "overwrite",
                 .Start = "abc",
                 .Keys = {Ch('x'), kKeyEnter},
                 .WantText = "xbc",
                 .WantPos = 2,
                 .Insert = false},
        EditCase{.Name = "overwrite appends",
                 .Start = "ab",
                 .Keys = {kKeyEnd, Ch('x'), kKeyEnter},
                 .WantText = "abx",
                 .WantPos = 4,
                 .Insert = false},
        EditCase{.Name = "kit: cursor after the text",
                 .Start = "abc",
                 .Keys = {kKeyLeft, Ch('x'), kKeyEnter},
                 .WantText = "abxc",
                 .WantPos = 4,
                 .KitDefaults = true},
        EditCase{.Name = "insert at 40 chars",
                 .Start = k40,
                 .Keys = {Ch('x'), kKeyEnd, Ch('x'), kKeyEnter},
                 .WantText = k40,
                 .WantPos = 41},
        EditCase{.Name = "insert the 40th char",
                 .Start = k39,
                 .Keys = {kKeyEnd, Ch('x'), kKeyEnter},
                 .WantText = k39 + "x",
                 .WantPos = 41},
        EditCase{.Name = "overwrite position 40",
                 .Start = k40,
                 .Keys = {kKeyEnd, kKeyLeft, Ch('x'), kKeyEnter},
                 .WantText = k39 + "x",
                 .WantPos = 41,
                 .Insert = false},
        EditCase{.Name = "overwrite after 40",
                 .Start = k40,
                 .Keys = {kKeyEnd, Ch('x'), kKeyEnter},
                 .WantText = k40,
                 .WantPos = 41,
                 .Insert = false},
        EditCase{.Name = "a longer start text is kept whole and sets the limit",
                 .Start = k40 + "bcd",
                 .Keys = {kKeyEnd, kKeyBackspace, Ch('x'), Ch('y'), kKeyEnter},
                 .WantText = k40 + "bcx",
                 .WantPos = 41},
        // Cursor movement.
        EditCase{.Name = "left stops at 1",
                 .Start = "abc",
                 .Keys = {kKeyLeft, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "right stops after the text",
                 .Start = "ab",
                 .Keys = {kKeyRight, kKeyRight, kKeyRight, kKeyEnter},
                 .WantText = "ab",
                 .WantPos = 3},
        EditCase{.Name = "ctrl-d ctrl-s",
                 .Start = "abc",
                 .Keys = {kKeyCtrlD, kKeyCtrlD, kKeyCtrlS, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 2},
        EditCase{.Name = "end home",
                 .Start = "abc",
                 .Keys = {kKeyEnd, kKeyHome, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "ctrl-q ctrl-d",
                 .Start = "abc",
                 .Keys = {kKeyCtrlQ, kKeyCtrlD, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 4},
        EditCase{.Name = "ctrl-q d",
                 .Start = "abc",
                 .Keys = {kKeyCtrlQ, Ch('d'), kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 4},
        EditCase{.Name = "ctrl-q S",
                 .Start = "abc",
                 .Keys = {kKeyEnd, kKeyCtrlQ, Ch('S'), kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "word left from the end",
                 .Start = kWords,
                 .Keys = {kKeyEnd, kKeyCtrlLeft, kKeyEnter},
                 .WantText = kWords,
                 .WantPos = 10},
        EditCase{.Name = "word left twice",
                 .Start = kWords,
                 .Keys = {kKeyEnd, kKeyCtrlLeft, kKeyCtrlA, kKeyEnter},
                 .WantText = kWords,
                 .WantPos = 6},
        EditCase{.Name = "word left from blanks",
                 .Start = kWords,
                 .Keys = {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyCtrlA, kKeyEnter},
                 .WantText = kWords,
                 .WantPos = 1},
        EditCase{.Name = "word left inside a word",
                 .Start = kWords,
                 .Keys = {kKeyCtrlRight, kKeyRight, kKeyCtrlLeft, kKeyEnter},
                 .WantText = kWords,
                 .WantPos = 6},
        EditCase{.Name = "word right",
                 .Start = kWords,
                 .Keys = {kKeyCtrlRight, kKeyEnter},
                 .WantText = kWords,
                 .WantPos = 6},
        EditCase{.Name = "word right to the end",
                 .Start = kWords,
                 .Keys = {kKeyCtrlRight, kKeyCtrlF, kKeyCtrlF, kKeyCtrlF, kKeyEnter},
                 .WantText = kWords,
                 .WantPos = 15},
        // Deleting.
        EditCase{.Name = "backspace",
                 .Start = "abc",
                 .Keys = {kKeyEnd, kKeyBackspace, kKeyEnter},
                 .WantText = "ab",
                 .WantPos = 3},
        EditCase{.Name = "ctrl-h is backspace",
                 .Start = "abc",
                 .Keys = {kKeyEnd, kKeyCtrlH, kKeyCtrlBackspace, kKeyEnter},
                 .WantText = "a",
                 .WantPos = 2},
        EditCase{.Name = "backspace at 1",
                 .Start = "abc",
                 .Keys = {kKeyBackspace, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "del",
                 .Start = "abc",
                 .Keys = {kKeyDel, kKeyEnter},
                 .WantText = "bc",
                 .WantPos = 1},
        EditCase{.Name = "ctrl-g after the text",
                 .Start = "abc",
                 .Keys = {kKeyEnd, kKeyCtrlG, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 4},
        EditCase{.Name = "ctrl-t on a word",
                 .Start = kWords,
                 .Keys = {kKeyCtrlT, kKeyEnter},
                 .WantText = "two three",
                 .WantPos = 1},
        EditCase{.Name = "ctrl-t inside a word",
                 .Start = kWords,
                 .Keys = {kKeyRight, kKeyCtrlT, kKeyEnter},
                 .WantText = "otwo three",
                 .WantPos = 2},
        EditCase{.Name = "ctrl-t on blanks",
                 .Start = kWords,
                 .Keys = {kKeyRight, kKeyRight, kKeyRight, kKeyCtrlT, kKeyEnter},
                 .WantText = "onetwo three",
                 .WantPos = 4},
        EditCase{.Name = "ctrl-end",
                 .Start = "abcdef",
                 .Keys = {kKeyRight, kKeyRight, kKeyCtrlEnd, kKeyEnter},
                 .WantText = "ab",
                 .WantPos = 3},
        EditCase{.Name = "ctrl-q ctrl-y",
                 .Start = "abcdef",
                 .Keys = {kKeyRight, kKeyCtrlQ, kKeyCtrlY, kKeyEnter},
                 .WantText = "a",
                 .WantPos = 2},
        EditCase{.Name = "ctrl-home",
                 .Start = "abcdef",
                 .Keys = {kKeyRight, kKeyRight, kKeyCtrlHome, kKeyEnter},
                 .WantText = "cdef",
                 .WantPos = 1},
        EditCase{.Name = "ctrl-y",
                 .Start = "abcdef",
                 .Keys = {kKeyEnd, kKeyCtrlY, kKeyEnter},
                 .WantText = "",
                 .WantPos = 1},
        EditCase{.Name = "ctrl-x",
                 .Start = "abcdef",
                 .Keys = {kKeyEnd, kKeyCtrlX, kKeyEnter},
                 .WantText = "",
                 .WantPos = 1},
        // Restoring, ignoring, ending.
        EditCase{.Name = "ctrl-r restores",
                 .Start = "abc",
                 .Keys = {Ch('x'), kKeyDel, kKeyCtrlR, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "ctrl-q l restores",
                 .Start = "abc",
                 .Keys = {kKeyCtrlY, kKeyCtrlQ, Ch('l'), kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "unbound keys are ignored",
                 .Start = "abc",
                 .Keys = {kKeyF1, kKeyF5, kKeyTab, 0x2D00 /* Alt-X */, kKeyCtrlB, kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "unknown ctrl-q pair is ignored",
                 .Start = "abc",
                 .Keys = {kKeyCtrlQ, Ch('x'), kKeyEnter},
                 .WantText = "abc",
                 .WantPos = 1},
        EditCase{.Name = "ctrl-p inserts the next key",
                 .Start = "abc",
                 .Keys = {kKeyCtrlP, kKeyCtrlA, kKeyEnter},
                 .WantText = "\x01"
                             "abc",
                 .WantPos = 2},
        EditCase{.Name = "esc restores",
                 .Start = "abc",
                 .Keys = {Ch('x'), kKeyCtrlY, kKeyEsc},
                 .WantText = "abc",
                 .WantPos = 1,
                 .WantCommand = kEscape},
        EditCase{.Name = "ctrl-break restores",
                 .Start = " abc ",
                 .Keys = {Ch('x'), kKeyCtrlBreak},
                 .WantText = " abc ",
                 .WantPos = 1,
                 .WantCommand = kEscape},
        EditCase{.Name = "trims a changed text",
                 .Start = " hello  ",
                 .Keys = {kKeyEnd, Ch('!'), kKeyEnter},
                 .WantText = "hello  !",
                 .WantPos = 10},
        EditCase{.Name = "trims a changed text to nothing",
                 .Start = "  ",
                 .Keys = {kKeyEnd, Ch(' '), kKeyEnter},
                 .WantText = "",
                 .WantPos = 4},
        EditCase{.Name = "keeps the blanks of an untouched text",
                 .Start = " hello  ",
                 .Keys = {kKeyEnter},
                 .WantText = " hello  ",
                 .WantPos = 1},
        EditCase{.Name = "a change undone is no change",
                 .Start = " x ",
                 .Keys = {Ch('y'), kKeyBackspace, kKeyEnd, kKeyEnter},
                 .WantText = " x ",
                 .WantPos = 4}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::to_string(info.index); });

// Keys for the Unicode table: typed text (ASCII as keys, the rest as text
// events, as the terminal reports them), keys, and both in turn.
std::vector<KeyEvent> Text(std::u32string_view text) {
  std::vector<KeyEvent> keys;
  for (char32_t ch : text) {
    // ASCII goes in as key codes, the way typed keys arrive; anything above 0x7F becomes a
    // typed-text event.
    keys.push_back(ch < 0x80 ? KeyEvent(static_cast<KeyCode>(ch), false) : KeyEvent::Typed(ch));
  }
  return keys;
}
std::vector<KeyEvent> Key(std::initializer_list<KeyCode> codes) { return Typed(codes); }
// Joins the parts in order, so one case can mix keys with typed text, such as End followed by
// text.
std::vector<KeyEvent> Keys(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const std::vector<KeyEvent>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}
// lost marks a paste the terminal could not deliver whole; the refused-characters table shows that
// such a paste rings the bell once even though its text goes in.
KeyEvent Paste(std::string text, bool lost = false) {
  return KeyEvent::Pasted(PastedText{std::move(text), lost});
}

// Wide characters take two columns of the 40, combining marks none and stay
// with their base, and the cursor moves by glyphs.
TEST(LineEditorTest, EditsUnicodeByGlyphsWithinFortyColumns) {
  // Twenty-one wide characters need 42 columns: the first twenty fill the field, and the last is
  // refused with one bell.
  const std::u32string kTwentyOne(21, U'日');
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "日";
  const struct {
    std::string Name;
    std::string Start;
    std::vector<KeyEvent> Keys;  // Enter follows
    std::string Want;
    int WantPos;  // the cursor's column in the field
    // Bells expected before Enter; Insert false runs the case in overwrite mode.
    unsigned Bells = 0;
    bool Insert = true;
  } cases[] = {
      {"wide characters take two columns", "", Text(U"日本"), "日本", 5},
      {"the cursor moves by glyphs", "日本語", Keys({Key({kKeyRight, kKeyRight}), Text(U"x")}),
       "日本x語", 6},
      {"a combining mark joins the glyph before the cursor", "e",
       Keys({Key({kKeyEnd}), Text(U"\u0301x")}), "e\u0301x", 3},
      {"combining marks count no column", k39, Keys({Key({kKeyEnd}), Text(U"e\u0301\u0308")}),
       k39 + "e\u0301\u0308", 41},
      {"a joining character with nothing to join is refused", "ab", Text(U"\u0301"), "ab", 1, 1},
      {"del takes the whole glyph", "ae\u0301b", Key({kKeyRight, kKeyDel}), "ab", 2},
      {"backspace takes the whole glyph", "a日e\u0301",
       Key({kKeyEnd, kKeyBackspace, kKeyBackspace}), "a", 2},
      {"a wide character past 40 columns is refused", k39, Keys({Key({kKeyEnd}), Text(U"日x")}),
       k39 + "x", 41, 1},
      {"twenty wide characters fill the field", "", Text(kTwentyOne), twenty, 41, 1},
      {"overwriting with a wider glyph needs room", k40, Text(U"日"), k40, 1, 1, false},
      {"overwriting a wide glyph with a narrow one", "日本", Text(U"x"), "x本", 2, 0, false},
      {"word moves step over wide words", "日本 語", Key({kKeyCtrlRight}), "日本 語", 6},
      {"a paste of wide and combining text", "ab", {Paste("日e\u0301")}, "日e\u0301ab", 4},
  };
  // Each case gets a new fixture, so bells and the insert flag never carry over from one case to
  // the next.
  for (const auto& c : cases) {
    std::vector<KeyEvent> keys = c.Keys;
    // Enter ends every case, so the tables list only the keys that matter.
    keys.emplace_back(kKeyEnter, false);
    EditorFixture fixture(keys, false);
    fixture.insertMode = c.Insert;
    const EditResult result = fixture.Edit(c.Start);
    EXPECT_EQ(result.Text, c.Want) << c.Name;
    // Example: in "a wide character past 40 columns", k39 plus 日 would need 41 columns, so it
    // rings once; "x" then makes 40, and the cursor stops on cell 41.
    EXPECT_EQ(fixture.CursorPos(), c.WantPos) << c.Name;
    EXPECT_EQ(fixture.screen.Bells(), c.Bells) << c.Name;
    // The field shows the text and blanks, and nothing past its 41 columns.
    EXPECT_EQ(fixture.FieldText(), c.Want + std::string(41 - TextColumns(c.Want), ' ')) << c.Name;
  }
}

// A text longer than the field is edited whole: the field scrolls to keep
// the cursor in view, with ◄ and ► where text lies beyond its edges, and
// the limit is the text's own width.
TEST(LineEditorTest, ALongTextIsEditedWholeInAScrollingField) {
  // Longer than the 40-character field, so the text's own length becomes the editor's limit.
  const std::string kLong =
      "Shopping list and ideas for the garden, collected over the summer of 2025, sorted by "
      "priority";  // 93 columns
  // The opened field: the first 40 characters, then ► in the 41st cell for the hidden rest.
  const std::string kStart = kLong.substr(0, 40) + "►";
  const struct {
    std::string Name;
    std::vector<KeyEvent> Keys;  // Enter follows
    std::string Want;
    std::string WantField;  // the field's 41 cells when the editor ends
    unsigned Bells = 0;
  } cases[] = {
      {"nothing typed", {}, kLong, kStart},
      {"a full stop for the last character", Key({kKeyEnd, kKeyBackspace, Ch('.')}),
       kLong.substr(0, 92) + ".", "◄" + kLong.substr(54, 38) + ". "},
      {"no more than the text had", Keys({Key({kKeyEnd}), Text(U"x")}), kLong,
       "◄" + kLong.substr(54) + " ", 1},
      {"a resize keeps the limit", Keys({Key({kKeyEnd}), {KeyEvent::Resized()}, Text(U"x")}), kLong,
       "◄" + kLong.substr(54) + " ", 1},
      {"a word deleted in the middle makes room",
       Keys({Key({kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlT}), Text(U"or ")}),
       "Shopping list or ideas for the garden, collected over the summer of 2025, sorted by "
       "priority",
       "Shopping list or ideas for the garden, c►"},
      {"home from the end", Key({kKeyEnd, kKeyHome}), kLong, kStart},
      {"ctrl-left from the end, then the rest deleted",
       Key({kKeyEnd, kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlEnd}),
       "Shopping list and ideas for the garden, collected over the summer of 2025, sorted",
       "◄" + kLong.substr(43, 39) + " "},
      {"ctrl-r after deleting everything", Key({kKeyCtrlY, kKeyCtrlR}), kLong, kStart},
      {"ctrl-home from the middle", Key({kKeyEnd, kKeyCtrlLeft, kKeyCtrlHome}), "priority",
       "priority" + std::string(33, ' ')},
  };
  // Worked case: End, Backspace and "." leave 93 characters. The field shows ◄, then characters 55
  // to 92 (38 cells), then ".", then a blank under the cursor, 41 cells in all.
  for (const auto& c : cases) {
    std::vector<KeyEvent> keys = c.Keys;
    keys.emplace_back(kKeyEnter, false);
    EditorFixture fixture(keys, false);
    // Every case starts from the long text; in the resize case the limit stays 93, so "x" is still
    // refused.
    const EditResult result = fixture.Edit(kLong);
    EXPECT_EQ(result.Text, c.Want) << c.Name;
    EXPECT_EQ(fixture.FieldText(), c.WantField) << c.Name;
    EXPECT_EQ(fixture.screen.Bells(), c.Bells) << c.Name;
  }
}

// Changed compares the final text with the start, not the keys pressed. Moves and two Ins presses
// give false, and so does deleting everything and restoring with Ctrl-R. Escape gives false even
// after typing.
TEST(LineEditorTest, SaysWhetherTheTextChanged) {
  const struct {
    const char* Start;
    std::vector<KeyCode> Keys;
    bool Changed;
  } cases[] = {
      {"abc ", {kKeyRight, kKeyEnd, kKeyIns, kKeyIns, kKeyEnter}, false},
      {"abc ", {kKeyCtrlY, kKeyCtrlR, kKeyEnter}, false},
      {"abc ", {kKeyEnd, kKeyBackspace, kKeyEnter}, true},
      {"abc", {Ch('x'), kKeyUp}, true},
      {"abc", {Ch('x'), kKeyEsc}, false},
  };
  for (const auto& c : cases) {
    EditorFixture fixture(c.Keys);
    // Binding Up lets the fourth case end on a command other than Enter while keeping the typed
    // "x".
    ASSERT_TRUE(fixture.editor.AddCommand(kEditUp, kKeyUp));
    EXPECT_EQ(fixture.Edit(c.Start).Changed, c.Changed) << c.Start << " " << c.Keys.size();
  }
}

// An added command ends the editor with the edited text kept, and reports its own number in place
// of Accept.
TEST(LineEditorTest, AddedCommandsEndTheEditorLikeAccept) {
  EditorFixture fixture({Ch('x'), kKeyUp});
  ASSERT_TRUE(fixture.editor.AddCommand(kEditUp, kKeyUp));
  EditResult result = fixture.Edit("abc ");
  EXPECT_EQ(result.Text, "xabc");
  EXPECT_FALSE(result.Escaped);
  EXPECT_EQ(result.Command, kEditUp);
}

// Unbound, Ctrl-P inserts the next key literally; once bound, it ends the editor as a command.
TEST(LineEditorTest, ReBindingCtrlPMakesItACommand) {
  EditorFixture fixture({Ch('x'), kKeyCtrlP});
  ASSERT_TRUE(fixture.editor.AddCommand(kEditPaste, kKeyCtrlP));
  EditResult result = fixture.Edit("abc");
  EXPECT_EQ(result.Text, "xabc");  // nothing was inserted literally
  EXPECT_EQ(result.Command, kEditPaste);
}

TEST(LineEditorTest, AFullKeyTableRefusesAdditionsButStillReBinds) {
  EditorFixture fixture({kKeyF2});
  LineEditor& editor = fixture.editor;
  // The program's nine additions fit.
  const KeyCode programKeys[] = {kKeyUp,    kKeyDown, kKeyCtrlPgUp, kKeyCtrlPgDn, kKeyCtrlC,
                                 kKeyCtrlP, kKeyPgUp, kKeyPgDn,     kKeyF10};
  // Binds the nine keys as commands 20 to 28; each must fit.
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(editor.AddCommand(20 + i, programKeys[i])) << i;

  // Fill the rest with Alt-letter keys (no character, so all distinct).
  int added = 0;
  // Adds codes until AddCommand refuses. Each code has a zero low byte and a different high byte,
  // so no two collide and none repeats an earlier key.
  while (editor.AddCommand(40 + added, static_cast<KeyCode>(0x1000 + 0x100 * added))) {
    ASSERT_LT(added, 100) << "the table never fills";
    ++added;
  }
  EXPECT_GT(added, 0);
  // F2 is a new key, so the full table refuses it; F10 is already bound, so binding it to 30 only
  // replaces its command.
  EXPECT_FALSE(editor.AddCommand(99, kKeyF2));
  EXPECT_TRUE(editor.AddCommand(30, kKeyF10));  // re-binding needs no room

  // The refused F2 stays unbound: it is ignored, so the script runs out.
  EXPECT_THROW(fixture.Edit("abc"), ScriptExhausted);
}

TEST(LineEditorTest, InsSwitchesTheSharedInsertModeAndTheCursorShape) {
  EditorFixture fixture({kKeyIns, Ch('x'), kKeyEnter, Ch('y'), kKeyIns, kKeyEnter});
  std::vector<CursorShape> shapes;
  std::size_t keysRead = 0;
  // The reader records the cursor shape just before each key is read, so each recorded shape is
  // the mode in force for that key.
  fixture.editor.SetKeyReader([&] {
    shapes.push_back(fixture.screen.CursorShapeNow());
    ++keysRead;
    return fixture.keyboard.ReadKey();
  });

  EXPECT_EQ(fixture.Edit("abc").Text, "xbc");  // Ins made it overwrite
  // The editor wrote the mode that Ins set back into the shared flag.
  EXPECT_FALSE(fixture.insertMode);
  EXPECT_EQ(fixture.screen.CursorShapeNow(), CursorShape::kNormal);

  EXPECT_EQ(fixture.Edit("abc").Text, "ybc");  // still overwrite in the next editing
  EXPECT_TRUE(fixture.insertMode);
  EXPECT_EQ(fixture.screen.CursorShapeNow(), CursorShape::kInsert);
  // In read order: Insert before Ins, Normal before "x" and Enter, Normal before "y" and the
  // second Ins, then Insert before the last Enter.
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::kInsert, CursorShape::kNormal,
                                              CursorShape::kNormal, CursorShape::kNormal,
                                              CursorShape::kNormal, CursorShape::kInsert}));
  EXPECT_EQ(keysRead, 6u);
}

TEST(LineEditorTest, ReadsTheSecondKeyOfCtrlQThroughTheReader) {
  EditorFixture fixture({});  // the keyboard has no keys to give
  std::vector<KeyCode> keys = {kKeyEnd, kKeyCtrlQ, kKeyCtrlS, kKeyEnter};
  std::size_t next = 0;
  // The reader stands in for the keyboard, whose script is empty, so every key, including the one
  // after Ctrl-Q, has to come through it.
  fixture.editor.SetKeyReader([&] { return KeyEvent(keys.at(next++), false); });
  fixture.Edit("abc");
  EXPECT_EQ(next, keys.size());
  // Ctrl-Q Ctrl-S moved the cursor from the end to the start, so the pair's second key was read
  // through the reader.
  EXPECT_EQ(fixture.CursorPos(), 1);
}

TEST(LineEditorTest, DrawsTheFieldAfterEveryKey) {
  EditorFixture fixture({Ch('x'), kKeyEnd});
  std::vector<std::string> fields;
  fixture.editor.SetKeyReader([&] {
    // Records the first six field cells before each read: the first draw, then the field after
    // "x", then after End.
    fields.push_back(fixture.FieldText().substr(0, 6));
    return fixture.keyboard.ReadKey();
  });
  // The script has no Enter, so the third read throws ScriptExhausted and the edit ends there.
  EXPECT_THROW(fixture.Edit("abc"), ScriptExhausted);
  EXPECT_EQ(fields, (std::vector<std::string>{"abc   ", "xabc  ", "xabc  "}));
}

TEST(LineEditorTest, FieldIsTextThenBlanksOver41Cells) {
  EditorFixture fixture({kKeyEnd, kKeyEnter});
  // Dots fill the row so the check can tell which cells the editor drew.
  fixture.screen.FillAt(kRow, 1, 80, '.', 0x07);
  // A control character shows as the PC's picture for it.
  fixture.Edit(
      "ab\x02"
      "c");
  // 39 dots are left alone, then come the 41 field cells: four for the text, with 0x02 shown as ☻,
  // and 37 blanks.
  EXPECT_EQ(fixture.screen.RowText(kRow),
            std::string(39, '.') + "ab\u263Bc" + std::string(37, ' '));
  for (int col = kCol; col <= 80; ++col) {
    EXPECT_EQ(fixture.screen.At(kRow, col).Attr, kTextAttr) << "column " << col;
  }
  // Column 39 keeps the dots' attribute: the field's colour begins at column 40.
  EXPECT_EQ(fixture.screen.At(kRow, kCol - 1).Attr, 0x07);
  EXPECT_EQ(fixture.screen.CursorRow(), kRow);
  // End leaves the cursor after the four characters, on field cell 5.
  EXPECT_EQ(fixture.CursorPos(), 5);
}

TEST(LineEditorTest, FieldFollowsThePrompt) {
  EditorFixture fixture({kKeyEnter});
  // The six-character prompt takes columns 1 to 6, so the 11 cells of the 10-character field are
  // columns 7 to 17.
  const EditField field{
      .Row = 2, .Column = 1, .MaxLength = 10, .Prompt = "Name: ", .Attr = kTextAttr};
  fixture.editor.Edit(fixture.screen, field, "abc");
  EXPECT_EQ(fixture.screen.RowText(2).substr(0, 18), "Name: abc         ");
  // The prompt is drawn in the field's attribute as well.
  EXPECT_EQ(fixture.screen.At(2, 1).Attr, kTextAttr);
  EXPECT_EQ(fixture.screen.At(2, 7).Attr, kTextAttr);
  EXPECT_EQ(fixture.screen.At(2, 17).Attr, kTextAttr);  // the 11th cell of a 10-char field
  EXPECT_EQ(fixture.screen.At(2, 18).Attr, 0x07);
  // The cursor starts on the field's first cell, just past the prompt.
  EXPECT_EQ(fixture.screen.CursorColumn(), 7);
}

// Refusing never changes the text; every refused typed character rings the
// bell once, a paste at most once.
TEST(LineEditorTest, RefusedCharactersRingTheBell) {
  const struct {
    std::string Name;
    std::string Start;
    std::vector<KeyEvent> Keys;  // Enter follows
    bool Insert;
    std::string Want;
    unsigned Bells;
  } cases[] = {
      {.Name = "typing with room",
       .Start = "ab",
       .Keys = Typed({Ch('x'), Ch('y')}),
       .Insert = true,
       .Want = "xyab",
       .Bells = 0},
      {.Name = "insert at 40 chars",
       .Start = k40,
       .Keys = Typed({Ch('x'), kKeyEnd, Ch('y')}),
       .Insert = true,
       .Want = k40,
       .Bells = 2},
      {.Name = "overwrite after 40",
       .Start = k40,
       .Keys = Typed({kKeyEnd, Ch('x')}),
       .Insert = false,
       .Want = k40,
       .Bells = 1},
      {.Name = "a character the filter refuses",
       .Start = "ab",
       .Keys = Typed({Ch('~'), Ch('x')}),
       .Insert = true,
       .Want = "xab",
       .Bells = 1},
      {.Name = "bytes that are no character",
       .Start = "ab",
       .Keys = {KeyEvent::InvalidText()},
       .Insert = true,
       .Want = "ab",
       .Bells = 1},
      {.Name = "a paste that fits",
       .Start = "ab",
       .Keys = {Paste("one two ")},
       .Insert = true,
       .Want = "one two ab",
       .Bells = 0},
      {.Name = "a paste that overwrites",
       .Start = "abcdef",
       .Keys = {Paste("XY")},
       .Insert = false,
       .Want = "XYcdef",
       .Bells = 0},
      {.Name = "a paste too long for the field",
       .Start = k39,
       .Keys = {Paste("xyz"), Paste("more")},
       .Insert = true,
       .Want = "x" + k39,
       .Bells = 2},
      {.Name = "a paste in part refused by the filter",
       .Start = "",
       .Keys = {Paste("a~b~c")},
       .Insert = true,
       .Want = "abc",
       .Bells = 1},
      {.Name = "a paste the terminal could not give whole",
       .Start = "",
       .Keys = {Paste("ab", true)},
       .Insert = true,
       .Want = "ab",
       .Bells = 1},
      {.Name = "typed text the filter refuses",
       .Start = "ab",
       .Keys = {KeyEvent::Typed(U'€'), KeyEvent::Typed(U'é')},
       .Insert = true,
       .Want = "éab",
       .Bells = 1},
      {.Name = "a paste of text the filter refuses in part",
       .Start = "",
       .Keys = {Paste("5 € – “x”")},
       .Insert = true,
       .Want = "5  – “x”",
       .Bells = 1},
      {.Name = "a paste after Ctrl-Q still goes in",
       .Start = "",
       .Keys = {KeyEvent(kKeyCtrlQ, false), Paste("ab")},
       .Insert = true,
       .Want = "ab",
       .Bells = 0},
  };
  // Example "a paste too long for the field": k39 leaves one column, so the "x" of "xyz" goes in
  // and the rest rings once; then all of "more" is refused with a second bell.
  for (const auto& c : cases) {
    std::vector<KeyEvent> keys = c.Keys;
    keys.emplace_back(kKeyEnter, false);
    EditorFixture fixture(keys, false);
    fixture.insertMode = c.Insert;
    // The filter refuses "~" and "€"; for instance "5 € – “x”" loses only the euro sign and rings
    // once.
    fixture.editor.SetCharFilter([](char32_t ch) { return ch != '~' && ch != U'€'; });
    EditResult result = fixture.Edit(c.Start);
    EXPECT_EQ(result.Text, c.Want) << c.Name;
    EXPECT_EQ(result.Command, kAccept) << c.Name << ": a paste never ends the editor";
    EXPECT_EQ(fixture.screen.Bells(), c.Bells) << c.Name;
    // No refusal ends the edit early, so Enter is still the last key read.
    EXPECT_EQ(fixture.source.Remaining(), 0u) << c.Name;
  }
}

TEST(LineEditorTest, CtrlLAsksForARedrawAndKeepsEditing) {
  EditorFixture fixture({Ch('x'), kKeyCtrlL, Ch('y'), kKeyCtrlQ, kKeyCtrlL, kKeyEnter});
  std::vector<unsigned> redraws;
  fixture.editor.SetKeyReader([&] {
    redraws.push_back(fixture.screen.RedrawRequests());
    return fixture.keyboard.ReadKey();
  });
  EXPECT_EQ(fixture.Edit("abc").Text, "abc");  // Ctrl-Q Ctrl-L still restores
  // Counts taken before each read: the first Ctrl-L raised the count to 1 for every later read,
  // and the Ctrl-Q Ctrl-L pair restored the text without raising it again.
  EXPECT_EQ(redraws, (std::vector<unsigned>{0, 0, 1, 1, 1, 1}));
}

TEST(LineEditorTest, AResizeMovesTheFieldWhereTheOwnerSaysWithTheEditKept) {
  EditorFixture fixture({KeyEvent(Ch('x'), false), KeyEvent::Resized(), KeyEvent(Ch('y'), false),
                         KeyEvent(kKeyEnter, false)},
                        false);
  int hooks = 0;
  // The hook runs on the resize event and returns the field's new place, three rows down and five
  // columns to the right.
  fixture.editor.SetResizeHook([&] {
    ++hooks;
    return FieldPlace{.Row = kRow + 3, .Column = kCol + 5};
  });
  EditResult result = fixture.Edit("abc");
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(result.Text, "xyabc");
  // Columns 45 to 50 (index 44): the text is drawn at the new place, with the "x" typed before the
  // resize kept.
  EXPECT_EQ(fixture.screen.RowText(kRow + 3).substr(kCol + 4, 6), "xyabc ");
  EXPECT_EQ(fixture.screen.CursorRow(), kRow + 3);
  // After "x" and "y" the cursor sits two cells into the moved field, which starts at column 45.
  EXPECT_EQ(fixture.screen.CursorColumn(), kCol + 5 + 2);
}

}  // namespace
}  // namespace notix
