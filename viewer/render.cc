#include "viewer/render.h"

#include <algorithm>

#include "book/decoder.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace bindery {

namespace {

constexpr uint8_t kShiftedMark = 174;
constexpr uint8_t kContinuationMark = 175;
constexpr uint8_t kSectionSign = 21;
constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;
constexpr int kMinLayoutRows = 4;

// Writes text on one row from col on, never past column 80 (a write that ran on
// would land on the next row).
void WriteRow(Reader& r, int col, int row, uint8_t attr, std::string_view text) {
  Console& con = r.con();
  for (char c : text) {
    if (col > kScreenColumns) break;
    if (col >= 1) con.At(col, row) = Cell{uint8_t(c), attr};
    ++col;
  }
}

void FillRow(Reader& r, int from, int to, int row, uint8_t attr, uint8_t ch = ' ') {
  Console& con = r.con();
  from = std::max(from, 1);
  to = std::min(to, kScreenColumns);
  for (int c = from; c <= to; ++c) con.At(c, row) = Cell{ch, attr};
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int LayoutRows(Reader& r) { return std::clamp(r.con().Backend().Rows(), kMinLayoutRows, 255); }

// A new height may leave the top line past what the window can show: the
// window then ends on the last line.
void FollowDisplayHeight(Reader& r) {
  if (!AdoptDisplayHeight(r)) return;
  const int rows = r.view.screen_rows;
  const int lines = r.LineCount();
  if (r.view.top_line > lines) {
    r.view.top_line = uint16_t(std::max(1, lines - (rows - 3)));
  }
}

// The title row without a section label: the title, then the key hint
// ending in column 80 when both fit.
std::string TitleRow(const Reader& r) {
  const Book& b = r.book;
  std::string hint;
  if (b.SectionCount() > 0) {
    if (r.startup.help_found) hint = " F1, ";
    hint += "<M>enu, <I>nfo ";
  } else {
    hint = " <H>elp, <I>nfo ";
  }
  std::string title = b.BookTitle().substr(0, kScreenColumns);
  std::string top = title;
  if (title.size() + hint.size() <= size_t(kScreenColumns))
    top += std::string(kScreenColumns - title.size() - hint.size(), ' ') + hint;
  top.resize(kScreenColumns, ' ');
  return top;
}

}  // namespace

void DrawBars(Reader& r) {
  const Book& b = r.book;
  const int status = r.view.screen_rows;
  const uint8_t bar = r.colours.bar;

  WriteRow(r, 1, 1, bar, TitleRow(r));

  std::string output;
  const uint8_t level = b.OutputLevel();
  if (level == 1) output = "<P>rint, ";
  else if (level == 2 || level == 3) output = "<P>rint, <T>o file,";
  output.resize(19, ' ');
  std::string bottom = " L: " + std::string(10, ' ');
  bottom += char(kUpArrow);
  bottom += '/';
  bottom += char(kDownArrow);
  bottom += ", PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + output + " <Q>uit ";
  WriteRow(r, 1, status, bar, bottom);

  UpdateCounters(r);
}

void UpdateCounters(Reader& r) {
  const int lines = r.LineCount();
  const int last = r.BottomLine();
  // An empty book shows all of itself.
  const unsigned percent = lines == 0 ? 100 : RoundedPercent(unsigned(last), unsigned(lines));
  WriteRow(r, 4, r.view.screen_rows, r.colours.bar, NumStr(unsigned(last), 5) + NumStr(percent, 4) + "%");

  const int count = r.book.SectionCount();
  if (count > 0) {
    int k = count;
    for (int i = 1; i <= count - 1; ++i) {
      if (r.book.SectionStart(i + 1) > r.view.top_line) {
        k = i;
        break;
      }
    }
    ShowSectionLabel(r, k);
  }
}

void ShowSectionLabel(Reader& r, int k) {
  const std::string name = TrimRight(r.book.SectionName(k));
  const int t = int(r.book.BookTitle().size());
  int left = t + 3;
  const int right = r.startup.help_found ? 60 : 65;
  while (int(name.size()) + left >= right - 1 && left > std::max(12, t + 2)) --left;
  // A long label runs on over the key hint, and the moves that change the
  // label do not draw the bars: everything after the title is put back
  // first, so no part of the label before stays behind.
  const size_t after_title = size_t(std::min(t, kScreenColumns));
  WriteRow(r, int(after_title) + 1, 1, r.colours.bar, TitleRow(r).substr(after_title));
  std::string label;
  label += char(kSectionSign);
  label += '-';
  label += name;
  WriteCentred(r, left, right, 1, r.colours.bar, label);
}

void Redraw(Reader& r) {
  const int first = r.view.top_line;
  const int rows = r.view.screen_rows;
  for (int i = first; i <= first + rows - 3; ++i) RenderLine(r, i, i - first + 2);
}

void RenderLine(Reader& r, int n, int row) {
  const Book& b = r.book;
  Console& con = r.con();
  const ColourState& cs = r.colours;
  const bool marked = r.mark.marking_on && r.mark.block_first <= n && n <= r.mark.block_last;
  uint8_t a = marked ? cs.mark : cs.normal;

  const int stored = std::max<int>(b.LineCount(), b.StoredLineCount());
  if (n < 1 || (n > b.LineCount() && (!r.draw_past_end || n > stored))) {
    FillRow(r, 1, kScreenColumns, row, a);
    return;
  }

  const LineBytes line = b.Line(n);
  const uint8_t* p = line.begin;
  const uint8_t* const limit = line.limit;
  auto at_end = [&](const uint8_t* q) { return q >= limit || *q == kLineEnd; };

  bool verbatim = false;
  if (b.DictionaryOn() && !at_end(p) && *p == kVerbatimMarker) {
    verbatim = true;
    ++p;
  }
  const bool dictionary = b.DictionaryOn() && !verbatim;

  bool run = false, attributed = false;
  int margin = b.LeftMargin();
  if (!at_end(p) && (*p == kAttributedRunStart || *p == kUnattributedRunStart)) {
    run = true;
    attributed = *p == kAttributedRunStart;
    ++p;
    margin = 0;
  } else {
    // The markers and the program reference are for the menus, not for the reader.
    const uint8_t* end = std::find(p, limit, kLineEnd);
    p += ShownTextStart(std::string_view(reinterpret_cast<const char*>(p), size_t(end - p)));
  }

  const uint8_t normal_for_runs = cs.normal;
  const int h = r.view.h_offset;
  int col;
  bool blank_row = false;
  if (h == 0) {
    col = margin + 1;
  } else {
    // Walk the items the offset hides. The last one may reach into view: its
    // visible part is drawn as it would be without the offset (the tail of a
    // dictionary word, blanks of a tab or the margin, the rest of a run
    // element), so a line reads the same however the bind step compressed it.
    // Colour codes passed here are deliberately not applied.
    int w = margin;
    RunElement last_element;
    std::string_view last_word;
    while (!at_end(p) && w <= h) {
      if (run) {
        RunElement e = ReadRunElement(p, limit, attributed, normal_for_runs);
        if (e.bytes == 0) {
          p = limit;  // a cut-short element ends the line
          break;
        }
        last_element = e;
        w += e.count;
      } else {
        const uint8_t c = *p;
        last_word = dictionary && c >= kFirstDictionaryByte && c <= kLastDictionaryByte
                        ? b.DictionaryEntry(c - kFirstDictionaryByte)
                        : std::string_view();
        w += ColumnWidth(b, c, verbatim);
        ++p;
      }
    }
    if (at_end(p) && w <= h) {
      blank_row = true;
      col = 1;
    } else {
      col = w - h + 1;
      const int visible = std::min(col - 1, kScreenColumns);
      if (run && visible > 0) {
        FillRow(r, 1, visible, row, marked ? cs.mark : last_element.attr, last_element.ch);
      } else {
        FillRow(r, 1, visible, row, a);
        if (visible > 0 && size_t(visible) <= last_word.size())
          WriteRow(r, 1, row, a, last_word.substr(last_word.size() - size_t(visible)));
      }
    }
  }

  if (!blank_row) {
    // The margin; with an offset its visible part was drawn with the skipped items.
    if (!run && h == 0) FillRow(r, 1, b.LeftMargin(), row, a);
    if (run) {
      for (;;) {
        RunElement e = ReadRunElement(p, limit, attributed, normal_for_runs);
        if (e.bytes == 0) break;
        if (col <= kScreenColumns) {
          int w = std::min<int>(e.count, kScreenColumns + 1 - col);
          FillRow(r, col, col + w - 1, row, marked ? cs.mark : e.attr, e.ch);
          col += w;
        }
      }
    } else {
      const uint8_t page_break = b.PageBreakChar();
      // One character of content at col; false when the row is full, after
      // marking a cut line whose content goes on.
      auto put = [&](uint8_t c, bool more_follows) {
        if (col > kScreenColumns) {
          if (more_follows) con.At(kScreenColumns, row) = Cell{kContinuationMark, a};
          return false;
        }
        con.At(col, row) = Cell{c == kFormFeed ? uint8_t(' ') : c, a};
        ++col;
        return true;
      };
      for (; !at_end(p); ++p) {
        const uint8_t c = *p;
        if (IsColourCode(c)) {
          if (!marked) {
            if (c == kEmphasis1On) a = cs.emphasis1;
            else if (c == kEmphasis2On) a = cs.emphasis2;
            else if (c == kEmphasis3On) a = cs.emphasis3;
            else a = cs.normal;
          }
        } else if (c == kTab) {
          if (col <= kScreenColumns) FillRow(r, col, std::min(col + 7, kScreenColumns), row, a);
          col += 8;
        } else if (dictionary && c >= kFirstDictionaryByte && c <= kLastDictionaryByte) {
          // A word that reaches past the edge is drawn as far as it fits and
          // is cut like any other text, so the row shows the same characters
          // as the decoded line, and the continuation mark says when more of
          // the line is hidden.
          const std::string_view e = b.DictionaryEntry(c - kFirstDictionaryByte);
          bool full = false;
          for (size_t i = 0; i < e.size(); ++i) {
            if (!put(uint8_t(e[i]), i + 1 < e.size() || !at_end(p + 1))) {
              full = true;
              break;
            }
          }
          if (full) break;
        } else if (c == page_break && col <= kScreenColumns) {
          // Invisible on screen: it only breaks pages on paper.
        } else if (!put(c, !at_end(p + 1))) {
          break;
        }
      }
    }
  }

  col = std::min(col, kScreenColumns + 1);
  FillRow(r, col, kScreenColumns, row, a);
  if (h > 0) con.At(1, row) = Cell{kShiftedMark, a};
}

bool AdoptDisplayHeight(Reader& r) {
  const int rows = LayoutRows(r);
  if (rows == r.con().Rows() && rows == r.view.screen_rows) return false;
  if (rows != r.con().Rows()) r.con().SetRows(rows);
  r.view.screen_rows = uint8_t(rows);
  return true;
}

LayoutScope KeepLaidOut(Reader& r, std::function<void()> lay_out) {
  return LayoutScope(r.con(), [&r, lay_out = std::move(lay_out)] {
    FollowDisplayHeight(r);
    lay_out();
  });
}

void LayOutTextView(Reader& r) {
  DrawBars(r);
  Redraw(r);
}

void ShowMessage(Reader& r, std::string_view text) {
  std::string s = "  ";
  s += text.substr(0, kScreenColumns);
  s += ".  Press any key.  ";
  auto show = [&] { WriteRow(r, 1, r.view.screen_rows, r.colours.prompt, s); };
  show();
  const LayoutScope layout = KeepLaidOut(r, show);
  GetKey(r.screen);
  DrawBars(r);
}

void WriteCentred(Reader& r, int left, int right, int row, uint8_t attr, std::string_view s) {
  const int w = right - left + 1;
  const int len = int(s.size());
  const int col = len >= w ? left : left + (w - len) / 2;
  WriteRow(r, col, row, attr, s);
}

void WriteAtCursor(Reader& r, std::string_view s) {
  Console& con = r.con();
  const int row = con.CursorRow();
  int col = con.CursorColumn();
  WriteRow(r, col, row, con.TextAttr(), s);
  col = std::min(col + int(s.size()), kScreenColumns + 1);
  con.MoveCursor(col, row);
}

void ClearStatusRow(Reader& r) { FillRow(r, 1, kScreenColumns, r.view.screen_rows, r.colours.normal); }

std::string NumStr(unsigned value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), ' ');
  return s;
}

unsigned RoundedPercent(uint64_t part, uint64_t whole) { return unsigned((200 * part + whole) / (2 * whole)); }

void UseTextColour(Reader& r) { r.con().SetTextAttr(r.colours.normal); }

}  // namespace bindery
