#include "builder/text/block_layout.h"

#include <algorithm>

#include "book/book_image.h"
#include "builder/text/book_text.h"
#include "builder/text/wrap.h"

namespace bindery {
namespace {

bool CanCarryPageBreak(const ManuscriptLine& line) {
  return line.kind == ManuscriptLine::Kind::kText && !line.text.starts_with(kScreenOnlyMarker) &&
         !line.text.starts_with(kProgramMarker);
}

}  // namespace

BlockLayout::BlockLayout(Manuscript& out, std::vector<Diagnostic>& diagnostics, std::string file)
    : out_(out), diagnostics_(diagnostics), file_(std::move(file)) {
  const BookSettings& s = out.settings;
  width_ = s.text_width > 0 ? s.text_width : DefaultTextWidth(s.left_margin);
  screen_room_ = std::max(width_, kScreenWidth - s.left_margin);
}

int BlockLayout::Room() const {
  int used = 0;
  for (const Frame& f : frames_) used += VisibleWidth(f.rest);
  return std::max(kMinTextWidth, width_ - used);
}

void BlockLayout::OpenQuote() {
  FlushGap();
  frames_.push_back(Frame{kQuotePrefix, kQuotePrefix});
}

void BlockLayout::OpenList(bool ordered, long long start, char delimiter) {
  lists_.push_back(List{ordered, start, delimiter});
}

void BlockLayout::CloseList() {
  if (!lists_.empty()) lists_.pop_back();
}

void BlockLayout::OpenItem() {
  std::string marker;
  if (!lists_.empty() && lists_.back().ordered) {
    marker = " " + std::to_string(lists_.back().next) + lists_.back().delimiter + " ";
    while (marker.size() < 5) marker += ' ';
  } else {
    size_t depth = 0;
    for (const List& l : lists_) depth += l.ordered ? 0 : 1;
    marker = std::string(" ") + kBullets[std::clamp(depth, size_t(1), sizeof kBullets) - 1] + " ";
  }
  if (!lists_.empty()) ++lists_.back().next;
  frames_.push_back(Frame{marker, std::string(marker.size(), ' ')});
}

void BlockLayout::OpenIndent(int columns) {
  frames_.push_back(Frame{std::string(size_t(columns), ' '), std::string(size_t(columns), ' ')});
}

void BlockLayout::CloseContainer() {
  if (!frames_.empty()) frames_.pop_back();
}

std::string BlockLayout::BlankPrefix() const {
  std::string prefix;
  for (const Frame& f : frames_) prefix += f.rest;
  while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
  return prefix;
}

void BlockLayout::FlushGap() {
  if (pending_gap_ && !out_.lines.empty()) {
    ManuscriptLine blank;
    blank.text = BlankPrefix();
    blank.source_line = out_.lines.back().source_line;
    out_.lines.push_back(blank);
  }
  pending_gap_ = false;
}

void BlockLayout::Push(ManuscriptLine line) {
  FlushGap();
  if (break_pending_) PlacePageBreak(line);
  for (auto& [names, name] : pending_names_) names->emplace(name, int(out_.lines.size()));
  pending_names_.clear();
  out_.lines.push_back(std::move(line));
}

void BlockLayout::PlacePageBreak(ManuscriptLine& line) {
  if (line.kind == ManuscriptLine::Kind::kText && line.text.starts_with(kScreenOnlyMarker)) return;
  break_pending_ = false;
  if (CanCarryPageBreak(line)) {
    line.page_break = true;
    return;
  }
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
  std::string line(marker);
  for (Frame& f : frames_) {
    line += f.used ? f.rest : f.first;
    f.used = true;
  }
  line += text;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Text that happens to start like a marker would be hidden or run.
  if (marker.empty() && (line.starts_with(kProgramMarker) || line.starts_with(kScreenOnlyMarker))) {
    line.insert(line.begin(), ' ');
  }
  // A filled line is cut rather than refused: only a word or a code line
  // longer than a stored line runs past it.
  if (line.size() > size_t(kMaxLineLength)) {
    Warn(Place{source_line, 0}, "a line is " + std::to_string(line.size()) +
                                    " characters long; the book keeps the first " + std::to_string(kMaxLineLength));
    line.resize(size_t(kMaxLineLength));
  }
  ManuscriptLine ml;
  ml.text = std::move(line);
  ml.source_line = source_line;
  Push(std::move(ml));
}

void BlockLayout::Paragraph(std::string_view text, int source_line) {
  for (const std::string& line : WrapText(text, Room())) Line(line, source_line);
}

int BlockLayout::Heading(std::string_view text, int level, int source_line) {
  // The section starts at its heading, not at the gap above it.
  FlushGap();
  const int first_line = int(out_.lines.size());
  int widest = 0;
  for (const std::string& line : WrapText(kStrongOn + std::string(text) + kStrongOff, Room())) {
    Line(line, source_line);
    widest = std::max(widest, VisibleWidth(line));
  }
  if (level <= 2) Line(std::string(size_t(widest), level == 1 ? kSectionRuleChar : kRuleChar), source_line);
  Gap();
  return first_line;
}

void BlockLayout::Rule(int source_line) {
  Line(std::string(size_t(Room()), kRuleChar), source_line);
  Gap();
}

void BlockLayout::Table(const TableLayoutInput& table, int source_line) {
  for (const std::string& line : LayOutTable(table, Room() + screen_room_ - width_)) Line(line, source_line);
  Gap();
}

void BlockLayout::Stored(ManuscriptLine line) { Push(std::move(line)); }

void BlockLayout::BreakPage(Place where) {
  break_pending_ = true;
  break_quiet_ = false;
  break_place_ = where;
  lines_before_break_ = out_.lines.size();
}

void BlockLayout::StartPage() {
  if (break_pending_ && !break_quiet_) return;
  break_pending_ = true;
  break_quiet_ = true;
  lines_before_break_ = out_.lines.size();
}

void BlockLayout::NameNextLine(std::map<std::string, int>& names, std::string name) {
  pending_names_.push_back({&names, std::move(name)});
}

void BlockLayout::Finish() {
  if (break_pending_ && !break_quiet_) Warn(break_place_, "this page break has no line after it to start a page");
  break_pending_ = false;
  pending_names_.clear();
  // The printer ignores a break before anything has been printed on the page.
  for (const ManuscriptLine& line : out_.lines) {
    if (line.page_break) Warn(Place{line.source_line, 0}, "a page break before the first printed line breaks no page");
    if (line.kind != ManuscriptLine::Kind::kText || !line.text.starts_with(kScreenOnlyMarker)) return;
  }
}

void BlockLayout::Warn(Place where, std::string message) {
  Diagnostic d{file_, where.line, where.column, std::move(message)};
  d.warning = true;
  diagnostics_.push_back(std::move(d));
}

}  // namespace bindery
