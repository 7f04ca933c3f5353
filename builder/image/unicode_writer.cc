/*
 * Binds a manuscript into the Unicode payload in stages and goes no further once a stage has found
 * an error. WriteUnicodeImage checks the settings, sections and line counts, has MakeUnicodeBook
 * convert the manuscript, checks each stored line, then writes the payload and opens it again as a
 * Book to confirm and measure it. StoreUnicodeLine fixes the bytes of a line, and MakeUnicodeBook
 * counts link offsets in those bytes, so the two must change together.
 */
#include "builder/image/unicode_writer.h"

#include <algorithm>

#include "builder/image/book_checks.h"
#include "builder/image/book_report.h"
#include "builder/image/line_coder.h"
#include "builder/text/numbers.h"
#include "platform/cp437.h"

namespace bindery {

namespace {

// A run's kind is settled first, so flow matters for text lines only.
char KindOf(const ManuscriptLine& line) {
  switch (line.kind) {
    case ManuscriptLine::Kind::kAttributedRun: return uline::kAttributedRun;
    case ManuscriptLine::Kind::kUnattributedRun: return uline::kUnattributedRun;
    case ManuscriptLine::Kind::kText: break;
  }
  switch (line.flow) {
    case ManuscriptLine::Flow::kParagraph: return uline::kProseStart;
    case ManuscriptLine::Flow::kAfterBlank: return uline::kProseAfterBlank;
    case ManuscriptLine::Flow::kJoined: return uline::kProseJoined;
    // A page break is for a line of text to carry.
    case ManuscriptLine::Flow::kHeadingRule: return line.page_break ? uline::kFixed : uline::kRule;
    case ManuscriptLine::Flow::kFixed: break;
  }
  return uline::kFixed;
}

// The stored lines the book has, for messages about one: the book's own,
// then the backdrop's.
const ManuscriptLine& StoredLine(const Manuscript& m, size_t i) {
  // The order must match the one in which MakeUnicodeBook pushes lines, or a message would name
  // the wrong source line. i must be below the two sizes added together.
  return i < m.lines.size() ? m.lines[i] : m.backdrop[i - m.lines.size()];
}

}  // namespace

std::string StoreUnicodeLine(const ManuscriptLine& line) {
  const char kind = KindOf(line);
  std::string out(1, kind);
  if (uline::IsRun(kind)) {
    // Cells of one character in one attribute, however many, are one element.
    for (size_t i = 0; i < line.run.size();) {
      const RunCell& cell = line.run[i];
      // A character of 0 means the cell has only its CP437 byte. Comparing after the conversion
      // lets a cell given one way merge with one given the other way.
      const char32_t c = cell.character ? cell.character : Cp437ToUnicode(cell.ch);
      uint32_t count = 0;
      // Starts at the cell itself, which matches, so i moves on by at least one and the outer loop
      // ends.
      for (; i < line.run.size(); ++i) {
        const RunCell& next = line.run[i];
        const char32_t d = next.character ? next.character : Cp437ToUnicode(next.ch);
        if (d != c || (kind == uline::kAttributedRun && next.attr != cell.attr)) break;
        count += uint32_t(std::max(next.count, 0));
      }
      // An element of no cells is left out, yet an empty cell of another character still keeps its
      // neighbours apart.
      if (count == 0) continue;
      if (kind == uline::kAttributedRun) out.push_back(char(cell.attr));
      AppendUtf8(out, c);
      AppendVarint(out, count);
    }
    return out;
  }
  // The page break counts into the lead, so a lead of 2 is stored as 3. The cap keeps 255 + 1 from
  // wrapping to 0 in the single byte.
  if (uline::IsProse(kind)) out.push_back(char(std::min<int>(line.lead + (line.page_break ? 1 : 0), 255)));
  // The page break stands first, before the lead of a paragraph's line,
  // where a reader filling the paragraph again keeps it.
  if (line.page_break) out.push_back(char(kUnicodePageBreak));
  out += line.text;
  return out;
}

// Settings and levels are cast to narrower fields without a check here, so WriteUnicodeImage calls
// CheckSettings and CheckSections before this.
UnicodeBook MakeUnicodeBook(const Manuscript& m) {
  const BookSettings& s = m.settings;
  UnicodeBook book;
  UnicodeSettings& u = book.settings;
  u.left_margin = uint8_t(s.left_margin);
  u.scheme_number = uint8_t(s.scheme_number);
  u.custom = {s.custom_bar, s.custom_normal, s.custom_emphasis1, s.custom_emphasis2, s.custom_emphasis3};
  u.menu_area = s.menu_area;
  u.menu_bar = s.menu_bar;
  u.output_level = uint8_t(s.output_level);
  u.backdrop_on = !m.backdrop.empty();
  u.mark_limit = uint16_t(s.mark_limit);
  // A width of 0 or less means none was set, and the default then depends on the left margin.
  u.text_width = uint16_t(s.text_width > 0 ? s.text_width : DefaultTextWidth(s.left_margin));
  u.menu_style = uint32_t(s.menu_style);
  book.title = s.title;
  book.banner_lines = s.banner_lines;
  book.info_lines = s.info_lines;
  // Lines count from 0 in the manuscript and from 1 in the book, for sections and links alike.
  for (const ManuscriptSection& sec : m.sections)
    book.sections.push_back(UnicodeSection{uint32_t(sec.first_line + 1), uint8_t(sec.level), sec.name});
  book.lines.reserve(m.lines.size() + m.backdrop.size());
  for (const ManuscriptLine& l : m.lines) book.lines.push_back(StoreUnicodeLine(l));
  for (const ManuscriptLine& l : m.backdrop) book.lines.push_back(StoreUnicodeLine(l));
  // Leaves the backdrop out: 4 lines of text and 1 of backdrop give a count of 4 with 5 stored,
  // and the lines past the count are the backdrop.
  book.line_count = uint32_t(m.lines.size());
  for (const ManuscriptLink& l : m.links) {
    // A link that does not fit its line is dropped without a message. The end may equal the text's
    // size, as it stands one past the last byte.
    if (l.line < 0 || size_t(l.line) >= m.lines.size() || l.from < 0 || l.from > l.to ||
        size_t(l.to) > m.lines[size_t(l.line)].text.size())
      continue;
    const ManuscriptLine& line = m.lines[size_t(l.line)];
    if (line.kind != ManuscriptLine::Kind::kText) continue;
    // The line's text follows its kind byte, the length of its lead (prose)
    // and a page break.
    const size_t before = 1 + (uline::IsProse(KindOf(line)) ? 1 : 0) + (line.page_break ? 1 : 0);
    // Both offsets are stored in 16 bits; since from is not above to, checking the end covers
    // both.
    if (before + size_t(l.to) > 0xFFFF) continue;
    UnicodeLink link;
    link.line = uint32_t(l.line + 1);
    // A paragraph's line that starts a page has 3 bytes before its text, so 2 to 5 in the text
    // becomes 5 to 8 in the stored line.
    link.from = uint16_t(before + size_t(l.from));
    link.to = uint16_t(before + size_t(l.to));
    if (l.kind == ManuscriptLink::Kind::kOutside) {
      link.kind = UnicodeLink::kOutside;
      link.address = l.address;
    } else {
      // The target must be one of the book's own lines; a backdrop line cannot be one.
      if (l.target_line < 0 || size_t(l.target_line) >= m.lines.size()) continue;
      link.kind = l.kind == ManuscriptLink::Kind::kNote ? UnicodeLink::kNote : UnicodeLink::kInside;
      link.target_line = uint32_t(l.target_line + 1);
    }
    book.links.push_back(std::move(link));
  }
  // Orders links by line and then by start; those that share both keep the manuscript's order.
  std::stable_sort(book.links.begin(), book.links.end(), [](const UnicodeLink& a, const UnicodeLink& b) {
    return a.line != b.line ? a.line < b.line : a.from < b.from;
  });
  return book;
}

bool WriteUnicodeImage(const Manuscript& m, const std::string& file, ImageResult& out,
                       std::vector<Diagnostic>& diags) {
  out.layout = ImageLayout::kUnicode;
  // The caller's list may already hold errors, so failed looks only at what was added since, and
  // warnings do not count.
  const size_t errors_before = diags.size();
  auto failed = [&] {
    return std::any_of(diags.begin() + long(errors_before), diags.end(), [](const Diagnostic& d) { return !d.warning; });
  };
  CheckSettings(m, file, kUnicodeCapacities, diags);
  CheckSections(m, file, kUnicodeCapacities, diags);
  if (m.lines.empty()) AddError(diags, file, 0, "the manuscript holds no text to bind");
  const long stored_count = long(m.lines.size() + m.backdrop.size());
  // The backdrop shares the limit, so the message points at the first line of text that no longer
  // fits beside it: with a limit of 1,000 and 10 backdrop lines, that is index 990. The min keeps
  // the unsigned subtraction from wrapping.
  if (stored_count > long(kMaxUnicodeLines))
    AddError(diags, file, SourceLineOf(m, size_t(kMaxUnicodeLines) - std::min(m.backdrop.size(), size_t(kMaxUnicodeLines))),
             "the book has " + WithThousands(stored_count) + " lines; it holds at most " +
                 WithThousands(long(kMaxUnicodeLines)) + ": " + Excess(stored_count, long(kMaxUnicodeLines), "line"));
  if (m.backdrop.size() > 255)
    AddError(diags, file, 0,
             "the backdrop has " + std::to_string(m.backdrop.size()) + " lines; it holds at most 255: " +
                 Excess(long(m.backdrop.size()), 255, "line"));
  if (failed()) return false;

  UnicodeBook book = MakeUnicodeBook(m);
  for (size_t i = 0; i < book.lines.size(); ++i) {
    const ManuscriptLine& l = StoredLine(m, i);
    if (l.kind == ManuscriptLine::Kind::kText && HasUnclosedProgramMarker(l.text))
      AddError(diags, file, l.source_line, kUnclosedProgramMessage);
    // The stored form is measured, kind byte included: 4,096 characters of plain text take 4,097
    // bytes and are refused.
    if (book.lines[i].size() > kMaxUnicodeLineBytes)
      AddError(diags, file, l.source_line,
               "a line takes " + WithThousands(long(book.lines[i].size())) + " bytes; a line holds at most " +
                   WithThousands(long(kMaxUnicodeLineBytes)) + ": " +
                   Excess(long(book.lines[i].size()), long(kMaxUnicodeLineBytes), "byte"));
  }
  if (failed()) return false;

  std::string error;
  std::optional<std::vector<uint8_t>> payload = WriteUnicodePayload(book, error);
  if (!payload) {
    AddError(diags, file, 0, error);
    return false;
  }
  // Reading the payload back catches a book that was written but cannot be opened, before out
  // receives any of it.
  const Book bound(*payload, ImageLayout::kUnicode);
  if (!bound.UnicodeProblem().empty()) {
    AddError(diags, file, 0, "the book could not be written: " + bound.UnicodeProblem());
    return false;
  }
  out.stats = MeasureBook(bound);
  out.fit.known = true;
  out.fit.stored_bytes = out.stats.stored_bytes;
  // The payload's length is a 32-bit number of the trailer.
  out.fit.bytes_left = long(0xFFFFFFFFu) - long(payload->size());
  // Comes last because the size is read from payload above; on a failure out.payload keeps what it
  // held.
  out.payload = std::move(*payload);
  return true;
}

}  // namespace bindery
