/*
 * Builds small books in memory, writes them to payload bytes and parses those bytes again,
 * checking that text, settings, sections and links come back unchanged. The refusal tests start
 * from a payload that parses, change a byte at a known offset and look for part of the error
 * message, so they depend on the byte layout and the wording of Parse's errors. An image does not
 * own the line bytes, so tests that read lines keep the payload vector beside it and pass it to
 * each Line call. The last test checks the variable-length counts without any book.
 */
#include "book/unicode_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bindery {
namespace {

UnicodeBook SampleBook(size_t lines) {
  UnicodeBook b;
  b.settings.left_margin = 4;
  b.settings.scheme_number = 7;
  b.settings.text_width = 60;
  b.settings.menu_style = 0x2550;
  // 300 does not fit one byte, so a field cut to its low byte would read back as 44.
  b.settings.mark_limit = 300;
  b.title = "Pan Tadeusz, czyli ostatni zajazd na Litwie";
  b.banner_lines = {"Księga pierwsza"};
  b.info_lines = {"Adam Mickiewicz", "1834", "日本語の情報"};
  for (size_t n = 1; n <= lines; ++n)
    b.lines.push_back(std::string(1, uline::kProseStart) + char(0) + "Wiersz " + std::to_string(n) +
                      ": Litwo! Ojczyzno moja! ty jesteś jak zdrowie.");
  // Set before the backdrop line is added, so the book stores one line more than it counts:
  // SampleBook(3000) has 3001 stored lines.
  b.line_count = uint32_t(lines);
  // One character and its count. 80 is below 128, so the count takes a single byte.
  b.lines.push_back(std::string(1, uline::kUnattributedRun) + "\xE2\x95\x90" + char(80));  // a backdrop line
  b.sections = {{1, 1, "Księga pierwsza: Gospodarstwo"}, {3, 2, "Powrót panicza"}, {uint32_t(lines), 1, "Epilog"}};
  return b;
}

// EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value. A
// failed parse therefore comes back as nullopt, and callers must check before using it.
std::optional<UnicodeImage> Parsed(const std::vector<uint8_t>& payload) {
  std::string error;
  std::optional<UnicodeImage> img = UnicodeImage::Parse(payload.data(), payload.size(), error);
  EXPECT_TRUE(img.has_value()) << error;
  return img;
}

TEST(UnicodeImage, EveryPartReadsBackAsWritten) {
  const UnicodeBook book = SampleBook(3000);
  std::string error;
  std::optional<std::vector<uint8_t>> payload = WriteUnicodePayload(book, error);
  ASSERT_TRUE(payload) << error;
  std::optional<UnicodeImage> img = UnicodeImage::Parse(payload->data(), payload->size(), error);
  ASSERT_TRUE(img) << error;

  EXPECT_EQ(img->settings().left_margin, 4);
  EXPECT_EQ(img->settings().scheme_number, 7);
  EXPECT_EQ(img->settings().text_width, 60);
  EXPECT_EQ(img->settings().menu_style, 0x2550u);
  EXPECT_EQ(img->settings().mark_limit, 300);
  EXPECT_EQ(img->Title(), book.title);
  EXPECT_EQ(img->BannerLines(), book.banner_lines);
  EXPECT_EQ(img->InfoLines(), book.info_lines);
  ASSERT_EQ(img->Sections().size(), 3u);
  EXPECT_EQ(img->Sections()[1].name, "Powrót panicza");
  EXPECT_EQ(img->Sections()[1].level, 2);
  EXPECT_EQ(img->Sections()[2].first_line, 3000u);
  EXPECT_EQ(img->LineCount(), 3000u);
  ASSERT_EQ(img->StoredLineCount(), 3001u);
  EXPECT_EQ(img->DictionarySize(), 16384u);
  // Every line, in an order that makes the cache drop and fetch blocks again.
  for (uint32_t n : {1u, 3001u, 1500u, 2u, 2999u, 128u, 129u, 257u, 1u})
    EXPECT_EQ(img->Line(payload->data(), n), book.lines[n - 1]) << n;
  for (uint32_t n = 1; n <= 3001; ++n) ASSERT_EQ(img->Line(payload->data(), n), book.lines[n - 1]) << n;
  // Lines count from 1, so 0 and 3002 are the nearest numbers outside the 3001 stored lines.
  EXPECT_EQ(img->Line(payload->data(), 0), "");
  EXPECT_EQ(img->Line(payload->data(), 3002), "");
  // A text that repeats itself takes far less room than it has.
  EXPECT_LT(img->StoredTextSize() * 4, size_t(img->TextBytes()));
}

// The empty book a reader falls back on is the writer's empty book, byte
// for byte, and reads as a book without lines.
TEST(UnicodeImage, EmptyPayloadIsTheWritersEmptyBook) {
  std::string error;
  const std::optional<std::vector<uint8_t>> written = WriteUnicodePayload(UnicodeBook{}, error);
  ASSERT_TRUE(written) << error;
  const std::vector<uint8_t> empty = EmptyUnicodePayload();
  // Ties the two functions together: whatever the writer gives for a default book,
  // EmptyUnicodePayload must give too.
  EXPECT_EQ(empty, *written);
  const std::optional<UnicodeImage> image = UnicodeImage::Parse(empty.data(), empty.size(), error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->StoredLineCount(), 0u);
}

TEST(UnicodeImage, ACopyReadsTheSamePayload) {
  std::string error;
  std::vector<uint8_t> payload = *WriteUnicodePayload(SampleBook(300), error);
  std::optional<UnicodeImage> a = Parsed(payload);
  ASSERT_TRUE(a);
  const UnicodeImage b = *a;
  // The copy takes the same payload bytes as the original, since neither image holds them.
  EXPECT_EQ(b.Line(payload.data(), 299), a->Line(payload.data(), 299));
  EXPECT_EQ(b.Title(), a->Title());
}

TEST(UnicodeImage, RefusesWhatDoesNotFitTogether) {
  std::string error;
  const std::vector<uint8_t> good = *WriteUnicodePayload(SampleBook(300), error);
  struct Case {
    const char* name;
    size_t at;       // a header byte to change
    uint8_t value;
    const char* says;
  };
  // The offsets are fixed places in the header and must follow it if a field moves. Some values
  // sit just past a limit: 95 against a header of 96 bytes, 11 info lines against 10.
  const std::vector<Case> cases = {
      {"a newer version", 0, 2, "newer form"},
      {"header size", 2, 95, "header has the wrong size"},
      {"more book lines than stored", 27, 0x10, "line counts"},
      {"too many info lines", 37, 11, "info lines"},
      {"no lines a block", 38, 0, "hold no lines"},
      {"strings outside", 43, 0x7F, "strings"},
      {"sections outside", 51, 0x7F, "sections lie outside"},
      {"index outside", 55, 0x7F, "block index lies outside"},
      {"text outside", 71, 0x7F, "text lies outside"},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so only one byte is wrong and the message can be traced to it.
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    std::string why;
    EXPECT_FALSE(UnicodeImage::Parse(bad.data(), bad.size(), why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
  std::string why;
  // 50 bytes is less than the 96-byte header.
  EXPECT_FALSE(UnicodeImage::Parse(good.data(), 50, why));
  EXPECT_NE(why.find("cut short"), std::string::npos) << why;
}

TEST(UnicodeImage, ADamagedBlockReadsAsEmptyLines) {
  std::string error;
  std::vector<uint8_t> payload = *WriteUnicodePayload(SampleBook(300), error);
  // Parsed before the damage, and no line is read until after it: a block already in the cache
  // could hide the garbled bytes.
  std::optional<UnicodeImage> img = Parsed(payload);
  ASSERT_TRUE(img);
  // The last bytes are the last block's: garble them.
  for (size_t i = payload.size() - 20; i < payload.size(); ++i) payload[i] ^= 0x5A;
  EXPECT_EQ(img->Line(payload.data(), 299), "");
  EXPECT_FALSE(img->Line(payload.data(), 1).empty());
}

TEST(UnicodeImage, WriterRefusesWhatTheFormatCannotHold) {
  std::string error;
  UnicodeBook book = SampleBook(3);
  // 4097 bytes, one over the limit. The message about length is expected even though 'x' is no
  // known kind byte.
  book.lines[1] = std::string(kMaxUnicodeLineBytes + 1, 'x');
  EXPECT_FALSE(WriteUnicodePayload(book, error));
  EXPECT_NE(error.find("line is longer"), std::string::npos) << error;
  // Start again from a good book, or the long line would still be there to cause the refusal.
  book = SampleBook(3);
  book.info_lines.resize(kMaxUnicodeInfoLines + 1);
  EXPECT_FALSE(WriteUnicodePayload(book, error));
}

TEST(UnicodeImage, LinksReadBackAndADamagedOneIsRefused) {
  UnicodeBook book = SampleBook(300);
  // In source order, as the format needs. Bytes 0 and 1 of a sample line are its kind and a zero,
  // so 2 is where the text starts; 2 to 9 covers "Wiersz " with its blank.
  book.links = {
      {UnicodeLink::kInside, 2, 2, 9, 250, 4, ""},
      {UnicodeLink::kOutside, 2, 12, 20, 0, 0, "https://example.org/ą"},
      {UnicodeLink::kNote, 7, 2, 5, 300, 0, ""},
      {UnicodeLink::kOutside, 9, 2, 5, 0, 0, "mailto:a@b.c"},
  };
  std::string error;
  const std::vector<uint8_t> payload = *WriteUnicodePayload(book, error);
  std::optional<UnicodeImage> img = Parsed(payload);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->Links(), book.links);
  // A book without links has none, and the same bytes as before links were kept.
  std::optional<UnicodeImage> plain = Parsed(*WriteUnicodePayload(SampleBook(300), error));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->Links().empty());

  // The links area is the payload's last part: an entry's bytes follow its count.
  const size_t area = payload.size() - 4 - 4 * 16 - (book.links[1].address.size() + book.links[3].address.size());
  // Counted back from the payload's end: a 4-byte count, four 16-byte entries and addresses of 22
  // and 12 bytes make 102, so the entries start 98 bytes before the end.
  const size_t entries = area + 4;
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    const char* says;
  };
  // Adding 16 moves to the next entry. The address case hits the second entry, the first that has
  // an address; the order case turns the third entry's line from 7 into 1, before the second
  // entry's 2.
  const std::vector<Case> cases = {
      {"area outside", 91, 0x7F, "links lie outside"},
      {"too many entries", area + 3, 0x50, "links lie outside"},
      {"a source past the lines", entries + 2, 0x7F, "outside the text"},
      {"a kind unknown", entries + 8, 9, "no known kind"},
      {"a target past the lines", entries + 12, 0x7F, "leads outside"},
      {"an address outside", entries + 16 + 14, 0xFF, "address lies outside"},
      {"out of order", entries + 32, 1, "out of order"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = payload;
    bad[c.at] = c.value;
    std::string why;
    EXPECT_FALSE(UnicodeImage::Parse(bad.data(), bad.size(), why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
  // The writer refuses a link outside its line.
  book.links[0].to = 4000;
  EXPECT_FALSE(WriteUnicodePayload(book, error));
}

TEST(Varint, RoundTripsAndRefusesWhatIsCutShort) {
  // Values on both sides of a change in length: 127 takes one byte, 128 two, 16383 two, 16384
  // three, and the largest takes five.
  for (uint32_t v : {0u, 1u, 127u, 128u, 300u, 16383u, 16384u, 0xFFFFFFFFu}) {
    std::string s;
    AppendVarint(s, v);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    uint32_t got = 0;
    ASSERT_TRUE(ReadVarint(p, p + s.size(), got)) << v;
    EXPECT_EQ(got, v);
    // ReadVarint has moved p past the value, so it goes back to the start.
    p = reinterpret_cast<const uint8_t*>(s.data());
    if (s.size() > 1) {
      // Without its last byte, the high bit of each byte left says that more follows.
      EXPECT_FALSE(ReadVarint(p, p + s.size() - 1, got)) << v;
    }
  }
  // The fifth byte starts at bit 28 and has room for four bits, so 0x0F is the most it may hold.
  // 0x7F ends the number properly but needs 35 bits.
  const uint8_t too_big[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const uint8_t* p = too_big;
  uint32_t got = 0;
  EXPECT_FALSE(ReadVarint(p, too_big + 5, got));
}

}  // namespace
}  // namespace bindery
