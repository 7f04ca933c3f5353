#include "menus/note_box.h"

#include <algorithm>
#include <set>

#include "book/decoder.h"
#include "book/unicode_image.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/links.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The box takes at most this many columns of text, and leaves the bars and
// a row either side of it free.
constexpr int kMostTextColumns = 72;
// The window's frame stands one column in from its sides; a blank column
// stands between it and the text.
constexpr int kBoxMargin = 3;

}  // namespace

std::vector<std::string> NoteLines(const Reader& r, int first) {
  std::vector<std::string> lines;
  std::set<uint32_t> notes;
  for (const UnicodeLink& l : BookLinks(r))
    if (l.kind == UnicodeLink::kNote) notes.insert(l.target_line);
  for (int n = first; n >= 1 && n <= r.LineCount() && int(lines.size()) < kMostNoteLines; ++n) {
    if (n > first && notes.count(uint32_t(n))) break;
    const std::string_view stored = r.book.UnicodeLine(n);
    if (!stored.empty() && stored[0] == uline::kRule) break;
    const std::string text = DecodeLine(r.book, n, false);
    const std::string_view words = TrimBlanks(text);
    if (words.empty()) break;
    lines.emplace_back(words);
  }
  return lines;
}

void NoteBox(Reader& r, int first) {
  AutoScrollOff(r);
  const std::vector<std::string> lines = NoteLines(r, first);
  if (lines.empty()) return;
  Screen& s = r.screen;
  const bool colour = IsColour(s);
  const int fg = colour ? 15 : 7;
  const int bg = colour ? 1 : 0;
  int top_index = 0;  // the note's line in the box's first row
  int shown_rows = 0;
  int left = 1, top = 1, right = 1;
  auto draw_lines = [&] {
    for (int i = 0; i < shown_rows; ++i) {
      const int row = top + 1 + i;
      ClearRect(s, left + 2, row, right - 2, row, fg, bg);
      const size_t k = size_t(top_index + i);
      if (k < lines.size())
        WriteClipped(s, left + kBoxMargin, row, fg, bg,
                     FitColumns(lines[k], right - left + 1 - 2 * kBoxMargin));
    }
    // Arrowheads on the frame say that more of the note lies that way.
    if (top_index > 0) WriteClipped(s, right - 3, top, fg, bg, "\u25b2");
    if (top_index + shown_rows < int(lines.size())) WriteClipped(s, right - 3, top + shown_rows + 1, fg, bg, "\u25bc");
  };
  auto open = [&] {
    const int columns = r.con().Columns(), rows = r.view.screen_rows;
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, TextColumns(l));
    const int text_width = std::clamp(widest, 20, std::min(kMostTextColumns, std::max(columns - 2 * kBoxMargin, 1)));
    const int box_width = text_width + 2 * kBoxMargin;
    // Rows 2 .. rows - 1 are the text window; the box keeps a row of it free above and below.
    shown_rows = std::clamp(int(lines.size()), 1, std::max(rows - 6, 1));
    left = std::max(1, (columns - box_width) / 2 + 1);
    right = std::min(columns, left + box_width - 1);
    top = std::max(1, (rows - (shown_rows + 2)) / 2 + 1);
    top_index = std::clamp(top_index, 0, std::max(0, int(lines.size()) - shown_rows));
    OpenWindow(s, left, top, right, top + shown_rows + 1, fg, bg, 1);
    draw_lines();
  };
  open();
  r.con().SetTextAttr(MakeAttr(fg, bg));
  {
    const LayoutScope layout = KeepLaidOut(r, [&] {
      DiscardWindow(s);
      open();
    });
    for (;;) {
      const Key k = GetKey(s);
      const int most = std::max(0, int(lines.size()) - shown_rows);
      int to = top_index;
      if (k == key::kEsc || k == key::kEnter || k == Char(' ')) break;
      if (k == key::kUp) to = top_index - 1;
      else if (k == key::kDown) to = top_index + 1;
      else if (k == key::kPgUp) to = top_index - shown_rows;
      else if (k == key::kPgDn) to = top_index + shown_rows;
      else if (k == key::kHome) to = 0;
      else if (k == key::kEnd) to = most;
      to = std::clamp(to, 0, most);
      if (to != top_index) {
        top_index = to;
        DrawBox(s, left + 1, top, right - 1, top + shown_rows + 1, fg, bg, 1);
        draw_lines();
      }
    }
  }
  CloseWindow(s);
  UseTextColour(r);
}

}  // namespace bindery
