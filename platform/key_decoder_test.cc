#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bindery {
namespace {

struct SequenceCase {
  const char* what;
  std::string bytes;
  Key key;
};

// What xterm, tmux, screen, the Linux console and rxvt send, with the PC code
// each key must arrive as.
TEST(KeyDecoder, SequencesOfCommonTerminals) {
  const std::vector<SequenceCase> cases = {
      {"Ctrl-S", "\x13", Char(19)},
      {"Ctrl-L", "\x0c", Char(12)},
      {"Ctrl-C", "\x03", Char(3)},
      {"Enter", "\r", Char(13)},
      {"Tab", "\t", Char(9)},
      {"Backspace as DEL", "\x7f", Char(8)},
      {"Backspace as BS", "\x08", Char(8)},
      {"letter", "h", Char('h')},
      {"Ctrl-@", std::string(1, '\0'), Ext(0x03)},
      {"Shift-Tab", "\x1b[Z", Ext(0x0F)},
      {"Up CSI", "\x1b[A", Ext(0x48)},
      {"Up SS3", "\x1bOA", Ext(0x48)},
      {"Down", "\x1b[B", Ext(0x50)},
      {"Right", "\x1bOC", Ext(0x4D)},
      {"Left", "\x1b[D", Ext(0x4B)},
      {"Shift-Up", "\x1b[1;2A", Ext(0x48)},
      {"Ctrl-Left", "\x1b[1;5D", Ext(0x73)},
      {"Ctrl-Right", "\x1b[1;5C", Ext(0x74)},
      {"Ctrl-Up", "\x1b[1;5A", Ext(0x8D)},
      {"Alt-Up", "\x1b[1;3A", Ext(0x98)},
      {"rxvt Ctrl-Left", "\x1bOd", Ext(0x73)},
      {"rxvt Shift-Up", "\x1b[a", Ext(0x48)},
      {"Home tilde", "\x1b[1~", Ext(0x47)},
      {"Home CSI", "\x1b[H", Ext(0x47)},
      {"Home SS3", "\x1bOH", Ext(0x47)},
      {"Home rxvt", "\x1b[7~", Ext(0x47)},
      {"End", "\x1b[4~", Ext(0x4F)},
      {"End CSI", "\x1b[F", Ext(0x4F)},
      {"Ctrl-Home", "\x1b[1;5H", Ext(0x77)},
      {"Ctrl-End", "\x1b[1;5F", Ext(0x75)},
      {"Ins", "\x1b[2~", Ext(0x52)},
      {"Del", "\x1b[3~", Ext(0x53)},
      {"PgUp", "\x1b[5~", Ext(0x49)},
      {"PgDn", "\x1b[6~", Ext(0x51)},
      {"Ctrl-PgUp", "\x1b[5;5~", Ext(0x84)},
      {"Ctrl-PgDn", "\x1b[6;5~", Ext(0x76)},
      {"rxvt Ctrl-PgUp", "\x1b[5^", Ext(0x84)},
      {"rxvt Shift-Del", "\x1b[3$", Ext(0x53)},
      {"F1 SS3", "\x1bOP", Ext(0x3B)},
      {"F1 Linux console", "\x1b[[A", Ext(0x3B)},
      {"F1 vt220", "\x1b[11~", Ext(0x3B)},
      {"F4", "\x1bOS", Ext(0x3E)},
      {"F5", "\x1b[15~", Ext(0x3F)},
      {"F10", "\x1b[21~", Ext(0x44)},
      {"F11", "\x1b[23~", Ext(0x85)},
      {"F12", "\x1b[24~", Ext(0x86)},
      {"Shift-F1", "\x1b[1;2P", Ext(0x54)},
      {"Shift-F1 SS3 form", "\x1bO2P", Ext(0x54)},
      {"Shift-F1 as F13", "\x1b[25~", Ext(0x54)},
      {"Shift-F3", "\x1b[1;2R", Ext(0x56)},
      {"Shift-F5", "\x1b[15;2~", Ext(0x58)},
      {"Shift-F8 as F20", "\x1b[34~", Ext(0x5B)},
      {"Ctrl-F1", "\x1b[1;5P", Ext(0x5E)},
      {"Ctrl-F7", "\x1b[18;5~", Ext(0x64)},
      {"Ctrl-F10", "\x1b[21;5~", Ext(0x67)},
      {"Alt-F1", "\x1b[1;3P", Ext(0x68)},
      {"Alt-F10", "\x1b[21;3~", Ext(0x71)},
      {"Ctrl-Alt-F1 counts as Alt", "\x1b[1;7P", Ext(0x68)},
      {"Alt-c", "\x1b" "c", Ext(0x2E)},
      {"Alt-C", "\x1b" "C", Ext(0x2E)},
      {"Alt-x", "\x1bx", Ext(0x2D)},
      {"Alt-1", "\x1b" "1", Ext(0x78)},
      {"Alt-0", "\x1b" "0", Ext(0x81)},
      {"Alt-Backspace", "\x1b\x7f", Ext(0x0E)},
      {"CSI-u Alt-c", "\x1b[99;3u", Ext(0x2E)},
      {"CSI-u Ctrl-s", "\x1b[115;5u", Char(19)},
      {"CSI-u Shift-Tab", "\x1b[9;2u", Ext(0x0F)},
      {"modifyOtherKeys Alt-c", "\x1b[27;3;99~", Ext(0x2E)},
      {"keypad Enter", "\x1bOM", Char(13)},
      {"keypad 7", "\x1bOw", Char('7')},
      {"keypad 0", "\x1bOp", Char('0')},
      {"keypad comma", "\x1bOl", Char(',')},
      {"keypad minus", "\x1bOm", Char('-')},
      {"keypad 8 with Shift", "\x1bO2x", Char('8')},
      {"VT52 mode keypad 8", "\x1b?x", Char('8')},
      {"VT52 mode keypad Enter", "\x1b?M", Char(13)},
      {"CSI-u keypad 8", "\x1b[57407u", Char('8')},
      {"CSI-u keypad Enter", "\x1b[57414u", Char(13)},
      {"CSI-u keypad separator", "\x1b[57416u", Char(',')},
      {"CSI-u keypad Up", "\x1b[57419u", Ext(0x48)},
      {"CSI-u keypad Ctrl-PgDn", "\x1b[57422;5u", Ext(0x76)},
      {"CSI-u keypad Delete", "\x1b[57426u", Ext(0x53)},
      {"LF as Enter", "\n", Char(13)},
      {"CR LF in newline mode: one Enter", "\r\n", Char(13)},
      {"e acute", "\xc3\xa9", Char(0x82)},
      {"box line", "\xe2\x94\x82", Char(0xB3)},
  };
  for (const SequenceCase& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_EQ(d.status, DecodedKey::kKey) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what << ": got " << int(d.key.code) << (d.key.extended ? " ext" : " chr");
    EXPECT_EQ(d.length, c.bytes.size()) << c.what;
  }
}

// Alt-letter from a terminal that sets bit 7 for Alt (8-bit meta): the raw
// byte, and its UTF-8 form under a UTF-8 locale where that character cannot
// be typed text. Characters a field can take stay characters.
TEST(KeyDecoder, EightBitMetaIsAltWhereItCannotBeText) {
  struct Case {
    const char* what;
    std::string bytes;
    Key key;
    size_t length;  // a raw byte is one key; what follows it is the next
  };
  const Case cases[] = {
      {"raw meta-c, then a key", "\xe3q", Ext(0x2E), 1},
      {"raw meta-c twice", "\xe3\xe3", Ext(0x2E), 1},
      {"raw meta-C, then a key", "\xc3" "A", Ext(0x2E), 1},
      {"raw meta-x (never UTF-8)", "\xf8", Ext(0x2D), 1},
      {"raw meta-A (never UTF-8)", "\xc1", Ext(0x1E), 1},
      {"UTF-8 meta-c, a with tilde", "\xc3\xa3", Ext(0x2E), 2},
      {"UTF-8 meta-C, A with tilde", "\xc3\x83", Ext(0x2E), 2},
      {"UTF-8 meta-x, o with stroke", "\xc3\xb8", Ext(0x2D), 2},
      {"UTF-8 meta-i is e acute", "\xc3\xa9", Char(0x82), 2},
      {"UTF-8 meta-g is c cedilla", "\xc3\xa7", Char(0x87), 2},
      {"UTF-8 meta-w is the division sign", "\xc3\xb7", Char(0xF6), 2},
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_EQ(d.status, DecodedKey::kKey) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what << ": got " << int(d.key.code) << (d.key.extended ? " ext" : " chr");
    EXPECT_EQ(d.length, c.length) << c.what;
  }
  // A lone raw byte that may begin a character waits; when nothing follows it
  // is the Alt key.
  EXPECT_EQ(DecodeKey("\xe3", true).status, DecodedKey::kIncomplete);
  EXPECT_EQ(DecodeKey("\xe3", false).key, Ext(0x2E));
  // Continuation bytes left over from a cut character are no keys.
  EXPECT_EQ(DecodeKey("\xa3", true).status, DecodedKey::kIgnored);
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
  EXPECT_EQ(keys, (std::vector<Key>{Ext(0x48), Char('q'), Ext(0x73), Ext(0x3B), Char(13)}));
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
      {"\x1b", Char(27), 1},
      {"\x1b[", Ext(0x1A), 2},
      {"\x1b[1;5", Ext(0x1A), 2},
      {"\x1bO", Ext(0x18), 2},
      {"\x1b[[", Ext(0x1A), 2},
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
  for (std::string bytes : {std::string("\x1b\x1b[A"), std::string("\x1b~"), std::string("\x1b\xc3\xa9")}) {
    DecodedKey d = DecodeKey(bytes, true);
    EXPECT_EQ(d.key, Char(27));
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
      {"\x1b[<0;10;5M", 10},         // SGR mouse report
      {"\x1b[M !!", 6},              // X10 mouse report
      {"\x1b[?2026;2$y", 11},        // mode report
      {"\x1b[99~", 5},               // no such key
      {"\x1b[E", 3},                 // keypad centre
      {"\xe2\x82\xac", 3},           // euro sign: not in the character set
      {"\xe2\x98\xba", 3},           // a control-code glyph: would be a control code
      {"\x80", 1},                   // stray continuation byte
  };
  for (const Case& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true);
    EXPECT_EQ(d.status, DecodedKey::kIgnored) << c.length;
    EXPECT_EQ(d.length, c.length);
  }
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
      {"ESC, the lone wait over: Esc", "\x1b", kLoneByteWaitMs, key, Char(27), 1},
      {"ESC [ after the lone wait: still a key under way", "\x1b[", kLoneByteWaitMs, wait, {}, 0},
      {"ESC [ 250 ms after its latest byte", "\x1b[", 250, wait, {}, 0},
      {"ESC [ that never went on: Alt-[", "\x1b[", kSequenceWaitMs, key, Ext(0x1A), 2},
      {"ESC [ 1 ; 5 cut short: Alt-[, the rest typed", "\x1b[1;5", kSequenceWaitMs, key, Ext(0x1A), 2},
      {"ESC O that never went on: Alt-O", "\x1bO", kSequenceWaitMs, key, Ext(0x18), 2},
      {"a whole arrow needs no wait", "\x1b[B", 0, key, Ext(0x50), 3},
      {"raw meta-c alone, nothing yet", "\xe3", 100, wait, {}, 0},
      {"raw meta-c alone, the lone wait over", "\xe3", kLoneByteWaitMs, key, Ext(0x2E), 1},
      {"half a character still waiting", "\xe2\x94", 250, wait, {}, 0},
      {"half a character, never finished", "\xe2\x94", kSequenceWaitMs, DecodedKey::kIgnored, {}, 2},
      {"too long to be a key: taken at once", "\x1b[" + std::string(40, '1'), 0, key, Ext(0x1A), 2},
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

TEST(KeyDecoder, TerminalDescriptionSequencesComeFirst) {
  const KeySequenceTable table = {{"\x1b[25~", Ext(0x3F)}, {"\x1b[1~x", Ext(0x44)}};
  // A terminal whose description names ESC [ 25 ~ as F5.
  EXPECT_EQ(DecodeKey("\x1b[25~", true, &table).key, Ext(0x3F));
  // A prefix of a listed sequence waits for the rest ...
  EXPECT_EQ(DecodeKey("\x1b[1~", true, &table).status, DecodedKey::kIncomplete);
  // ... and is read as what it is when no more comes.
  EXPECT_EQ(DecodeKey("\x1b[1~", false, &table).key, Ext(0x47));
  EXPECT_EQ(DecodeKey("\x1b[1~x", true, &table).key, Ext(0x44));
  // Sequences it does not list decode as usual.
  EXPECT_EQ(DecodeKey("\x1b[1;5D", true, &table).key, Ext(0x73));
}

// vt100's description names the application keypad kf0 and kf5..kf10 (and
// vt52's its VT52 form): keypad 8 must still set speed 8, not open the menu
// as F10. What else such a description names is taken as before.
TEST(KeyDecoder, KeypadMeansItsCapsWhateverTheDescriptionNames) {
  const KeySequenceTable vt100 = {
      {"\x1bOP", Ext(0x3B)}, {"\x1bOt", Ext(0x3F)}, {"\x1bOu", Ext(0x40)}, {"\x1bOv", Ext(0x41)},
      {"\x1bOl", Ext(0x42)}, {"\x1bOw", Ext(0x43)}, {"\x1bOx", Ext(0x44)}, {"\x1bOy", Ext(0x44)},
      {"\x1b?t", Ext(0x3F)}, {"\x1b?x", Ext(0x43)}, {"\x1b" "A", Ext(0x48)},
  };
  const std::vector<SequenceCase> cases = {
      {"keypad 4", "\x1bOt", Char('4')}, {"keypad 5", "\x1bOu", Char('5')},
      {"keypad 6", "\x1bOv", Char('6')}, {"keypad comma", "\x1bOl", Char(',')},
      {"keypad 7", "\x1bOw", Char('7')}, {"keypad 8", "\x1bOx", Char('8')},
      {"keypad 9", "\x1bOy", Char('9')}, {"VT52 keypad 4", "\x1b?t", Char('4')},
      {"VT52 keypad 8", "\x1b?x", Char('8')}, {"PF1 stays F1", "\x1bOP", Ext(0x3B)},
      {"VT52 Up from the description", "\x1b" "A", Ext(0x48)},
  };
  for (const SequenceCase& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, true, &vt100);
    EXPECT_EQ(d.status, DecodedKey::kKey) << c.what;
    EXPECT_EQ(d.key, c.key) << c.what << ": got " << int(d.key.code) << (d.key.extended ? " ext" : " chr");
    EXPECT_EQ(d.length, c.bytes.size()) << c.what;
  }
}

}  // namespace
}  // namespace bindery
