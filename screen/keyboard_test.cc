#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screen/windows.h"
#include "tests/headless_backend.h"
#include "tests/key_print.h"

namespace bindery {
namespace {


// A headless console with the screen kit on it.
struct Kit {
  Kit() {
    auto b = std::make_unique<HeadlessBackend>(25, true);
    backend = b.get();
    console = std::make_unique<Console>(std::move(b));
    s = std::make_unique<Screen>(*console);
  }
  // What columns from..from+count-1 of the row show, in UTF-8.
  std::string Chars(int row, int from, int count) {
    std::string out;
    for (int c = from; c < from + count; ++c) AppendCellText(out, console->At(c, row));
    return out;
  }
  HeadlessBackend* backend;
  std::unique_ptr<Console> console;
  std::unique_ptr<Screen> s;
};

struct KeyboardTest : ::testing::Test, Kit {};

TEST_F(KeyboardTest, GetKeyReturnsTheKeysInTurn) {
  backend->Push({Char('H'), key::kUp, Ctrl('c')});
  EXPECT_EQ(GetKey(*s), Char('H'));
  EXPECT_EQ(GetKey(*s), key::kUp);
  EXPECT_TRUE(KeyWaiting(*s));
  EXPECT_EQ(GetKey(*s), Ctrl('c'));
  EXPECT_FALSE(KeyWaiting(*s));
}

TEST(UpperCaseTextTest, AsciiLettersChangeAndUtf8StaysWhole) {
  EXPECT_EQ(UpperCaseText("abc xyz-AZ{}"), "ABC XYZ-AZ{}");
  EXPECT_EQ(UpperCaseText("caf\u00e9 \u65e5\u672c"), "CAF\u00e9 \u65e5\u672c");
  EXPECT_EQ(UpperCaseText(std::string(300, 'q')), std::string(255, 'Q'));
}

TEST_F(KeyboardTest, StartupNotesMonochrome) {
  KeyboardStartup(*s);
  EXPECT_FALSE(s->mono_text);
  backend->SetColour(false);
  KeyboardStartup(*s);
  EXPECT_TRUE(s->mono_text);
}

constexpr Key kLeft = key::kLeft, kRight = key::kRight, kHome = key::kHome,
              kEnd = key::kEnd, kDel = key::kDel, kF1 = FunctionKey(1),
              kEnter = key::kEnter, kEsc = key::kEsc, kBs = key::kBackspace;

struct EditCase {
  const char* name;
  std::string initial;
  int width;
  bool insert;
  std::vector<Key> keys;
  std::string text;
  Key exit_key;
  int cursor_col;  // the field starts in column 10
};

std::vector<Key> Typed(const char* text, std::vector<Key> then) {
  std::vector<Key> keys;
  while (*text) keys.push_back(Char(char32_t(*text++)));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

TEST_F(KeyboardTest, EditLineCases) {
  const EditCase cases[] = {
      {"typing replaces offered text", "hello", 10, true, Typed("ab", {kEnter}), "ab", kEnter, 12},
      {"editing key keeps offered text", "hello", 10, true, {kLeft, Char('X'), kEnter}, "hellXo", kEnter, 15},
      {"insert at full width ignored", "", 3, true, Typed("abcd", {kEnter}), "abc", kEnter, 12},
      {"overwrite stays on last cell", "", 3, false, Typed("abcd", {kEnter}), "abd", kEnter, 12},
      {"overwrite in the middle", "abcd", 10, false, {kHome, kRight, Char('Z'), kEnter}, "aZcd", kEnter, 12},
      // Keys that are no text, and a control character.
      {"untypeable keys ignored", "ab", 10, true,
       {Ctrl('a'), Alt('x'), key::kTab, Char(U'\u0085'), Char('c'), kEnter}, "abc", kEnter, 13},
      // Any character goes in: the euro sign, the smiley, é, ł, a box corner.
      {"every character is typed", "", 10, true,
       {Char('~'), Char(U'\u20ac'), Char(U'\u263a'), Char(U'\u00e9'), Char(U'\u0142'), Char(U'\u255a'), kEnter},
       "~\u20ac\u263a\u00e9\u0142\u255a", kEnter, 16},
      // A wide character takes two cells, and the cursor moves past both.
      {"wide characters take two cells", "", 10, true, {Char(U'\u65e5'), Char(U'\u672c'), Char('x'), kEnter},
       "\u65e5\u672cx", kEnter, 15},
      {"Backspace takes a wide character whole", "", 10, true, {Char(U'\u65e5'), Char(U'\u672c'), kBs, kEnter},
       "\u65e5", kEnter, 12},
      // A combining accent joins the letter before it: one character, one cell.
      {"a mark joins its letter", "", 10, true, {Char('e'), Char(U'\u0301'), Char('x'), kLeft, kLeft, Char('y'), kEnter},
       "ye\u0301x", kEnter, 11},
      // Editing keys with a modifier are no edits.
      {"modified editing keys ignored", "abc", 10, true,
       {Ctrl(kLeft), Shift(kHome), Ctrl(kBs), Shift(kDel), Char('d'), kEnter}, "abcd", kEnter, 14},
      {"Esc restores", "abc", 10, true, {kBs, kBs, Char('x'), kEsc}, "abc", kEsc, 20},
      {"Esc after replacing", "abc", 10, true, Typed("zzzz", {kEsc}), "abc", kEsc, 20},
      {"Up exits with text as edited", "abc", 10, true, {Char('z'), key::kUp}, "z", key::kUp, 11},
      {"letters are text, Down exits", "", 10, true, {Char('H'), Char('P'), key::kDown}, "HP", key::kDown, 12},
      {"Right stops past the text", "ab", 10, true, {kHome, kRight, kRight, kRight, kRight, Char('x'), kEnter},
       "abx", kEnter, 13},
      {"Right stops at the last cell", "abc", 3, true, {kHome, kRight, kRight, kRight, kEnter}, "abc", kEnter, 12},
      {"Backspace in the first cell", "ab", 10, true, {kHome, kBs, kEnter}, "ab", kEnter, 10},
      {"Backspace in the middle", "abcd", 10, true, {kLeft, kBs, kEnter}, "abd", kEnter, 12},
      {"Del here and past the end", "ab", 10, true, {kHome, kDel, kEnd, kDel, kEnter}, "b", kEnter, 11},
      {"full field: typing past the end does nothing", "abc", 3, true, {kF1, Char('x'), kEnter}, "abc", kEnter, 13},
      {"full field: overwrite after moving back", "abc", 3, false, {kF1, Char('x'), kLeft, Char('y'), kEnter},
       "aby", kEnter, 12},
      {"full field: End goes to the last cell", "abc", 3, false, {kHome, kEnd, Char('z'), kEnter}, "abz", kEnter,
       12},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Kit fresh;  // a blank screen for every case
    fresh.s->insert_mode = c.insert;
    fresh.console->SetTextAttr(0x1F);
    for (Key k : c.keys) fresh.backend->Push(k);
    Key exit_key;
    const std::string text = EditLine(*fresh.s, 10, 5, c.width, c.initial, exit_key);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(exit_key, c.exit_key);
    EXPECT_EQ(fresh.console->CursorColumn(), c.cursor_col);
    EXPECT_EQ(fresh.console->CursorRow(), 5);
    EXPECT_EQ(fresh.backend->Pending(), 0u);
    // What the field shows is the text, padded where the editor cleared it.
    EXPECT_EQ(fresh.Chars(5, 10, TextColumns(c.text)), c.text);
    EXPECT_EQ(fresh.console->At(10, 5).attr, 0x1F);
    EXPECT_EQ(fresh.console->At(9, 5).ch, ' ');
    EXPECT_EQ(fresh.console->At(10 + c.width, 5).ch, ' ');
  }
}

// A field narrower than the text it may hold scrolls sideways: the cursor
// never leaves the field, and the text holds no more than it may.
TEST_F(KeyboardTest, NarrowFieldScrollsToTakeALongerText) {
  const std::string path = "/home/ana/Documents/books/notes-on-chapter-3.txt";  // 48 characters
  struct Step {
    std::vector<Key> keys;
    std::string shown;  // the field's 10 cells
    int cursor_col;     // the field starts in column 10
  } steps[] = {
      {Typed(path.c_str(), {}), "ter-3.txt ", 19},  // the last nine, and the cursor after them
      {{kHome}, "/home/ana/", 10},
      {{kRight, kRight, kRight}, "/home/ana/", 13},
      {{kEnd}, "ter-3.txt ", 19},
      {{kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}, "pter-3.txt", 10},
  };
  Key exit_key;
  // Each step is checked on its own run of the keys so far, ended by Enter.
  std::vector<Key> so_far;
  for (const Step& st : steps) {
    so_far.insert(so_far.end(), st.keys.begin(), st.keys.end());
    Kit fresh;
    fresh.s->insert_mode = true;
    for (Key k : so_far) fresh.backend->Push(k);
    fresh.backend->Push(key::kUp);  // leaves the field where it is, unlike Enter's redraw
    const std::string text = EditLine(*fresh.s, 10, 5, 10, "", exit_key, 255);
    EXPECT_EQ(text, path);
    EXPECT_EQ(fresh.Chars(5, 10, 10), st.shown) << so_far.size() << " keys";
    EXPECT_EQ(fresh.console->CursorColumn(), st.cursor_col) << so_far.size() << " keys";
    EXPECT_EQ(fresh.console->At(20, 5).ch, ' ');  // nothing beyond the field
  }
  // No more than the limit is taken.
  Kit fresh;
  for (Key k : Typed(std::string(40, 'x').c_str(), {kEnter})) fresh.backend->Push(k);
  EXPECT_EQ(EditLine(*fresh.s, 10, 5, 10, "", exit_key, 30), std::string(30, 'x'));
}

TEST_F(KeyboardTest, EditLineShowsTheCursorAndClearsDeletedCells) {
  backend->Push({kHome, kDel, kDel, kEnter});
  Key exit_key;
  EXPECT_EQ(EditLine(*s, 10, 5, 10, "abcd", exit_key), "cd");
  EXPECT_EQ(Chars(5, 10, 5), "cd   ");
  EXPECT_EQ(GetCursor(*s).start, 6);
  EXPECT_EQ(GetCursor(*s).end, 7);
}

TEST_F(KeyboardTest, InsertModeCarriesOverToTheNextField) {
  Key exit_key;
  backend->Push({key::kIns, kEnter});
  EditLine(*s, 10, 5, 10, "", exit_key);
  EXPECT_FALSE(s->insert_mode);
  backend->Push({kHome, Char('x'), kEnter});
  EXPECT_EQ(EditLine(*s, 10, 6, 10, "abc", exit_key), "xbc");
  backend->Push({key::kIns, kHome, Char('y'), kEnter});
  EXPECT_EQ(EditLine(*s, 10, 7, 10, "abc", exit_key), "yabc");
  EXPECT_TRUE(s->insert_mode);
}

TEST_F(KeyboardTest, PromptLineColoursAndResult) {
  console->SetTextAttr(0x4E);
  backend->PushText("abc");
  backend->Push({kBs, kEnter});
  std::string text = "old";
  Key exit_key;
  PromptLine(*s, 2, 25, 8, "Find: ", text, exit_key);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(exit_key, kEnter);
  EXPECT_EQ(Chars(25, 2, 14), "Find: ab      ");
  // The field ends in the caller's colours, and so does the console.
  EXPECT_EQ(console->At(2, 25).attr, 0x4E);
  EXPECT_EQ(console->At(8, 25).attr, 0x4E);
  EXPECT_EQ(console->At(15, 25).attr, 0x4E);
  EXPECT_EQ(console->TextAttr(), 0x4E);
}

TEST_F(KeyboardTest, PromptLineFieldColourWhileEditing) {
  // The script runs out mid-edit, leaving the screen as the user saw it.
  backend->PushText("ab");
  std::string text;
  Key exit_key;
  s->mono_text = false;
  EXPECT_THROW(PromptLine(*s, 1, 25, 5, "X? ", text, exit_key), ScriptExhausted);
  EXPECT_EQ(console->At(1, 25).attr, 0x0F);   // prompt: bright white on the caller's background
  EXPECT_EQ(console->At(4, 25).attr, 0x1F);   // field: bright white on blue
  EXPECT_EQ(console->At(8, 25).attr, 0x1F);
  EXPECT_EQ(console->At(9, 25).attr, 0x07);
  EXPECT_EQ(Chars(25, 4, 2), "ab");

  Kit mono;
  mono.s->mono_text = true;
  mono.console->SetTextAttr(0x87);
  EXPECT_THROW(PromptLine(*mono.s, 1, 25, 5, "X? ", text, exit_key), ScriptExhausted);
  EXPECT_EQ(mono.console->At(1, 25).attr, 0x0F);  // the bright-background bit is dropped
  EXPECT_EQ(mono.console->At(4, 25).attr, 0x70);
}

}  // namespace
}  // namespace bindery
