/*
 * Turns headings, paragraphs, lists, quotes, code and tables into the finished lines of a
 * manuscript, each with the prefix of the containers open around it. The open containers form a
 * stack of frames, and the laying calls build a line from that stack in LayLine and hand it to
 * Push. Gaps, page breaks and names wait as pending state until Push receives a line to attach
 * them to, so they are requested before the line they belong to. Containers are closed in the
 * reverse order of opening, and Finish comes after the last line to settle what is still pending.
 */
#include "builder/text/block_layout.h"

#include <algorithm>

#include "book/book_image.h"
#include "builder/text/book_text.h"
#include "builder/text/wrap.h"
#include "unicode/grapheme.h"
#include "unicode/normalize.h"

namespace bindery {
namespace {

// A break is a flag on a text line, so a picture has nowhere to hold it. The marker tests can rely
// on the first characters because LayLine puts a blank before ordinary text that begins like a
// marker.
bool CanCarryPageBreak(const ManuscriptLine& line) {
  return line.kind == ManuscriptLine::Kind::kText && !line.text.starts_with(kScreenOnlyMarker) &&
         !line.text.starts_with(kProgramMarker);
}

}  // namespace

// The encoding, text width and left margin are read once here, so the settings must be complete
// before the layout is made.
BlockLayout::BlockLayout(Manuscript& out, std::vector<Diagnostic>& diagnostics, std::string file)
    : out_(out), diagnostics_(diagnostics), file_(std::move(file)), encoding_(out.settings.encoding) {
  const BookSettings& s = out.settings;
  width_ = s.text_width > 0 ? s.text_width : DefaultTextWidth(s.left_margin);
  // Never less than width_, so the room Table works out from it is at least Room().
  screen_room_ = std::max(width_, kScreenWidth - s.left_margin);
}

// Columns left for words beside the open frames. With a width_ of 60, a numbered item's 5 columns
// leave 55. The floor of kMinTextWidth wins in deep nesting, where prefix and words together may
// then pass width_.
int BlockLayout::Room() const {
  int used = 0;
  for (const Frame& f : frames_) used += VisibleWidth(f.rest, encoding_);
  return std::max(kMinTextWidth, width_ - used);
}

// The gap is flushed before the frame is pushed, so the blank line above a quote does not carry
// the quote's own bar.
void BlockLayout::OpenQuote() {
  FlushGap();
  const std::string bar = "  " + GlyphText(kQuoteBar, encoding_) + " ";
  frames_.push_back(Frame{bar, bar});
}

// A list adds no prefix of its own; its items do, through OpenItem. It is therefore closed by
// CloseList, apart from the frames that CloseContainer takes off.
void BlockLayout::OpenList(bool ordered, long long start, char delimiter, char numbering) {
  lists_.push_back(List{ordered, start, delimiter, numbering});
}

namespace {

// An item's number as the list writes it: letters run a..z, aa..az, ...;
// roman numerals up to 3999; anything else in digits.
std::string ItemNumber(long long n, char numbering) {
  // There is no letter for zero, hence the k - 1 in both places. For 28, 27 % 26 gives b and 27 /
  // 26 leaves 1, which puts a in front: ab. Numbers below 1 fall through to digits.
  if ((numbering == 'a' || numbering == 'A') && n >= 1) {
    std::string letters;
    for (long long k = n; k > 0; k = (k - 1) / 26) letters.insert(letters.begin(), char(numbering + (k - 1) % 26));
    return letters;
  }
  if ((numbering == 'i' || numbering == 'I') && n >= 1 && n < 4000) {
    static const std::pair<int, const char*> kNumerals[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                            {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                            {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                            {1, "i"}};
    std::string roman;
    long long rest = n;
    // Takes the largest value that still fits, so the table must stay in falling order with the
    // subtractive pairs in it: 14 takes x, then iv.
    for (const auto& [value, numeral] : kNumerals)
      for (; rest >= value; rest -= value) roman += numeral;
    if (numbering == 'I')
      for (char& c : roman) c = char(c - 'a' + 'A');
    return roman;
  }
  return std::to_string(n);
}

}  // namespace

void BlockLayout::CloseList() {
  if (!lists_.empty()) lists_.pop_back();
}

// The item's number or bullet goes on its first line only; later lines get blanks of the same
// width. Numbered markers are padded to 5 characters, so the words of items 9 and 10 start in the
// same column.
void BlockLayout::OpenItem() {
  std::string marker;
  if (!lists_.empty() && lists_.back().ordered) {
    marker = " " + ItemNumber(lists_.back().next, lists_.back().numbering) + lists_.back().delimiter + " ";
    while (marker.size() < 5) marker += ' ';
  } else {
    // Counts bulleted lists only, so a bulleted list inside a numbered one still starts with the
    // first bullet. The clamp gives an item outside any list that bullet too.
    size_t depth = 0;
    for (const List& l : lists_) depth += l.ordered ? 0 : 1;
    marker = " " + GlyphText(kBullets[std::clamp(depth, size_t(1), sizeof kBullets) - 1], encoding_) + " ";
  }
  if (!lists_.empty()) ++lists_.back().next;
  // Measured in columns, not bytes, since a bullet in UTF-8 can take several bytes but the blanks
  // below it must match what is seen.
  frames_.push_back(Frame{marker, std::string(size_t(VisibleWidth(marker, encoding_)), ' ')});
}

// The count must not be negative, as it becomes an unsigned string length.
void BlockLayout::OpenIndent(int columns) {
  frames_.push_back(Frame{std::string(size_t(columns), ' '), std::string(size_t(columns), ' ')});
}

void BlockLayout::CloseContainer() {
  if (!frames_.empty()) frames_.pop_back();
}

// Quote bars run on through a blank line, while the blanks after the last bar are dropped. Inside
// lists alone the result is empty.
std::string BlockLayout::BlankPrefix() const {
  std::string prefix;
  for (const Frame& f : frames_) prefix += f.rest;
  while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
  return prefix;
}

// A gap is one flag, so it yields at most one blank line, and none at the top of the manuscript.
// The prefix comes from the frames open now, not from those open when the gap was asked for.
void BlockLayout::FlushGap() {
  if (pending_gap_ && !out_.lines.empty()) {
    ManuscriptLine blank;
    blank.text = BlankPrefix();
    blank.source_line = out_.lines.back().source_line;
    out_.lines.push_back(blank);
  }
  pending_gap_ = false;
}

// The gap goes first: the blank line may have to carry the page break, and the names must get the
// index of the real line after it. A name already in its map keeps its earlier line.
void BlockLayout::Push(ManuscriptLine line) {
  FlushGap();
  if (break_pending_) PlacePageBreak(line);
  for (auto& [names, name] : pending_names_) names->emplace(name, int(out_.lines.size()));
  pending_names_.clear();
  out_.lines.push_back(std::move(line));
}

// Tries the new line first, then the line just before it. A screen-only line leaves the break
// pending for the next one.
void BlockLayout::PlacePageBreak(ManuscriptLine& line) {
  if (line.kind == ManuscriptLine::Kind::kText && line.text.starts_with(kScreenOnlyMarker)) return;
  break_pending_ = false;
  if (CanCarryPageBreak(line)) {
    line.page_break = true;
    return;
  }
  // Only a line added since the break was asked for will do. If 10 lines stood then and a gap made
  // it 11, the blank can carry the break; with still 10, the last line belongs before the break.
  if (out_.lines.size() > lines_before_break_ && CanCarryPageBreak(out_.lines.back())) {
    out_.lines.back().page_break = true;
    return;
  }
  if (break_quiet_) return;
  const char* what = line.kind != ManuscriptLine::Kind::kText ? "the picture" : "the program entry";
  Warn(break_place_,
       std::string("this page break is lost: ") + what + " after it cannot start a page, and no gap stands before it");
}

void BlockLayout::Line(std::string_view text, int source_line, std::string_view marker) {
  LayLine(text, source_line, marker, ManuscriptLine::Flow::kFixed);
}

// Code is not wrapped at words but cut at the stored line's limit, and each piece repeats the
// indent. With a room of 10, 24 plain characters become pieces of 10, 10 and 4.
void BlockLayout::CodeLine(std::string_view code, int source_line, int indent) {
  const std::string pad(size_t(std::max(indent, 0)), ' ');
  int prefix = 0;
  // A piece may be laid with a frame's first prefix or its later one, so the wider of the two is
  // reserved.
  for (const Frame& f : frames_)
    prefix += std::max(VisibleWidth(f.first, encoding_), VisibleWidth(f.rest, encoding_));
  const int room = std::max(1, kMaxLineLength - prefix - int(pad.size()));
  const int columns = VisibleWidth(code, encoding_);
  if (columns <= room) return Line(pad + std::string(code), source_line);
  // Cut between characters (clusters in UTF-8), each piece as wide as the
  // room allows.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  int width = 0;
  for (size_t i = 0; i < code.size();) {
    const size_t next = encoding_ == BookEncoding::kUtf8 ? NextGraphemeBoundary(code, i) : i + 1;
    const int w = VisibleWidth(code.substr(i, next - i), encoding_);
    // The test i > start prevents empty pieces: a character wider than the room gets a piece to
    // itself.
    if (width + w > room && i > start) {
      pieces.push_back(code.substr(start, i - start));
      start = i;
      width = 0;
    }
    width += w;
    i = next;
  }
  pieces.push_back(code.substr(start));
  Warn(Place{source_line, 0},
       "a code line is " + std::to_string(columns) +
           (encoding_ == BookEncoding::kUtf8 ? " columns" : " characters") + " long, more than the " +
           std::to_string(room) + " a stored line holds beside its indent; it goes on over " +
           std::to_string(pieces.size()) + " lines");
  for (std::string_view piece : pieces) Line(pad + std::string(piece), source_line);
}

// The order of steps matters: prefix, marker guard, length limit, link extraction, then Push.
// words_at is the offset within text where its words begin.
void BlockLayout::LayLine(std::string_view text, int source_line, std::string_view marker, ManuscriptLine::Flow flow,
                          size_t words_at) {
  // The marker goes before the frames' prefixes because it is recognised only at the very start of
  // a line.
  std::string line(marker);
  for (Frame& f : frames_) {
    line += f.used ? f.rest : f.first;
    f.used = true;
  }
  // A byte offset to the first word, past marker and prefixes; it has to move whenever something
  // is inserted before the words.
  size_t lead = line.size() + words_at;
  line += text;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Text that happens to start like a marker would be hidden or run.
  if (marker.empty() && (line.starts_with(kProgramMarker) || line.starts_with(kScreenOnlyMarker))) {
    line.insert(line.begin(), ' ');
    ++lead;
  }
  // A filled line is cut rather than refused: only a word or a code line
  // longer than a stored line runs past it.
  if (encoding_ == BookEncoding::kCp437 && line.size() > size_t(kMaxLineLength)) {
    Warn(Place{source_line, 0}, "a line is " + std::to_string(line.size()) +
                                    " characters long; the book keeps the first " + std::to_string(kMaxLineLength));
    line.resize(size_t(kMaxLineLength));
  }
  if (encoding_ == BookEncoding::kUtf8) {
    // A mark that came in apart from its letter (an entity, say) joins it.
    line = ToNfc(line);
    const int columns = VisibleWidth(line, encoding_);
    // Columns and bytes are limited separately, since a narrow cluster with many combining marks
    // can use up the bytes first.
    if (columns > kMaxLineLength || line.size() > size_t(kMaxUnicodeTextBytes)) {
      // Cut between characters, as many as the line holds.
      size_t keep = 0;
      int width = 0;
      for (size_t i = 0; i < line.size();) {
        const size_t next = NextGraphemeBoundary(line, i);
        width += VisibleWidth(std::string_view(line).substr(i, next - i), encoding_);
        if (width > kMaxLineLength || next > size_t(kMaxUnicodeTextBytes)) break;
        keep = i = next;
      }
      Warn(Place{source_line, 0}, "a line is " + std::to_string(columns) + " columns (" + std::to_string(line.size()) +
                                      " bytes) long; the book keeps the first " +
                                      std::to_string(VisibleWidth(std::string_view(line).substr(0, keep), encoding_)) +
                                      " columns");
      line.resize(keep);
    }
  }
  // Links are taken after any cut, so their offsets fit the text that is stored.
  TakeLinks(line, lead);
  ManuscriptLine ml;
  ml.text = std::move(line);
  ml.source_line = source_line;
  if (encoding_ == BookEncoding::kUtf8 && flow != ManuscriptLine::Flow::kFixed) {
    // A lead longer than its length byte holds (with a page break before
    // it), or text cut short inside it, keeps the line as it is.
    if (lead < 255 && lead <= ml.text.size()) {
      ml.flow = flow;
      ml.lead = uint8_t(lead);
    }
  }
  std::vector<LaidLink> found = std::move(line_links_);
  line_links_.clear();
  Push(std::move(ml));
  for (LaidLink& l : found) {
    // Known only after Push, which may have put a blank line in first.
    l.line = int(out_.lines.size()) - 1;
    laid_links_.push_back(std::move(l));
  }
}

// Removes the link characters and records each link as a byte range of the text that remains: a
// start after "see ", then "abc" and an end, gives 4 to 7. Starts take their targets in order; one
// with no target left is removed without making a link.
void BlockLayout::TakeLinks(std::string& text, size_t lead) {
  if (text.find_first_of(std::string{kLinkStart, kLinkEnd}) == std::string::npos && !link_open_) return;
  std::string kept;
  kept.reserve(text.size());
  size_t from = 0;
  auto close = [&](size_t to) {
    if (to > from) line_links_.push_back(LaidLink{0, int(from), int(to), open_target_});
    link_open_ = false;
  };
  // A link carried over from the line above resumes after the prefix, so a quote bar or indent is
  // not part of it.
  if (link_open_) from = std::min(lead, text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kLinkStart) {
      if (link_open_) close(kept.size());
      if (next_target_ < link_targets_.size()) {
        open_target_ = link_targets_[next_target_++];
        link_open_ = true;
        from = kept.size();
      }
    } else if (c == kLinkEnd) {
      if (link_open_) close(kept.size());
    } else {
      kept.push_back(c);
    }
  }
  if (link_open_) {
    // The link goes on on the next line of its paragraph.
    close(kept.size());
    // close() has just cleared the flag; setting it again lets the next line continue with the
    // same open_target_.
    link_open_ = true;
  }
  text = std::move(kept);
}

// link_targets holds one target for each link start in text, in the same order.
void BlockLayout::Paragraph(std::string_view text, int source_line, std::vector<std::string> link_targets) {
  link_targets_ = std::move(link_targets);
  next_target_ = 0;
  link_open_ = false;
  // Clears the link state on either return, so a link left unclosed cannot run on into the next
  // block.
  struct Done {
    BlockLayout& b;
    ~Done() {
      b.link_targets_.clear();
      b.link_open_ = false;
    }
  } done{*this};
  if (encoding_ == BookEncoding::kCp437) {
    for (const std::string& line : WrapText(text, Room(), encoding_)) Line(line, source_line);
    return;
  }
  for (const FilledLine& line : FillUnicode(text, Room(), Room(), true)) {
    // The flow records how a line joins the one before it, so that the paragraph can be put
    // together again and filled to another width.
    ManuscriptLine::Flow flow = line.joint == FilledLine::Joint::kStart   ? ManuscriptLine::Flow::kParagraph
                                : line.joint == FilledLine::Joint::kBlank ? ManuscriptLine::Flow::kAfterBlank
                                                                          : ManuscriptLine::Flow::kJoined;
    // An empty line (a forced break with nothing before the next) is no prose.
    if (line.text.empty()) flow = ManuscriptLine::Flow::kFixed;
    LayLine(line.text, source_line, {}, flow);
  }
}

// Returns the index of the heading's first line. Without the early flush, Push would add the gap's
// blank line at that index.
int BlockLayout::Heading(std::string_view text, int level, int source_line) {
  // The section starts at its heading, not at the gap above it.
  FlushGap();
  const int first_line = int(out_.lines.size());
  int widest = 0;
  for (const std::string& line : WrapText(kStrongOn + std::string(text) + kStrongOff, Room(), encoding_)) {
    Line(line, source_line);
    // Measured without the frames' prefixes, which LayLine adds to the rule as well. Heading lines
    // of 40 and 25 columns get a rule of 40.
    widest = std::max(widest, VisibleWidth(line, encoding_));
  }
  if (level <= 2) {
    const std::string glyph = GlyphText(level == 1 ? kSectionRuleChar : kRuleChar, encoding_);
    std::string rule;
    for (int k = 0; k < widest; ++k) rule += glyph;
    // Outside any container the rule is the heading's own, which a reader
    // laying the heading out again draws to its new width.
    LayLine(rule, source_line, {}, frames_.empty() ? ManuscriptLine::Flow::kHeadingRule : ManuscriptLine::Flow::kFixed);
  }
  Gap();
  return first_line;
}

void BlockLayout::Rule(int source_line) {
  const std::string glyph = GlyphText(kRuleChar, encoding_);
  std::string rule;
  for (int k = 0; k < Room(); ++k) rule += glyph;
  Line(rule, source_line);
  Gap();
}

void BlockLayout::Table(const TableLayoutInput& table, int source_line) {
  // Tables may use the screen's room where it exceeds the text width: with width_ 60, screen_room_
  // 76 and a Room() of 55, the table gets 71.
  for (const std::string& line : LayOutTable(table, Room() + screen_room_ - width_, encoding_)) Line(line, source_line);
  Gap();
}

// The line gets no prefix and no length limit here, but a pending gap, page break or name still
// applies to it.
void BlockLayout::Stored(ManuscriptLine line) { Push(std::move(line)); }

// Only notes the request; Push places it. It replaces a quiet break from StartPage, so losing it
// will be reported.
void BlockLayout::BreakPage(Place where) {
  break_pending_ = true;
  break_quiet_ = false;
  break_place_ = where;
  lines_before_break_ = out_.lines.size();
}

// Asks for a new page without a warning if none can be started. An explicit break already waiting
// is kept, along with its place for the warning.
void BlockLayout::StartPage() {
  if (break_pending_ && !break_quiet_) return;
  break_pending_ = true;
  break_quiet_ = true;
  lines_before_break_ = out_.lines.size();
}

// Keeps a pointer to the map, which must live until the next line is pushed or Finish is called.
void BlockLayout::NameNextLine(std::map<std::string, int>& names, std::string name) {
  pending_names_.push_back({&names, std::move(name)});
}

// Names still waiting have no line to point to and are dropped.
void BlockLayout::Finish() {
  if (break_pending_ && !break_quiet_) Warn(break_place_, "this page break has no line after it to start a page");
  break_pending_ = false;
  pending_names_.clear();
  // The printer ignores a break before anything has been printed on the page.
  for (const ManuscriptLine& line : out_.lines) {
    if (line.page_break) Warn(Place{line.source_line, 0}, "a page break before the first printed line breaks no page");
    // Stops at the first line that is not screen-only, after checking that line too; breaks
    // further down have something printed before them.
    if (line.kind != ManuscriptLine::Kind::kText || !line.text.starts_with(kScreenOnlyMarker)) return;
  }
}

void BlockLayout::Warn(Place where, std::string message) {
  Diagnostic d{file_, where.line, where.column, std::move(message)};
  d.warning = true;
  diagnostics_.push_back(std::move(d));
}

}  // namespace bindery
