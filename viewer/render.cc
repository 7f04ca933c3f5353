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

  LineWalker walker(b, n);
  const bool run = IsRunLine(walker.kind());
  const int margin = run ? 0 : b.LeftMargin();
  // The markers and the program reference are for the menus, not for the reader.
  walker.SkipHiddenPrefix();
  // A run element's attribute, the normal one where the line has none.
  auto run_attr = [&](const LinePiece& e) {
    return marked ? cs.mark : walker.kind() == LineKind::kAttributedRun ? e.attr : cs.normal;
  };

  const int h = r.view.h_offset;
  LinePiece piece;
  bool have = walker.Next(piece);
  int col = margin - h + 1;  // where the piece at hand starts on the row
  if (h > 0) {
    // Step over what the offset hides: every piece that ends before the
    // first column shown, and the colour codes there too, which are
    // deliberately not applied. A piece the edge cuts shows its visible
    // part as it would without the offset (the tail of a word, blanks of a
    // tab, the rest of a run element), so a line reads the same however the
    // bind step compressed it.
    int w = margin;
    while (have && w + piece.Columns() <= h) {
      w += piece.Columns();
      have = walker.Next(piece);
    }
    col = w - h + 1;
    if (col < 1) {
      const int hidden = 1 - col;
      col = 1;
      if (!have) {
        // The whole line lies left of the offset.
      } else if (piece.kind == LinePiece::kText) {
        piece.text.remove_prefix(size_t(hidden));
      } else {
        const int visible = piece.Columns() - hidden;
        FillRow(r, 1, visible, row, run ? run_attr(piece) : a, run ? piece.ch : uint8_t(' '));
        col = visible + 1;
        have = walker.Next(piece);
      }
    } else {
      // The part of the margin in view.
      FillRow(r, 1, col - 1, row, a);
    }
  } else if (!run) {
    FillRow(r, 1, margin, row, a);
  }

  for (; have; have = walker.Next(piece)) {
    if (piece.kind == LinePiece::kRun) {
      if (col <= kScreenColumns) {
        const int w = std::min(piece.count, kScreenColumns + 1 - col);
        FillRow(r, col, col + w - 1, row, run_attr(piece), piece.ch);
        col += w;
      }
    } else if (piece.kind == LinePiece::kColour) {
      if (!marked) {
        if (piece.ch == kEmphasis1On) a = cs.emphasis1;
        else if (piece.ch == kEmphasis2On) a = cs.emphasis2;
        else if (piece.ch == kEmphasis3On) a = cs.emphasis3;
        else a = cs.normal;
      }
    } else if (piece.kind == LinePiece::kTab) {
      if (col <= kScreenColumns) FillRow(r, col, std::min(col + kTabColumns - 1, kScreenColumns), row, a);
      col += kTabColumns;
    } else if (piece.kind == LinePiece::kPageBreak) {
      // Invisible on screen: it only breaks pages on paper. Past the edge it
      // still counts as more of the line.
      if (col > kScreenColumns) {
        if (piece.more) con.At(kScreenColumns, row) = Cell{kContinuationMark, a};
        break;
      }
    } else {
      // Text is cut at the edge, a dictionary word like any other, so the
      // row shows the same characters as the decoded line; the continuation
      // mark says when more of the line is hidden.
      const std::string_view t = piece.text;
      size_t i = 0;
      for (; i < t.size() && col <= kScreenColumns; ++i, ++col)
        con.At(col, row) = Cell{t[i] == char(kFormFeed) ? uint8_t(' ') : uint8_t(t[i]), a};
      if (i < t.size()) {
        if (i + 1 < t.size() || piece.more) con.At(kScreenColumns, row) = Cell{kContinuationMark, a};
        break;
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
