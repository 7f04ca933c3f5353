#include "builder/image/book_report.h"

#include <cstdio>

#include "book/decoder.h"
#include "builder/text/numbers.h"
#include "platform/cp437.h"

namespace bindery {

namespace {

std::string Hex(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", unsigned(b));
  return buf;
}

std::string Field(const char* name, const std::string& value) {
  std::string s = "  ";
  s += name;
  s += ":";
  while (s.size() < 24) s += ' ';
  return s + value + "\n";
}

const char* OutputLevelMeaning(uint8_t level) {
  switch (level) {
    case 1: return "printing only";
    case 2: return "printing and sending to a file";
    case 3: return "printing and sending to a file, of a marked block only";
    default: return "no printing, no sending to a file";
  }
}

}  // namespace

BookStatistics MeasureBook(const Book& book) {
  BookStatistics st;
  st.book_lines = book.LineCount();
  int stored = book.StoredLineCount();
  st.backdrop_lines = stored - st.book_lines;
  const bool large = book.layout() == ImageLayout::kLarge;
  const int indexed = large ? book.LargeIndexedLines() : kMaxStoredLines;
  if (large) st.text_area_used = long(book.LargeTextSize());
  for (int n = 1; n <= stored && n <= indexed; ++n) {
    // The text a line stands for: a run element's cells, a dictionary
    // word's characters, one byte for anything else a plain line holds.
    LineWalker walker(book, n);
    long text = 0;
    for (LinePiece piece; walker.Next(piece);)
      text += piece.kind == LinePiece::kRun ? piece.count : piece.kind == LinePiece::kText ? long(piece.text.size()) : 1;
    if (n <= st.book_lines) {
      if (IsRunLine(walker.kind())) ++st.run_lines;
      if (walker.verbatim()) ++st.verbatim_lines;
    }
    long stored_bytes = long(walker.StoredSize()) + 1;
    if (!large) {
      int which = n <= book.SplitLine() ? 0 : 1;
      long end = long(book.LineIndex(n)) + stored_bytes;
      if (end > st.block_used[which]) st.block_used[which] = end;
    }
    if (n <= st.book_lines) {
      st.text_bytes += text + 1;
      st.stored_bytes += stored_bytes;
    }
  }
  return st;
}

std::string DescribeBook(const Book& book) {
  BookStatistics st = MeasureBook(book);
  std::string s = "Header\n";
  s += Field("Title", "\"" + Cp437ToUtf8(book.BookTitle()) + "\"");
  s += Field("Left margin", std::to_string(book.LeftMargin()));
  s += Field("Colour scheme", std::to_string(book.SchemeNumber()));
  s += Field("Custom scheme", "bar " + Hex(book.U8(hdr::kCustomBar)) + ", normal " + Hex(book.U8(hdr::kCustomNormal)) +
                                  ", emphasis " + Hex(book.U8(hdr::kCustomEmphasis1)) + " " +
                                  Hex(book.U8(hdr::kCustomEmphasis2)) + " " + Hex(book.U8(hdr::kCustomEmphasis3)));
  s += Field("Menu colours", "area " + Hex(book.U8(hdr::kMenuArea)) + ", bar " + Hex(book.U8(hdr::kMenuBar)));
  s += Field("Menu style", std::to_string(book.MenuStyle()));
  s += Field("Output level", std::to_string(book.OutputLevel()) + " (" + OutputLevelMeaning(book.OutputLevel()) + ")");
  s += Field("Mark limit", std::to_string(book.MarkLimit()));
  uint8_t pb = book.PageBreakChar();
  s += Field("Page-break character", Hex(pb) + " '" + Cp437ToUtf8(std::string(1, char(pb))) + "'");
  s += Field("Dictionary", book.DictionaryOn() ? "on" : "off");
  s += Field("Backdrop", std::string(book.BackdropOn() ? "on, " : "off, ") + std::to_string(book.BackdropLineCount()) +
                             (book.BackdropLineCount() == 1 ? " line" : " lines"));
  s += Field("Lines", WithThousands(book.LineCount()) + " in the book, " + WithThousands(st.backdrop_lines) +
                          " of backdrop, " + WithThousands(book.StoredLineCount()) + " stored");
  if (book.layout() == ImageLayout::kClassic) s += Field("Split line", WithThousands(book.SplitLine()));
  for (int k = 1; k <= book.BannerLineCount() && k <= kMaxBannerLines; ++k)
    s += Field(("Banner line " + std::to_string(k)).c_str(), "\"" + Cp437ToUtf8(book.BannerLine(k)) + "\"");
  for (int k = 1; k <= book.InfoLineCount() && k <= kMaxInfoLines; ++k)
    s += Field(("Info line " + std::to_string(k)).c_str(), "\"" + Cp437ToUtf8(book.InfoLine(k)) + "\"");

  int names = book.SectionCount();
  int starts = book.SectionStartCount();
  s += "\nSections (" + std::to_string(names) + " names, " + std::to_string(starts) + " starts)\n";
  for (int k = 1; k <= std::max(names, starts) && k <= kMaxSectionStarts; ++k) {
    char row[32];
    std::snprintf(row, sizeof row, "  %3d  line %6d  ", k, k <= starts ? int(book.SectionStart(k)) : 0);
    s += row;
    s += k <= names && k <= kMaxSectionNames ? Cp437ToUtf8(book.SectionName(k)) : std::string();
    s += "\n";
  }

  s += "\nSize\n";
  if (book.layout() == ImageLayout::kClassic) {
    s += Field("Layout", "classic (two text blocks)");
    s += Field("First text block", WithThousands(st.block_used[0]) + " of " + WithThousands(long(kTextBlockSize)) + " bytes");
    s += Field("Second text block", WithThousands(st.block_used[1]) + " of " + WithThousands(long(kTextBlockSize)) + " bytes");
  } else {
    s += Field("Layout", "large (one text area, a 32-bit line index)");
    s += Field("Text area", WithThousands(st.text_area_used) + " of " + WithThousands(long(kMaxLargeTextBytes)) + " bytes");
  }
  s += Field("Text bytes", WithThousands(st.text_bytes));
  s += Field("Stored bytes", WithThousands(st.stored_bytes));
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.4f", st.Ratio());
  s += Field("Ratio", ratio);
  s += Field("Verbatim lines", WithThousands(st.verbatim_lines));
  s += Field("Run lines", WithThousands(st.run_lines));

  s += "\nDictionary (byte: entry)\n";
  for (int k = 0; k < int(kDictionaryEntries); ++k) {
    char head[16];
    std::snprintf(head, sizeof head, "  %3d: ", k + kFirstDictionaryByte);
    std::string cell = head;
    cell += "\"" + Cp437ToUtf8(book.DictionaryEntry(k)) + "\"";
    // Four entries a row; the padding counts characters, not UTF-8 bytes.
    size_t width = 7 + 2 + book.DictionaryEntry(k).size();
    // The last cell of a row ends the line: no trailing blanks.
    if (k % 4 != 3)
      while (width < 18) cell += ' ', ++width;
    s += cell;
    if (k % 4 == 3) s += "\n";
  }
  return s;
}

// ---- the Unicode layout ----

BookStatistics MeasureUnicodeBook(const Book& book) {
  BookStatistics st;
  const UnicodeImage& image = *book.Unicode();
  st.book_lines = book.LineCount();
  st.backdrop_lines = book.StoredLineCount() - book.LineCount();
  for (int n = 1; n <= book.LineCount(); ++n) {
    LineWalker walker(book, n);
    long text = 0;
    for (LinePiece piece; walker.Next(piece);)
      text += piece.kind == LinePiece::kRun    ? long(piece.count) * long(piece.text.size())
              : piece.kind == LinePiece::kText ? long(piece.text.size())
                                               : 1;
    if (IsRunLine(walker.kind())) ++st.run_lines;
    if (uline::IsProse(walker.unicode_kind())) ++st.prose_lines;
    st.text_bytes += text + 1;
  }
  st.stored_bytes = long(image.StoredTextSize() + image.StoredDictionarySize() + 8 * (image.BlockCount() + 1));
  return st;
}

std::string DescribeUnicodeBook(const Book& book) {
  const BookStatistics st = MeasureUnicodeBook(book);
  const UnicodeImage& image = *book.Unicode();
  const UnicodeSettings& u = image.settings();
  std::string s = "Header\n";
  s += Field("Title", "\"" + image.Title() + "\"");
  s += Field("Left margin", std::to_string(u.left_margin));
  s += Field("Text width", std::to_string(u.text_width));
  s += Field("Colour scheme", std::to_string(u.scheme_number));
  s += Field("Custom scheme", "bar " + Hex(u.custom[0]) + ", normal " + Hex(u.custom[1]) + ", emphasis " +
                                  Hex(u.custom[2]) + " " + Hex(u.custom[3]) + " " + Hex(u.custom[4]));
  s += Field("Menu colours", "area " + Hex(u.menu_area) + ", bar " + Hex(u.menu_bar));
  s += Field("Menu style", std::to_string(u.menu_style));
  s += Field("Output level", std::to_string(u.output_level) + " (" + OutputLevelMeaning(u.output_level) + ")");
  s += Field("Mark limit", std::to_string(u.mark_limit));
  s += Field("Backdrop", std::string(u.backdrop_on ? "on, " : "off, ") + WithThousands(st.backdrop_lines) +
                             (st.backdrop_lines == 1 ? " line" : " lines"));
  s += Field("Lines", WithThousands(st.book_lines) + " in the book, " + WithThousands(st.backdrop_lines) +
                          " of backdrop, " + WithThousands(long(image.StoredLineCount())) + " stored");
  for (size_t k = 0; k < image.BannerLines().size(); ++k)
    s += Field(("Banner line " + std::to_string(k + 1)).c_str(), "\"" + image.BannerLines()[k] + "\"");
  for (size_t k = 0; k < image.InfoLines().size(); ++k)
    s += Field(("Info line " + std::to_string(k + 1)).c_str(), "\"" + image.InfoLines()[k] + "\"");

  const std::vector<UnicodeSection>& sections = image.Sections();
  s += "\nSections (" + WithThousands(long(sections.size())) + ")\n";
  for (size_t k = 0; k < sections.size(); ++k) {
    char row[64];
    std::snprintf(row, sizeof row, "  %5zu  line %8u  level %u  ", k + 1, unsigned(sections[k].first_line),
                  unsigned(sections[k].level));
    // A level below the top stands in under the one above it.
    s += row + std::string(2 * size_t(sections[k].level - 1), ' ') + sections[k].name + "\n";
  }

  s += "\nSize\n";
  s += Field("Layout", "Unicode (UTF-8 in deflated blocks, a 32-bit line count)");
  s += Field("Blocks", WithThousands(long(image.BlockCount())) + " of " + Counted(image.LinesPerBlock(), "line"));
  s += Field("Dictionary", image.DictionarySize() == 0
                               ? std::string("none")
                               : WithThousands(long(image.DictionarySize())) + " bytes of text, stored in " +
                                     WithThousands(long(image.StoredDictionarySize())));
  s += Field("Text bytes", WithThousands(st.text_bytes));
  s += Field("Stored bytes", WithThousands(st.stored_bytes));
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.4f", st.Ratio());
  s += Field("Ratio", ratio);
  s += Field("Paragraph lines", WithThousands(st.prose_lines));
  s += Field("Run lines", WithThousands(st.run_lines));
  return s;
}

}  // namespace bindery
