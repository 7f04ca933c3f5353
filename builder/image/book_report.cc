/*
 * Turns a finished book into a readable report. MeasureBook walks the stored lines with a
 * LineWalker each and adds up their sizes and kinds; DescribeBook calls it first, then appends
 * header, sections and sizes to one string, and for a book that is not Unicode the dictionary as
 * well. Both read the book without changing it, and both branch on whether it is Unicode and on
 * its layout, since the figures that make sense differ.
 */
#include "builder/image/book_report.h"

#include <cstdio>

#include "book/decoder.h"
#include "builder/text/numbers.h"
#include "platform/cp437.h"

namespace bindery {

namespace {

std::string Hex(uint8_t b) {
  // The text takes four characters and a terminator, so eight bytes are ample. The argument is
  // widened because %X expects an unsigned int.
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", unsigned(b));
  return buf;
}

// Values line up at column 24: "Title" takes 2 + 5 + 1 = 8 characters and gets 16 blanks. A label
// of 21 characters or more gets no blank at all and its value follows the colon directly.
std::string Field(const char* name, const std::string& value) {
  std::string s = "  ";
  s += name;
  s += ":";
  while (s.size() < 24) s += ' ';
  return s + value + "\n";
}

// Level 0 and any value above 3 share the default text.
const char* OutputLevelMeaning(uint8_t level) {
  switch (level) {
    case 1: return "printing only";
    case 2: return "printing and sending to a file";
    case 3: return "printing and sending to a file, of a marked block only";
    default: return "no printing, no sending to a file";
  }
}

// The text a line stands for: a run element's cells (of a Unicode book, the
// bytes of its character each), a dictionary word's characters, one byte
// for anything else a plain line holds.
long Measured(LineWalker& walker) {
  // The walk uses the walker up, so every line needs a fresh one. A run of 40 cells counts 40 in a
  // CP437 book, but 120 in a Unicode book if its character takes three bytes.
  long text = 0;
  for (LinePiece piece; walker.Next(piece);)
    text += piece.kind == LinePiece::kRun    ? long(piece.count) * (walker.utf8() ? long(piece.text.size()) : 1)
            : piece.kind == LinePiece::kText ? long(piece.text.size())
                                             : 1;
  return text;
}

}  // namespace

BookStatistics MeasureBook(const Book& book) {
  BookStatistics st;
  st.book_lines = book.LineCount();
  int stored = book.StoredLineCount();
  // Stored lines are numbered with the book's own lines first and the backdrop after them, so what
  // exceeds LineCount() is backdrop.
  st.backdrop_lines = stored - st.book_lines;
  if (book.IsUnicode()) {
    // The text as the lines hold it; stored are the compressed blocks,
    // their index and the dictionary, all that the text takes.
    const UnicodeImage& image = *book.Unicode();
    // Line numbers start at 1. Each line adds one byte beyond its text, so an empty line still
    // counts 1.
    for (int n = 1; n <= st.book_lines; ++n) {
      LineWalker walker(book, n);
      st.text_bytes += Measured(walker) + 1;
      if (IsRunLine(walker.kind())) ++st.run_lines;
      if (uline::IsProse(walker.unicode_kind())) ++st.prose_lines;
    }
    // The index has one 8-byte entry more than there are blocks: 10 blocks take 88 bytes. The
    // figures for verbatim lines, text blocks and text area keep their initial values, as the
    // function returns here.
    st.stored_bytes = long(image.StoredTextSize() + image.StoredDictionarySize() + 8 * (image.BlockCount() + 1));
    return st;
  }
  const bool large = book.layout() == ImageLayout::kLarge;
  // The loop below stops at this bound even if the book states more stored lines, so no line
  // without an index entry is looked up.
  const int indexed = large ? book.LargeIndexedLines() : kMaxStoredLines;
  if (large) st.text_area_used = long(book.LargeTextSize());
  for (int n = 1; n <= stored && n <= indexed; ++n) {
    LineWalker walker(book, n);
    const long text = Measured(walker);
    // Backdrop lines are walked because they take up room in the text blocks, but they stay out of
    // the run, verbatim, text and stored totals, which describe the book's own lines.
    if (n <= st.book_lines) {
      if (IsRunLine(walker.kind())) ++st.run_lines;
      if (walker.verbatim()) ++st.verbatim_lines;
    }
    long stored_bytes = long(walker.StoredSize()) + 1;
    // Use of a block is the furthest end of any line in it, not a sum, so the order of lines does
    // not matter. A line at offset 100 with a stored size of 20 ends at 121; another ending at 90
    // leaves that figure alone.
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
  const bool unicode = book.IsUnicode();
  std::string s = "Header\n";
  s += Field("Title", "\"" + book.TitleText() + "\"");
  s += Field("Left margin", std::to_string(book.LeftMargin()));
  if (unicode) s += Field("Text width", std::to_string(book.TextWidth()));
  s += Field("Colour scheme", std::to_string(book.SchemeNumber()));
  s += Field("Custom scheme", "bar " + Hex(book.CustomColour(0)) + ", normal " + Hex(book.CustomColour(1)) +
                                  ", emphasis " + Hex(book.CustomColour(2)) + " " + Hex(book.CustomColour(3)) + " " +
                                  Hex(book.CustomColour(4)));
  s += Field("Menu colours", "area " + Hex(book.MenuArea()) + ", bar " + Hex(book.MenuBar()));
  s += Field("Menu style", std::to_string(book.MenuStyleNumber()));
  s += Field("Output level", std::to_string(book.OutputLevel()) + " (" + OutputLevelMeaning(book.OutputLevel()) + ")");
  s += Field("Mark limit", std::to_string(book.MarkLimit()));
  if (!unicode) {
    // The byte is CP437 while the report is UTF-8, hence the conversion; the hex value still
    // identifies a character that does not print.
    uint8_t pb = book.PageBreakChar();
    s += Field("Page-break character", Hex(pb) + " '" + Cp437ToUtf8(std::string(1, char(pb))) + "'");
    s += Field("Dictionary", book.DictionaryOn() ? "on" : "off");
  }
  s += Field("Backdrop", std::string(book.BackdropOn() ? "on, " : "off, ") + WithThousands(book.BackdropLineCount()) +
                             (book.BackdropLineCount() == 1 ? " line" : " lines"));
  s += Field("Lines", WithThousands(book.LineCount()) + " in the book, " + WithThousands(st.backdrop_lines) +
                          " of backdrop, " + WithThousands(book.StoredLineCount()) + " stored");
  if (book.layout() == ImageLayout::kClassic) s += Field("Split line", WithThousands(book.SplitLine()));
  // The second bound keeps a count read from the book from asking for a line beyond the layout's
  // maximum. The information lines below follow the same rule.
  for (int k = 1; k <= book.BannerLineCount() && k <= kMaxBannerLines; ++k)
    s += Field(("Banner line " + std::to_string(k)).c_str(), "\"" + book.BannerText(k) + "\"");
  for (int k = 1; k <= book.InfoLineCount() && k <= kMaxInfoLines; ++k)
    s += Field(("Info line " + std::to_string(k)).c_str(), "\"" + book.InfoText(k) + "\"");

  const int names = book.SectionCount();
  if (unicode) {
    s += "\nSections (" + WithThousands(names) + ")\n";
    for (int k = 1; k <= names; ++k) {
      // Only numbers go into the buffer, at most 53 bytes with the terminator; the section name
      // has no such bound and is appended to the string instead.
      char row[64];
      // Level 3 is indented by four blanks. A level of 0 would give -1, which as a size_t asks for
      // an enormous string, so it is raised to 0 below.
      std::snprintf(row, sizeof row, "  %5d  line %8d  level %d  ", k, book.SectionStart(k), book.SectionLevel(k));
      // A level below the top stands in under the one above it.
      s += row + std::string(2 * size_t(std::max(book.SectionLevel(k) - 1, 0)), ' ') + book.SectionText(k) + "\n";
    }
  } else {
    int starts = book.SectionStartCount();
    s += "\nSections (" + std::to_string(names) + " names, " + std::to_string(starts) + " starts)\n";
    for (int k = 1; k <= std::max(names, starts) && k <= kMaxSectionStarts; ++k) {
      char row[32];
      std::snprintf(row, sizeof row, "  %3d  line %6d  ", k, k <= starts ? int(book.SectionStart(k)) : 0);
      s += row;
      s += k <= names && k <= kMaxSectionNames ? Cp437ToUtf8(book.SectionName(k)) : std::string();
      s += "\n";
    }
  }

  s += "\nSize\n";
  if (unicode) {
    const UnicodeImage& image = *book.Unicode();
    s += Field("Layout", "Unicode (UTF-8 in deflated blocks, a 32-bit line count)");
    s += Field("Blocks", WithThousands(long(image.BlockCount())) + " of " + Counted(image.LinesPerBlock(), "line"));
    s += Field("Dictionary", image.DictionarySize() == 0
                                 ? std::string("none")
                                 : WithThousands(long(image.DictionarySize())) + " bytes of text, stored in " +
                                       WithThousands(long(image.StoredDictionarySize())));
  } else if (book.layout() == ImageLayout::kClassic) {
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
  if (unicode) {
    s += Field("Paragraph lines", WithThousands(st.prose_lines));
  } else {
    s += Field("Verbatim lines", WithThousands(st.verbatim_lines));
  }
  s += Field("Run lines", WithThousands(st.run_lines));
  // The listing below gives one entry per dictionary byte, which a Unicode book does not have; its
  // dictionary was summed up by size above.
  if (unicode) return s;

  s += "\nDictionary (byte: entry)\n";
  // Entries are stored from 0, but the number printed is the byte that stands for the entry in the
  // text.
  for (int k = 0; k < int(kDictionaryEntries); ++k) {
    char head[16];
    std::snprintf(head, sizeof head, "  %3d: ", k + kFirstDictionaryByte);
    std::string cell = head;
    // The cell opens with 7 characters of number and colon, then two quotes and the entry. An
    // entry of 3 characters makes 12 and gets 6 blanks to reach 18; one of 9 or more gets none.
    // The entry is measured before conversion, while one byte is still one character.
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

}  // namespace bindery
