#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/key_print.h"

namespace bindery {
namespace {

struct SequenceCase {
  const char* what;
  std::string bytes;
  Key key;
};

// What xterm, tmux, screen, the Linux console and rxvt send, with the key
// each must arrive as.
TEST(KeyDecoder, SequencesOfCommonTerminals) {
  const Key F1 = FunctionKey(1);
  const std::vector<SequenceCase> cases = {
      {"Ctrl-S", "\x13", Ctrl('s')},
      {"Ctrl-L", "\x0c", Ctrl('l')},
      {"Ctrl-C", "\x03", Ctrl('c')},
      {"Ctrl-]", "\x1d", Ctrl(']')},
      {"Enter", "\r", key::kEnter},
      {"Tab", "\t", key::kTab},
      {"Backspace as DEL", "\x7f", key::kBackspace},
      {"Backspace as BS", "\x08", key::kBackspace},
      {"letter", "h", Char('h')},
      {"capital", "H", Char('H')},
      {"Ctrl-@", std::string(1, '\0'), Ctrl('@')},
      {"Shift-Tab", "\x1b[Z", Shift(key::kTab)},
      {"Up CSI", "\x1b[A", key::kUp},
      {"Up SS3", "\x1bOA", key::kUp},
      {"Down", "\x1b[B", key::kDown},
      {"Right", "\x1bOC", key::kRight},
      {"Left", "\x1b[D", key::kLeft},
      {"Shift-Up", "\x1b[1;2A", Shift(key::kUp)},
      {"Ctrl-Left", "\x1b[1;5D", Ctrl(key::kLeft)},
      {"Ctrl-Right", "\x1b[1;5C", Ctrl(key::kRight)},
      {"Ctrl-Up", "\x1b[1;5A", Ctrl(key::kUp)},
      {"Alt-Up", "\x1b[1;3A", Alt(key::kUp)},
      {"Meta-Up is Alt-Up", "\x1b[1;9A", Alt(key::kUp)},
      {"rxvt Ctrl-Left", "\x1bOd", Ctrl(key::kLeft)},
      {"rxvt Shift-Up", "\x1b[a", Shift(key::kUp)},
      {"Home tilde", "\x1b[1~", key::kHome},
      {"Home CSI", "\x1b[H", key::kHome},
      {"Home SS3", "\x1bOH", key::kHome},
      {"Home rxvt", "\x1b[7~", key::kHome},
      {"End", "\x1b[4~", key::kEnd},
      {"End CSI", "\x1b[F", key::kEnd},
      {"Ctrl-Home", "\x1b[1;5H", Ctrl(key::kHome)},
      {"Ctrl-End", "\x1b[1;5F", Ctrl(key::kEnd)},
      {"Ins", "\x1b[2~", key::kIns},
      {"Del", "\x1b[3~", key::kDel},
      {"PgUp", "\x1b[5~", key::kPgUp},
      {"PgDn", "\x1b[6~", key::kPgDn},
      {"Ctrl-PgUp", "\x1b[5;5~", Ctrl(key::kPgUp)},
      {"Ctrl-PgDn", "\x1b[6;5~", Ctrl(key::kPgDn)},
      {"rxvt Ctrl-PgUp", "\x1b[5^", Ctrl(key::kPgUp)},
      {"rxvt Ctrl-PgDn", "\x1b[6^", Ctrl(key::kPgDn)},
      {"rxvt Ctrl-Shift-PgDn", "\x1b[6@", Ctrl(Shift(key::kPgDn))},
      {"rxvt Shift-Del", "\x1b[3$", Shift(key::kDel)},
      {"F1 SS3", "\x1bOP", F1},
      {"F1 Linux console", "\x1b[[A", F1},
      {"F1 vt220", "\x1b[11~", F1},
      {"F4", "\x1bOS", FunctionKey(4)},
      {"F5", "\x1b[15~", FunctionKey(5)},
      {"F10", "\x1b[21~", FunctionKey(10)},
      {"F11", "\x1b[23~", FunctionKey(11)},
      {"F12", "\x1b[24~", FunctionKey(12)},
      {"Shift-F1", "\x1b[1;2P", Shift(F1)},
      {"Shift-F1 SS3 form", "\x1bO2P", Shift(F1)},
      {"Shift-F1 as F13", "\x1b[25~", Shift(F1)},
      {"Shift-F3", "\x1b[1;2R", Shift(FunctionKey(3))},
      {"Shift-F5", "\x1b[15;2~", Shift(FunctionKey(5))},
      {"Shift-F8 as F20", "\x1b[34~", Shift(FunctionKey(8))},
      {"Ctrl-F1", "\x1b[1;5P", Ctrl(F1)},
      {"Ctrl-F7", "\x1b[18;5~", Ctrl(FunctionKey(7))},
      {"Ctrl-F10", "\x1b[21;5~", Ctrl(FunctionKey(10))},
      {"Alt-F1", "\x1b[1;3P", Alt(F1)},
      {"Alt-F10", "\x1b[21;3~", Alt(FunctionKey(10))},
      {"Ctrl-Alt-F1", "\x1b[1;7P", Ctrl(Alt(F1))},
      {"Alt-c", "\x1b" "c", Alt('c')},
      {"Alt-C", "\x1b" "C", Alt('C')},
      {"Alt-x", "\x1bx", Alt('x')},
      {"Alt-1", "\x1b" "1", Alt('1')},
      {"Alt-0", "\x1b" "0", Alt('0')},
      {"Alt-~", "\x1b~", Alt('~')},
      {"Alt-Backspace", "\x1b\x7f", Alt(key::kBackspace)},
      {"Alt-Enter", "\x1b\r", Alt(key::kEnter)},
      {"CSI-u Alt-c", "\x1b[99;3u", Alt('c')},
      {"CSI-u Alt-Shift-c", "\x1b[99;4u", Alt('C')},
      {"CSI-u Ctrl-s", "\x1b[115;5u", Ctrl('s')},
      {"CSI-u Ctrl-i is no Tab", "\x1b[105;5u", Ctrl('i')},
      {"CSI-u Shift-Tab", "\x1b[9;2u", Shift(key::kTab)},
      {"CSI-u Ctrl-Enter", "\x1b[13;5u", Ctrl(key::kEnter)},
      {"CSI-u Esc", "\x1b[27u", key::kEsc},
      {"CSI-u a letter beyond ASCII", "\x1b[233;3u", Alt(U'\u00e9')},
      {"modifyOtherKeys Alt-c", "\x1b[27;3;99~", Alt('c')},
      {"keypad Enter", "\x1bOM", key::kEnter},
      {"keypad 7", "\x1bOw", Char('7')},
      {"keypad 0", "\x1bOp", Char('0')},
      {"keypad comma", "\x1bOl", Char(',')},
      {"keypad minus", "\x1bOm", Char('-')},
      {"keypad plus", "\x1bOk", Char('+')},
      {"keypad 8 with Shift", "\x1bO2x", Char('8')},
      {"VT52 mode keypad 8", "\x1b?x", Char('8')},
      {"VT52 mode keypad Enter", "\x1b?M", key::kEnter},
      {"CSI-u keypad 8", "\x1b[57407u", Char('8')},
      {"CSI-u keypad Enter", "\x1b[57414u", key::kEnter},
      {"CSI-u keypad separator", "\x1b[57416u", Char(',')},
      {"CSI-u keypad Up", "\x1b[57419u", key::kUp},
      {"CSI-u keypad Ctrl-PgDn", "\x1b[57422;5u", Ctrl(key::kPgDn)},
      {"CSI-u keypad Delete", "\x1b[57426u", key::kDel},
      {"LF as Enter", "\n", key::kEnter},
      {"CR LF in newline mode: one Enter", "\r\n", key::kEnter},
      {"e acute", "\xc3\xa9", Char(U'\u00e9')},
      {"box line", "\xe2\x94\x82", Char(U'\u2502')},
      {"euro sign", "\xe2\x82\xac", Char(U'\u20ac')},
      {"a character beyond the Basic Multilingual Plane", "\xf0\x9f\x98\x80", Char(U'\U0001f600')},
  };
  for (const SequenceCase& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_EQ(d.status, DecodedKey::kKey) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.length, c.bytes.size()) << c.what;
  }
}

// Alt-letter from a terminal that sets bit 7 for Alt (8-bit meta): the raw
// byte, which cannot be UTF-8, is the Alt key. Under a UTF-8 locale such a
// terminal sends the character 0x80 | letter, which is also text people
// type: it stays the character, and EightBitMetaKey names the Alt key it may
// stand for.
TEST(KeyDecoder, EightBitMeta) {
  struct Case {
    const char* what;
    std::string bytes;
    Key key;
    size_t length;  // a raw byte is one key; what follows it is the next
  };
  const Case cases[] = {
      {"raw meta-c, then a key", "\xe3q", Alt('c'), 1},
      {"raw meta-c twice", "\xe3\xe3", Alt('c'), 1},
      {"raw meta-C, then a key", "\xc3" "A", Alt('C'), 1},
      {"raw meta-x (never UTF-8)", "\xf8", Alt('x'), 1},
      {"raw meta-A (never UTF-8)", "\xc1", Alt('A'), 1},
      {"raw meta-DEL is Alt-Backspace", "\xff", Alt(key::kBackspace), 1},
      {"UTF-8 a with tilde", "\xc3\xa3", Char(U'\u00e3'), 2},
      {"UTF-8 A with tilde", "\xc3\x83", Char(U'\u00c3'), 2},
      {"UTF-8 e acute", "\xc3\xa9", Char(U'\u00e9'), 2},
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_EQ(d.status, DecodedKey::kKey) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.length, c.length) << c.what;
  }
  // A lone raw byte that may begin a character waits; when nothing follows it
  // is the Alt key.
  EXPECT_EQ(DecodeKey("\xe3", true).status, DecodedKey::kIncomplete);
  EXPECT_EQ(DecodeKey("\xe3", false).key, Alt('c'));
  // Continuation bytes left over from a cut character are no keys.
  EXPECT_EQ(DecodeKey("\xa3", true).status, DecodedKey::kIgnored);

  struct MetaCase {
    Key key;
    std::optional<Key> alt;
  };
  const MetaCase meta[] = {
      {Char(U'\u00e3'), Alt('c')},      {Char(U'\u00c3'), Alt('C')},  {Char(U'\u00f8'), Alt('x')},
      {Char(U'\u00e9'), Alt('i')},      {Char(U'\u00f7'), Alt('w')},
      {Char(U'\u00e0'), std::nullopt},  // 0x60, a backquote: no letter
      {Char(U'\u00bf'), std::nullopt},  {Char(U'\u0101'), std::nullopt}, {Char('c'), std::nullopt},
      {Alt(U'\u00e3'), std::nullopt},   {key::kEnter, std::nullopt},
  };
  for (const MetaCase& m : meta) {
    EXPECT_EQ(EightBitMetaKey(m.key), m.alt) << KeyLabel(m.key);
  }
}

// Bytes that arrive as one read hold several keys; each decode takes one.
TEST(KeyDecoder, TakesOneKeyAtATimeFromABuffer) {
  std::string buf = "\x1b[Aq\x1b[1;5D\x1bOP\r";
  std::vector<Key> keys;
  while (!buf.empty()) {
    DecodedKey d = DecodeKey(buf, true);
    ASSERT_EQ(d.status, DecodedKey::kKey);
    ASSERT_GE(d.length, 1u);
    keys.push_back(d.key);
    buf.erase(0, d.length);
  }
  EXPECT_EQ(keys, (std::vector<Key>{key::kUp, Char('q'), Ctrl(key::kLeft), FunctionKey(1), key::kEnter}));
}

// A lone ESC, or a sequence cut short, waits for more unless nothing more is
// coming; then it is what was typed: Esc, Alt-[, Alt-O.
TEST(KeyDecoder, IncompleteSequencesWaitOrResolve) {
  struct Case {
    std::string bytes;
    Key when_final;
    size_t length;
  };
  const Case cases[] = {
      {"\x1b", key::kEsc, 1},
      {"\x1b[", Alt('['), 2},
      {"\x1b[1;5", Alt('['), 2},
      {"\x1bO", Alt('O'), 2},
      {"\x1b[[", Alt('['), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeKey(c.bytes, true).status, DecodedKey::kIncomplete) << c.bytes.size();
    DecodedKey d = DecodeKey(c.bytes, false);
    EXPECT_EQ(d.status, DecodedKey::kKey);
    EXPECT_EQ(d.key, c.when_final);
    EXPECT_EQ(d.length, c.length);
  }
  // Half a UTF-8 character waits, and is dropped if the rest never comes.
  EXPECT_EQ(DecodeKey("\xe2\x94", true).status, DecodedKey::kIncomplete);
  DecodedKey cut = DecodeKey("\xe2\x94", false);
  EXPECT_EQ(cut.status, DecodedKey::kIgnored);
  EXPECT_EQ(cut.length, 2u);
}

TEST(KeyDecoder, EscFollowedByEscOrAnUnmappedKeyIsEscFirst) {
  for (std::string bytes : {std::string("\x1b\x1b[A"), std::string("\x1b "), std::string("\x1b\x13"),
                            std::string("\x1b\xc3\xa9")}) {
    DecodedKey d = DecodeKey(bytes, true);
    EXPECT_EQ(d.key, key::kEsc);
    EXPECT_EQ(d.length, 1u);
  }
}

// Reports and keys the reader has no code for are consumed without a key, so
// they never turn into stray letters.
TEST(KeyDecoder, NonKeysAreSwallowedWhole) {
  struct Case {
    std::string bytes;
    size_t length;
  };
  const Case cases[] = {
      {"\x1b[I", 3},                 // focus in
      {"\x1b[<0;10;5m", 10},         // SGR mouse: a release
      {"\x1b[<32;10;5M", 11},        // a move with a button held
      {"\x1b[<66;10;5M", 11},        // the wheel turned sideways
      {"\x1b[<128;10;5M", 12},       // an extra button
      {"\x1b[<0;0;5M", 9},           // a cell left of the screen
      {"\x1b[<0;10M", 8},            // a report without its row
      {"\x1b[<0;10;5x", 10},         // no mouse report's final byte
      {"\x1b[M#!!", 6},              // X10 mouse: a release
      {"\x1b[M ! ", 6},              // X10 mouse: row 0
      {"\x1b[?2026;2$y", 11},        // mode report
      {"\x1b[99~", 5},               // no such key
      {"\x1b[E", 3},                 // keypad centre
      {"\xc2\x85", 2},               // a C1 control: no key types one
      {"\xed\xa0\x80", 3},           // a surrogate
      {"\xe0\x80\xaf", 3},           // an overlong '/'
      {"\x80", 1},                   // stray continuation byte
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_EQ(d.status, DecodedKey::kIgnored) << c.length;
    EXPECT_EQ(d.length, c.length);
  }
}

// The mouse as xterm, tmux and most terminals report it once asked for
// button events in the SGR form, and in the X10 form where a terminal knows
// no other.
TEST(KeyDecoder, MouseReports) {
  const std::vector<SequenceCase> cases = {
      {"SGR left press", "\x1b[<0;10;5M", MousePress(mouse_button::kLeft, 10, 5)},
      {"SGR middle press", "\x1b[<1;1;1M", MousePress(mouse_button::kMiddle, 1, 1)},
      {"SGR right press", "\x1b[<2;80;25M", MousePress(mouse_button::kRight, 80, 25)},
      {"SGR wide cell", "\x1b[<0;300;120M", MousePress(mouse_button::kLeft, 300, 120)},
      {"SGR wheel up", "\x1b[<64;40;12M", Wheel(true, 40, 12)},
      {"SGR wheel down", "\x1b[<65;40;12M", Wheel(false, 40, 12)},
      {"SGR Ctrl-click", "\x1b[<16;3;4M", Ctrl(MousePress(mouse_button::kLeft, 3, 4))},
      {"SGR Alt-wheel", "\x1b[<72;3;4M", Alt(Wheel(true, 3, 4))},
      {"SGR Shift-click", "\x1b[<4;3;4M", Shift(MousePress(mouse_button::kLeft, 3, 4))},
      {"X10 left press", "\x1b[M *%", MousePress(mouse_button::kLeft, 10, 5)},
      {"X10 right press", "\x1b[M\"!!", MousePress(mouse_button::kRight, 1, 1)},
      {"X10 wheel down", "\x1b[Ma**", Wheel(false, 10, 10)},
  };
  for (const SequenceCase& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_EQ(d.status, DecodedKey::kKey) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.length, c.bytes.size()) << c.what;
  }
  // Reports back to back, as a quick wheel sends them, come one at a time.
  std::string buf = "\x1b[<65;5;5M\x1b[<65;5;5Mq";
  std::vector<Key> keys;
  while (!buf.empty()) {
    const DecodedKey d = DecodeKey(buf, false);
    ASSERT_EQ(d.status, DecodedKey::kKey);
    keys.push_back(d.key);
    buf.erase(0, d.length);
  }
  EXPECT_EQ(keys, (std::vector<Key>{Wheel(false, 5, 5), Wheel(false, 5, 5), Char('q')}));
}

// A mouse report cut short, or broken off by the next one, is never read as
// keys typed: whatever of it came is dropped, and what follows is read anew.
TEST(KeyDecoder, CutOffMouseReportsTypeNothing) {
  for (const std::string cut : {"\x1b[<", "\x1b[<0", "\x1b[<0;10", "\x1b[<64;10;", "\x1b[M", "\x1b[M \""}) {
    EXPECT_EQ(DecodeKey(cut, true).status, DecodedKey::kIncomplete) << cut.substr(1);
    const DecodedKey d = DecodeKey(cut, false);
    EXPECT_EQ(d.status, DecodedKey::kIgnored) << cut.substr(1);
    EXPECT_EQ(d.length, cut.size()) << cut.substr(1);
    // Once the wait is over, after the longest a key under way may take.
    EXPECT_EQ(DecodeKeyAfter(cut, kSequenceWaitMs).status, DecodedKey::kIgnored) << cut.substr(1);
  }
  // The next report's ESC ends the broken one; the next is read whole.
  std::string buf = "\x1b[<0;10\x1b[<0;2;3M";
  DecodedKey d = DecodeKey(buf, true);
  EXPECT_EQ(d.status, DecodedKey::kIgnored);
  EXPECT_EQ(d.length, 7u);
  buf.erase(0, d.length);
  d = DecodeKey(buf, true);
  EXPECT_EQ(d.key, MousePress(mouse_button::kLeft, 2, 3));
  // A control byte inside a report ends it: the report up to there is dropped.
  d = DecodeKey("\x1b[<0;1\r", true);
  EXPECT_EQ(d.status, DecodedKey::kIgnored);
  EXPECT_EQ(d.length, 6u);
}

// A byte of a key may come well after the one before it over a slow link. A
// lone ESC (or a lone byte that may be 8-bit meta) is awaited as long as an
// Esc can wait and still act at once; once a key is under way, longer.
TEST(KeyDecoder, WaitsForTheRestOfAKeyByTimeSinceItsLatestByte) {
  struct Case {
    const char* what;
    std::string bytes;
    int waited_ms;
    DecodedKey::Status status;
    Key key;
    size_t length;
  };
  const DecodedKey::Status wait = DecodedKey::kIncomplete, key = DecodedKey::kKey;
  const Case cases[] = {
      {"ESC, nothing yet", "\x1b", 0, wait, {}, 0},
      {"ESC, 100 ms later: the rest of an arrow may still come", "\x1b", 100, wait, {}, 0},
      {"ESC, the lone wait over: Esc", "\x1b", kLoneByteWaitMs, key, key::kEsc, 1},
      {"ESC [ after the lone wait: still a key under way", "\x1b[", kLoneByteWaitMs, wait, {}, 0},
      {"ESC [ 250 ms after its latest byte", "\x1b[", 250, wait, {}, 0},
      {"ESC [ that never went on: Alt-[", "\x1b[", kSequenceWaitMs, key, Alt('['), 2},
      {"ESC [ 1 ; 5 cut short: Alt-[, the rest typed", "\x1b[1;5", kSequenceWaitMs, key, Alt('['), 2},
      {"ESC O that never went on: Alt-O", "\x1bO", kSequenceWaitMs, key, Alt('O'), 2},
      {"a whole arrow needs no wait", "\x1b[B", 0, key, key::kDown, 3},
      {"raw meta-c alone, nothing yet", "\xe3", 100, wait, {}, 0},
      {"raw meta-c alone, the lone wait over", "\xe3", kLoneByteWaitMs, key, Alt('c'), 1},
      {"half a character still waiting", "\xe2\x94", 250, wait, {}, 0},
      {"half a character, never finished", "\xe2\x94", kSequenceWaitMs, DecodedKey::kIgnored, {}, 2},
      {"too long to be a key: taken at once", "\x1b[" + std::string(40, '1'), 0, key, Alt('['), 2},
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKeyAfter(c.bytes, c.waited_ms);
    EXPECT_EQ(d.status, c.status) << c.what;
    if (c.status == wait) continue;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.length, c.length) << c.what;
  }
  EXPECT_EQ(KeyWaitMs("\x1b"), kLoneByteWaitMs);
  EXPECT_EQ(KeyWaitMs("\x1b[1"), kSequenceWaitMs);
}

// ESCDELAY, as curses programs read it: the lone Esc waits that long, and a
// key under way at least that long; anything but a number changes nothing.
TEST(KeyDecoder, EscDelaySetsTheWaits) {
  struct Case {
    const char* escdelay;
    int lone_ms, sequence_ms;
  };
  const Case cases[] = {
      {nullptr, kLoneByteWaitMs, kSequenceWaitMs}, {"", kLoneByteWaitMs, kSequenceWaitMs},
      {"25", 25, kSequenceWaitMs},                  {"0", 0, kSequenceWaitMs},
      {"500", 500, 500},                            {"99999999999", 60000, 60000},
      {"-5", kLoneByteWaitMs, kSequenceWaitMs},     {"10ms", kLoneByteWaitMs, kSequenceWaitMs},
  };
  for (const Case& c : cases) {
    const KeyWaits w = KeyWaitsFromEscDelay(c.escdelay);
    EXPECT_EQ(w.lone_ms, c.lone_ms) << (c.escdelay ? c.escdelay : "unset");
    EXPECT_EQ(w.sequence_ms, c.sequence_ms) << (c.escdelay ? c.escdelay : "unset");
  }
  // A slow link's ESC, then "[B" 200 ms later: with ESCDELAY=500 still a Down
  // under way, by default an Esc already.
  const KeyWaits slow = KeyWaitsFromEscDelay("500");
  EXPECT_EQ(DecodeKeyAfter("\x1b", 200, nullptr, slow).status, DecodedKey::kIncomplete);
  EXPECT_EQ(DecodeKeyAfter("\x1b", 200).key, key::kEsc);
  EXPECT_EQ(DecodeKeyAfter("\x1b[", 400, nullptr, slow).status, DecodedKey::kIncomplete);
  EXPECT_EQ(DecodeKeyAfter("\x1b", 30, nullptr, KeyWaitsFromEscDelay("25")).key, key::kEsc);
}

TEST(KeyDecoder, TerminalDescriptionSequencesComeFirst) {
  const KeySequenceTable table = {{"\x1b[25~", FunctionKey(5)}, {"\x1b[1~x", FunctionKey(10)}};
  // A terminal whose description names ESC [ 25 ~ as F5.
  EXPECT_EQ(DecodeKey("\x1b[25~", true, &table).key, FunctionKey(5));
  // A prefix of a listed sequence waits for the rest ...
  EXPECT_EQ(DecodeKey("\x1b[1~", true, &table).status, DecodedKey::kIncomplete);
  // ... and is read as what it is when no more comes.
  EXPECT_EQ(DecodeKey("\x1b[1~", false, &table).key, key::kHome);
  EXPECT_EQ(DecodeKey("\x1b[1~x", true, &table).key, FunctionKey(10));
  // Sequences it does not list decode as usual.
  EXPECT_EQ(DecodeKey("\x1b[1;5D", true, &table).key, Ctrl(key::kLeft));
}

// vt100's description names the application keypad kf0 and kf5..kf10 (and
// vt52's its VT52 form): keypad 8 must still set speed 8, not open the menu
// as F10. What else such a description names is taken as before.
TEST(KeyDecoder, KeypadMeansItsCapsWhateverTheDescriptionNames) {
  const KeySequenceTable vt100 = {
      {"\x1bOP", FunctionKey(1)}, {"\x1bOt", FunctionKey(5)},  {"\x1bOu", FunctionKey(6)},
      {"\x1bOv", FunctionKey(7)}, {"\x1bOl", FunctionKey(8)},  {"\x1bOw", FunctionKey(9)},
      {"\x1bOx", FunctionKey(10)}, {"\x1bOy", FunctionKey(10)}, {"\x1b?t", FunctionKey(5)},
      {"\x1b?x", FunctionKey(9)}, {"\x1b" "A", key::kUp},
  };
  const std::vector<SequenceCase> cases = {
      {"keypad 4", "\x1bOt", Char('4')}, {"keypad 5", "\x1bOu", Char('5')},
      {"keypad 6", "\x1bOv", Char('6')}, {"keypad comma", "\x1bOl", Char(',')},
      {"keypad 7", "\x1bOw", Char('7')}, {"keypad 8", "\x1bOx", Char('8')},
      {"keypad 9", "\x1bOy", Char('9')}, {"VT52 keypad 4", "\x1b?t", Char('4')},
      {"VT52 keypad 8", "\x1b?x", Char('8')}, {"PF1 stays F1", "\x1bOP", FunctionKey(1)},
      {"VT52 Up from the description", "\x1b" "A", key::kUp},
  };
  for (const SequenceCase& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true, &vt100);
    EXPECT_EQ(d.status, DecodedKey::kKey) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what;
    EXPECT_EQ(d.length, c.bytes.size()) << c.what;
  }
}

}  // namespace
}  // namespace bindery
