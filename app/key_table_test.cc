// The key table: which key stands for which command, and that what the
// reader is told of the keys (the sample book's list, the hints on the title
// and status rows) is what the table does.
#include "app/key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "tests/test_reader.h"
#include "tests/test_support.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using C = Command;

std::string Name(Key k) { return KeyLabel(k); }

// What the table does beyond its lines (which the sample book's key list
// checks below): letters in either case, 8-bit meta, and keys that are not
// in it.
TEST(KeyTable, KeysAndTheirCommands) {
  struct Row {
    Key key;
    std::optional<Command> command;
  };
  const std::vector<Row> rows = {
      // Letters count in either case, with Ctrl and Alt too.
      {Char('m'), C::kSectionMenu},
      {Char('M'), C::kSectionMenu},
      {Char('q'), C::kQuit},
      {Char('Q'), C::kQuit},
      {Ctrl('s'), C::kGoToBookmark},
      {Ctrl('S'), C::kGoToBookmark},
      {Alt('c'), C::kNextColourScheme},
      {Alt('C'), C::kNextColourScheme},
      // Alt-C from a terminal that sends Alt as 8-bit meta under UTF-8: the
      // character stays a character, and finds the command of Alt-C.
      {Char(U'\u00e3'), C::kNextColourScheme},
      {Char(U'\u00c3'), C::kNextColourScheme},
      {Char(U'\u00ed'), std::nullopt},  // meta-m: Alt-M has no command
      {Char(U'\u00e9'), std::nullopt},
      // Keys that once shared a code with a documented key, and others
      // nobody chose: none of them acts.
      {key::kDel, std::nullopt},
      {key::kIns, std::nullopt},
      {Shift(FunctionKey(1)), std::nullopt},
      {Shift(FunctionKey(3)), std::nullopt},
      {Shift(FunctionKey(5)), std::nullopt},
      {Ctrl(FunctionKey(7)), std::nullopt},
      {Ctrl(FunctionKey(10)), std::nullopt},
      {Alt(FunctionKey(1)), std::nullopt},
      {Alt(FunctionKey(8)), std::nullopt},
      {Alt(FunctionKey(10)), std::nullopt},
      {FunctionKey(2), std::nullopt},
      {Shift(key::kUp), std::nullopt},
      {Ctrl(key::kUp), std::nullopt},
      {Alt(key::kPgDn), std::nullopt},
      {Ctrl(Shift(key::kPgDn)), std::nullopt},
      {Alt(key::kEnter), std::nullopt},
      {Ctrl('m'), std::nullopt},
      {Ctrl('c'), std::nullopt},
      {Ctrl('q'), std::nullopt},
      {Alt('q'), std::nullopt},
      {Alt('x'), std::nullopt},
      {Alt('1'), std::nullopt},
      {Alt(']'), std::nullopt},
      {Char('0'), std::nullopt},
      {Char(U'\u20ac'), std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<Command> got = CommandFor(row.key);
    EXPECT_EQ(got.has_value(), row.command.has_value()) << Name(row.key);
    if (got && row.command) {
      EXPECT_EQ(int(*got), int(*row.command)) << Name(row.key);
    }
  }
}

// The table under "# All the keys" in the sample book: for each row the keys
// as written ("1 to 9" stands for the nine digits) and what the row says
// they do.
struct ManualRow {
  std::vector<std::vector<Key>> keys;  // the keys of each entry, in order
  std::string does;
};

std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::vector<std::string> Split(std::string_view s, std::string_view by) {
  std::vector<std::string> out;
  for (size_t at = 0;;) {
    const size_t next = s.find(by, at);
    out.push_back(Trim(s.substr(at, next - at)));
    if (next == std::string_view::npos) return out;
    at = next + by.size();
  }
}

std::vector<ManualRow> ManualKeyList() {
  const std::string manual = testing::ReadFileBytes(std::string(BINDERY_SOURCE_DIR) + "/manual/manual.md");
  const size_t chapter = manual.find("\n# All the keys\n");
  EXPECT_NE(chapter, std::string::npos) << "the manual has no chapter \"All the keys\"";
  std::vector<ManualRow> rows;
  if (chapter == std::string::npos) return rows;
  std::vector<std::string> lines = Split(std::string_view(manual).substr(chapter + 1), "\n");
  bool in_table = false;
  for (const std::string& line : lines) {
    if (line.starts_with("|")) {
      in_table = true;
      const std::vector<std::string> cells = Split(line, "|");
      if (cells.size() < 3 || cells[1] == "Key" || cells[1].starts_with("---")) continue;
      ManualRow row;
      row.does = cells[2];
      for (const std::string& entry : Split(cells[1], ", ")) {
        std::vector<Key> keys;
        if (const size_t to = entry.find(" to "); to != std::string::npos && entry.size() == to + 5) {
          for (char c = entry[0]; c <= entry[to + 4]; ++c) keys.push_back(Char(char32_t(c)));
        } else if (const std::optional<Key> k = ParseKeyLabel(entry)) {
          keys.push_back(*k);
        } else {
          ADD_FAILURE() << "the manual lists a key that has no name: \"" << entry << "\"";
        }
        row.keys.push_back(keys);
      }
      rows.push_back(row);
    } else if (in_table) {
      break;
    }
  }
  return rows;
}

TEST(KeyTable, TheSampleBooksKeyListIsTheTable) {
  // What each row of the list says, as the commands of its entries in turn.
  const std::map<std::string, std::vector<Command>> meaning = {
      {"one line", {C::kLineUp, C::kLineDown}},
      {"one screen", {C::kPageUp, C::kPageDown}},
      {"start, end of the book", {C::kStartOfBook, C::kEndOfBook}},
      {"next section, this or previous section", {C::kNextSection, C::kPreviousSection}},
      {"shift one column", {C::kColumnLeft, C::kColumnRight}},
      {"shift eight columns", {C::kShiftRight8, C::kShiftLeft8}},
      {"automatic scrolling, its speed", {C::kToggleAutoScroll, C::kAutoScrollSpeed}},
      {"section menu", {C::kSectionMenu, C::kSectionMenu, C::kMenuOrQuit}},
      {"set the bookmark, go to it", {C::kSetBookmark, C::kGoToBookmark}},
      {"go back", {C::kGoBack}},
      {"find a text", {C::kFind}},
      {"find it again", {C::kRepeatFind, C::kRepeatFind}},
      {"next, previous link on the screen", {C::kNextLink, C::kPreviousLink}},
      {"follow the chosen link, or find again", {C::kFollowLink}},
      {"mark a block, or remove the mark", {C::kMark}},
      {"send text to a file", {C::kSendToFile}},
      {"print", {C::kPrint}},
      {"run a program named on the screen", {C::kProgramMenu}},
      {"information box", {C::kInfoBox}},
      {"help", {C::kHelp, C::kHelp}},
      {"next colour scheme", {C::kNextColourScheme}},
      {"leave the book", {C::kQuit}},
      {"stop for the shell; fg comes back", {C::kStopForShell}},
  };
  std::vector<Key> listed;  // letters in capitals
  const std::vector<ManualRow> rows = ManualKeyList();
  EXPECT_GE(rows.size(), meaning.size());
  for (const ManualRow& row : rows) {
    const auto m = meaning.find(row.does);
    if (m == meaning.end()) {
      ADD_FAILURE() << "a row of the key list this test does not know: \"" << row.does << "\"";
      continue;
    }
    ASSERT_EQ(row.keys.size(), m->second.size()) << row.does;
    for (size_t i = 0; i < row.keys.size(); ++i) {
      for (const Key k : row.keys[i]) {
        listed.push_back(FoldLetterCase(k));
        const std::optional<Command> got = CommandFor(k);
        EXPECT_TRUE(got.has_value() && *got == m->second[i])
            << Name(k) << " is listed for \"" << row.does << "\" but does not do it";
      }
    }
  }
  // Nothing acts that the list does not name.
  for (const KeyBinding& b : KeyBindings())
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), FoldLetterCase(b.key)) != listed.end())
        << Name(b.key) << " acts but the key list does not name it";
}

// HELP.DOC, which the help key shows, begins each line with keys and a
// colon: every key it names acts.
TEST(KeyTable, TheHelpFileNamesKeysThatAct) {
  const std::string help = testing::ReadFileBytes(std::string(BINDERY_SOURCE_DIR) + "/HELP.DOC");
  int named = 0;
  for (std::string line : Split(help, "\n")) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    for (const std::string& entry : Split(line.substr(0, colon), ", ")) {
      if (entry == "1 to 9") continue;  // the digits, which the key list checks
      const std::optional<Key> k = ParseKeyLabel(entry);
      EXPECT_TRUE(k && CommandFor(*k)) << "HELP.DOC names \"" << entry << "\", which does nothing";
      ++named;
    }
  }
  EXPECT_GT(named, 20);
}

// The hints on the title and status rows, taken apart: "<F>ind" is the key F
// with the word "Find", the others are the keys they show.
std::vector<std::pair<Key, std::string>> Hints(std::string_view text) {
  // The hints that are no letter in brackets: the arrows, page and end keys.
  const std::map<std::string, std::vector<std::pair<Key, std::string>>> shown = {
      {"\x18/\x19", {{key::kUp, "up"}, {key::kDown, "down"}}},
      {"PgUp/Dn", {{key::kPgUp, "page up"}, {key::kPgDn, "page down"}}},
      {"Hm", {{key::kHome, "start"}}},
      {"End", {{key::kEnd, "end"}}},
      {"F1", {{FunctionKey(1), "Help"}}},
  };
  std::vector<std::pair<Key, std::string>> out;
  for (const std::string& piece : Split(text, ",")) {
    if (piece.empty()) continue;
    if (piece.size() >= 4 && piece[0] == '<' && piece[2] == '>') {
      out.push_back({Char(char32_t(piece[1])), std::string(1, piece[1]) + piece.substr(3)});
    } else if (const auto s = shown.find(piece); s != shown.end()) {
      out.insert(out.end(), s->second.begin(), s->second.end());
    } else {
      ADD_FAILURE() << "a hint this test does not know: \"" << piece << "\"";
    }
  }
  return out;
}

TEST(KeyTable, TheHintsOnTheBarsDoWhatTheySay) {
  const std::map<std::string, Command> meaning = {
      {"up", C::kLineUp},       {"down", C::kLineDown},       {"page up", C::kPageUp},
      {"page down", C::kPageDown}, {"start", C::kStartOfBook}, {"end", C::kEndOfBook},
      {"Find", C::kFind},       {"Repeat", C::kRepeatFind},   {"Print", C::kPrint},
      {"To file", C::kSendToFile}, {"Quit", C::kQuit},         {"Menu", C::kSectionMenu},
      {"Info", C::kInfoBox},    {"Help", C::kHelp},
  };
  struct Book {
    bool sections, help;
    int output_level;
    size_t hints;  // how many the two rows show
  };
  for (const Book& b : {Book{true, true, 2, 14}, Book{false, false, 1, 12}, Book{true, false, 0, 11}}) {
    testing::RawBook rb;
    rb.lines = testing::NumberedLines(50);
    if (b.sections) rb.sections = {{"One", 1}, {"Two", 20}};
    rb.output_level = b.output_level;
    testing::TestReader t(rb.Build());
    t.r().startup.help_found = b.help;
    DrawBars(t.r());
    // The title row's hint stands after the padding that follows the title
    // and the section label; the status row's after the counters.
    const std::string top = t.Row(1);
    const std::string title = Trim(top.substr(top.rfind("  ")));
    const std::string status = Trim(t.Row(25).substr(14));
    std::vector<std::pair<Key, std::string>> hints = Hints(title);
    for (const auto& h : Hints(status)) hints.push_back(h);
    EXPECT_EQ(hints.size(), b.hints) << title << " / " << status;
    for (const auto& [k, word] : hints) {
      const auto m = meaning.find(word);
      ASSERT_NE(m, meaning.end()) << "a hint this test does not know: " << word;
      const std::optional<Command> got = CommandFor(k);
      EXPECT_TRUE(got.has_value() && *got == m->second) << "the hint " << word << " shows " << Name(k);
    }
  }
}

}  // namespace
}  // namespace bindery
