#include "viewer/render.h"

#include <algorithm>
#include <string>
#include <vector>

#include "book/decoder.h"
#include "screen/keyboard.h"
#include "unicode/cp437.h"
#include "unicode/grapheme.h"
#include "unicode/width.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/links.h"
#include "viewer/navigation.h"
#include "viewer/text_fit.h"

namespace bindery {

namespace {

constexpr char32_t kShiftedMark = U'«';
constexpr char32_t kContinuationMark = U'»';
constexpr int kMinLayoutRows = 4;

// Writes UTF-8 text on one row from col on, never past the last column (a
// write that ran on would land on the next row).
void WriteRow(Reader& r, int col, int row, uint8_t attr, std::string_view text) {
  PutText(r.con(), col, row, attr, text);
}

void FillRow(Reader& r, int from, int to, int row, uint8_t attr, char32_t ch = U' ') {
  Console& con = r.con();
  from = std::max(from, 1);
  to = std::min(to, con.Columns());
  for (int c = from; c <= to; ++c) con.At(c, row) = Cell{ch, attr};
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int LayoutRows(Reader& r) { return std::clamp(r.con().Backend().Rows(), kMinLayoutRows, 255); }
int LayoutColumns(Reader& r) { return std::clamp(r.con().Backend().Columns(), 1, kMaxScreenColumns); }

// A new height may leave the top line past what the window can show: the
// window then ends on the last line.
void FollowDisplayHeight(Reader& r) {
  if (!AdoptDisplayHeight(r)) return;
  const int rows = r.view.screen_rows;
  const int lines = r.LineCount();
  if (r.view.top_line > lines) {
    r.view.top_line = std::max(1, lines - (rows - 3));
  }
}

// The title as the title row shows it: what fits in the row.
std::string ShownTitle(Reader& r) { return std::string(FitColumns(r.book.TitleText(), r.con().Columns())); }

// The title row after the title: blanks, then the key hint ending in the
// last column when it fits beside the title.
std::string AfterTitle(Reader& r, int title_columns) {
  const Book& b = r.book;
  std::string hint;
  if (b.SectionCount() > 0) {
    if (r.startup.help_found) hint = " F1, ";
    hint += "<M>enu, <I>nfo ";
  } else {
    hint = " <H>elp, <I>nfo ";
  }
  const int room = r.con().Columns() - title_columns;
  if (int(hint.size()) > room) return std::string(size_t(std::max(room, 0)), ' ');
  return std::string(size_t(room) - hint.size(), ' ') + hint;
}

// The line counter has room for five digits, as many as a line number of
// the code page 437 layouts has; a longer book's counter has room for all
// of its own.
constexpr int kCounterDigits = 5;

int CounterDigits(const Reader& r) {
  return std::max(kCounterDigits, int(std::to_string(std::max(r.LineCount(), 0)).size()));
}

// The counter: the bottom line's number and the percentage ("  230  12%").
int CounterWidth(const Reader& r) { return CounterDigits(r) + 5; }

// The status row of a display too narrow for all of its hints: the counter,
// as many of the hints as fit after it, and Quit at the end.
std::string NarrowStatusRow(Reader& r, std::string output) {
  const int columns = r.con().Columns();
  std::string row = " L:" + std::string(size_t(CounterWidth(r)), ' ');
  const std::string quit = " <Q>uit ";
  std::vector<std::string> hints = {" \u2191/\u2193,", " PgUp/Dn,", " Hm,End,", " <F>ind,", " <R>epeat,"};
  while (!output.empty() && output.back() == ' ') output.pop_back();
  if (output.find("<T>") != std::string::npos) {
    hints.push_back(" <P>rint,");
    hints.push_back(" <T>o file,");
  } else if (!output.empty()) {
    hints.push_back(" <P>rint,");
  }
  for (const std::string& h : hints) {
    if (TextColumns(row) + TextColumns(h) + TextColumns(quit) > columns) break;
    row += h;
  }
  if (TextColumns(row) + TextColumns(quit) <= columns) {
    row += std::string(size_t(columns - TextColumns(row) - TextColumns(quit)), ' ');
    row += quit;
  }
  return row;
}

}  // namespace

void DrawBars(Reader& r) {
  const Book& b = r.book;
  const int status = r.view.screen_rows;
  const uint8_t bar = r.colours.bar;

  const std::string title = ShownTitle(r);
  const int t = TextColumns(title);
  WriteRow(r, 1, 1, bar, title);
  WriteRow(r, t + 1, 1, bar, AfterTitle(r, t));

  std::string output;
  const uint8_t level = b.OutputLevel();
  if (level == 1) output = "<P>rint, ";
  else if (level == 2 || level == 3) output = "<P>rint, <T>o file,";
  output.resize(19, ' ');
  // Each digit past five takes one of the blanks that only space the keys
  // out, in this order, so the row keeps every hint in its 80 columns.
  const int extra = CounterDigits(r) - kCounterDigits;
  std::string bottom = extra >= 4 ? "L:" : " L:";
  bottom += std::string(size_t(CounterWidth(r)), ' ');
  if (extra < 3) bottom += ' ';
  bottom += "\u2191/\u2193,";
  if (extra < 2) bottom += ' ';
  bottom += "PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + output + " <Q>uit";
  if (extra < 1) bottom += ' ';
  const int columns = r.con().Columns();
  if (TextColumns(bottom) > columns) bottom = NarrowStatusRow(r, output);
  WriteRow(r, 1, status, bar, bottom);
  // A wider display has the bar to its edge.
  FillRow(r, TextColumns(bottom) + 1, columns, status, bar);

  UpdateCounters(r);
}

void UpdateCounters(Reader& r) {
  const int lines = r.LineCount();
  const int last = r.BottomLine();
  // An empty book shows all of itself.
  const unsigned percent = lines == 0 ? 100 : RoundedPercent(unsigned(last), unsigned(lines));
  const int col = CounterDigits(r) - kCounterDigits >= 4 ? 3 : 4;
  WriteRow(r, col, r.view.screen_rows, r.colours.bar,
           NumStr(unsigned(last), CounterDigits(r)) + NumStr(percent, 4) + "%");

  if (const int k = NamedSectionAt(r.book, r.view.top_line); k > 0) ShowSectionLabel(r, k);
}

void ShowSectionLabel(Reader& r, int k) {
  const std::string name = TrimRight(r.book.SectionText(k));
  const int t = TextColumns(ShownTitle(r));
  int left = t + 3;
  // The label ends where the key hint begins on an 80-column row, and as
  // far from the edge on any other.
  const int right = r.con().Columns() - (r.startup.help_found ? 20 : 15);
  while (TextColumns(name) + left >= right - 1 && left > std::max(12, t + 2)) --left;
  // A long label runs on over the key hint, and the moves that change the
  // label do not draw the bars: everything after the title is put back
  // first, so no part of the label before stays behind.
  WriteRow(r, t + 1, 1, r.colours.bar, AfterTitle(r, t));
  std::string label = "\u00a7-";
  label += name;
  const int columns = r.con().Columns();
  if (columns < kScreenColumns && left + TextColumns(label) - 1 >= right) {
    // A narrow row has no room for both: the label, as much of it as fits,
    // takes the hint's place, so that no piece of the hint is left beside it.
    WriteRow(r, t + 1, 1, r.colours.bar, std::string(size_t(std::max(columns - t, 0)), ' '));
    WriteRow(r, std::min(t + 2, columns), 1, r.colours.bar, FitColumns(label, std::max(columns - t - 1, 0)));
    return;
  }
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
    FillRow(r, 1, con.Columns(), row, a);
    return;
  }

  // The row's last column: the display's.
  const int last = con.Columns();
  LineWalker walker(b, n);
  const bool utf8 = walker.utf8();
  const bool run = IsRunLine(walker.kind());
  const int margin = run ? 0 : b.LeftMargin();
  // The markers and the program reference are for the menus, not for the reader.
  walker.SkipHiddenPrefix();
  // A run element's attribute, the normal one where the line has none.
  auto run_attr = [&](const LinePiece& e) {
    return marked ? cs.mark : walker.kind() == LineKind::kAttributedRun ? e.attr : cs.normal;
  };
  // The cell a run element repeats.
  auto run_cell = [&](const LinePiece& e) {
    return utf8 ? GlyphCell(e.text, run_attr(e)) : Cell{Cp437ToUnicode(e.ch), run_attr(e)};
  };

  // A link's words in the third emphasis, the chosen one in the hit colour:
  // both read in every scheme, as found text and underlined words do.
  const std::vector<LinkSpan> links = utf8 && !marked ? LinkSpansOf(r, n) : std::vector<LinkSpan>{};
  const std::string_view whole = links.empty() ? std::string_view() : b.UnicodeLine(n);
  auto link_attr = [&](const char* at, uint8_t attr) {
    if (links.empty() || at < whole.data() || at >= whole.data() + whole.size()) return attr;
    const size_t byte = size_t(at - whole.data());
    for (const LinkSpan& l : links)
      if (byte >= l.from && byte < l.to) return l.chosen ? cs.hit : cs.emphasis3;
    return attr;
  };

  const int h = r.view.h_offset;
  // The page's first column: on a wider screen the lines stand in its middle,
  // the blanks either side in the row's colour.
  const int p = PageLeft(r);
  const int first_col = p + 1;
  FillRow(r, 1, p, row, a);
  LinePiece piece;
  bool have = walker.Next(piece);
  int col = first_col + margin - h;  // where the piece at hand starts on the row
  size_t skip = 0;           // bytes of the piece at hand's text that the offset hides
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
    col = first_col + w - h;
    if (col < first_col) {
      const int hidden = first_col - col;
      col = first_col;
      if (!have) {
        // The whole line lies left of the offset.
      } else if (piece.kind == LinePiece::kText) {
        // Characters wholly left of the edge are skipped; a wide one the
        // edge cuts shows as a blank.
        int passed = 0;
        while (skip < piece.text.size() && passed < hidden) {
          const size_t next = utf8 ? NextGraphemeBoundary(piece.text, skip) : skip + 1;
          passed += utf8 ? std::max(GraphemeWidth(piece.text.substr(skip, next - skip)), 0) : 1;
          skip = next;
        }
        if (passed > hidden) {
          FillRow(r, first_col, p + passed - hidden, row, a);
          col = first_col + passed - hidden;
        }
      } else {
        const int visible = piece.Columns() - hidden;
        if (run)
          for (int c = first_col; c <= std::min(p + visible, last); ++c) con.At(c, row) = run_cell(piece);
        else
          FillRow(r, first_col, p + visible, row, a);
        col = first_col + visible;
        have = walker.Next(piece);
      }
    } else {
      // The part of the margin in view.
      FillRow(r, first_col, col - 1, row, a);
    }
  } else if (!run) {
    FillRow(r, first_col, p + margin, row, a);
  }

  for (; have; have = walker.Next(piece), skip = 0) {
    if (piece.kind == LinePiece::kRun) {
      if (col <= last) {
        const Cell cell = run_cell(piece);
        const int w = std::min(piece.count * cell.width, last + 1 - col);
        for (int c = col; c + cell.width - 1 < col + w; c += cell.width) {
          con.At(c, row) = cell;
          if (cell.width == 2) con.At(c + 1, row) = Cell{U' ', cell.attr, 0};
        }
        col += w;
      }
    } else if (piece.kind == LinePiece::kColour) {
      if (!marked) {
        if (piece.ch == kEmphasis1On) a = cs.emphasis1;
        else if (piece.ch == kEmphasis2On) a = cs.emphasis2;
        else if (piece.ch == kEmphasis3On) a = cs.emphasis3;
        else a = cs.normal;
      }
    } else if (piece.kind == LinePiece::kTabulation) {
      if (col <= last) FillRow(r, col, std::min(col + kTabColumns - 1, last), row, a);
      col += kTabColumns;
    } else if (piece.kind == LinePiece::kPageBreak) {
      // Invisible on screen: it only breaks pages on paper. Past the edge it
      // still counts as more of the line.
      if (col > last) {
        if (piece.more) con.At(last, row) = Cell{kContinuationMark, a};
        break;
      }
    } else {
      // Text is cut at the edge, a dictionary word like any other, so the
      // row shows the same characters as the decoded line; the continuation
      // mark says when more of the line is hidden.
      const std::string_view t = piece.text;
      size_t i = skip;
      while (i < t.size()) {
        if (!utf8) {
          if (col > last) break;
          const uint8_t c = uint8_t(t[i]);
          con.At(col, row) = Cell{c == kFormFeed ? U' ' : Cp437ToUnicode(c), a};
          ++col;
          ++i;
          continue;
        }
        const size_t next = NextGraphemeBoundary(t, i);
        const std::string_view g = t.substr(i, next - i);
        const uint8_t shown = link_attr(g.data(), a);
        const Cell cell = g == "\f" ? Cell{U' ', shown} : GlyphCell(g, shown);
        if (col + cell.width - 1 > last) break;
        con.At(col, row) = cell;
        if (cell.width == 2) con.At(col + 1, row) = Cell{U' ', shown, 0};
        col += cell.width;
        i = next;
      }
      if (i < t.size()) {
        const size_t rest = utf8 ? NextGraphemeBoundary(t, i) : i + 1;
        if (rest < t.size() || piece.more || col <= last) {
          // A wide character that does not fit in the last column leaves
          // it blank before the mark.
          if (col <= last) FillRow(r, col, last, row, a);
          if (rest < t.size() || piece.more) con.At(last, row) = Cell{kContinuationMark, a};
        }
        col = last + 1;
        break;
      }
    }
  }

  col = std::min(col, last + 1);
  FillRow(r, col, last, row, a);
  if (h > 0) con.At(first_col, row) = Cell{kShiftedMark, a};
}

int PageLeft(Reader& r) { return std::max(0, (r.con().Columns() - kScreenColumns) / 2); }

bool AdoptDisplayHeight(Reader& r) {
  const int rows = LayoutRows(r), columns = LayoutColumns(r);
  if (rows == r.con().Rows() && columns == r.con().Columns() && rows == r.view.screen_rows) return FitTextToDisplay(r);
  if (rows != r.con().Rows() || columns != r.con().Columns()) r.con().SetSize(columns, rows);
  r.view.screen_rows = uint8_t(rows);
  FitTextToDisplay(r);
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
  // A long text (a file name in it, say) gives way, never the way out.
  constexpr std::string_view kPress = ".  Press any key.  ";
  std::string s = "  ";
  static_assert(kMessageChrome == 2 + kPress.size());
  s += FitColumns(text, MessageColumns(r));
  s += kPress;
  // The row is the message's alone: nothing of what was there reads on.
  auto show = [&] {
    FillRow(r, 1, r.con().Columns(), r.view.screen_rows, r.colours.bar);
    WriteRow(r, 1, r.view.screen_rows, r.colours.prompt, s);
  };
  show();
  const LayoutScope layout = KeepLaidOut(r, show);
  GetAnyKey(r.screen);
  DrawBars(r);
}

void WriteCentred(Reader& r, int left, int right, int row, uint8_t attr, std::string_view s) {
  const int w = right - left + 1;
  const int len = TextColumns(s);
  const int col = len >= w ? left : left + (w - len) / 2;
  WriteRow(r, col, row, attr, s);
}

void WriteAtCursor(Reader& r, std::string_view s) {
  Console& con = r.con();
  const int row = con.CursorRow();
  const int col = PutText(con, con.CursorColumn(), row, con.TextAttr(), s);
  con.MoveCursor(std::min(col, con.Columns() + 1), row);
}

void ClearStatusRow(Reader& r) { FillRow(r, 1, r.con().Columns(), r.view.screen_rows, r.colours.normal); }

std::string NumStr(unsigned value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), ' ');
  return s;
}

unsigned RoundedPercent(uint64_t part, uint64_t whole) { return unsigned((200 * part + whole) / (2 * whole)); }

void UseTextColour(Reader& r) { r.con().SetTextAttr(r.colours.normal); }

}  // namespace bindery
