#include "search/find.h"

#include <algorithm>

#include "book/decoder.h"
#include "unicode/grapheme.h"
#include "unicode/width.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/dialogue.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/text_fit.h"

namespace bindery {

namespace {

constexpr size_t kSearchTextCapacity = 80;

// The first `count` characters (grapheme clusters) of UTF-8 text.
std::string_view FitCharacters(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t k = 0; k < count && i < text.size(); ++k) i = NextGraphemeBoundary(text, i);
  return text.substr(0, i);
}
// The keyboard is polled and the progress figure redrawn only this often, so
// the scan is not slowed by the screen.
constexpr unsigned kPollEvery = 80;
constexpr int kProgressColumn = 13;
constexpr int kFailurePauseMs = 1500;
// The hit lands on this screen row, so the reader sees some lines above it.
constexpr int kHitRow = 12;

// Paints the characters of decoded bytes [first, first + length) of line
// `line` that stand in the window in the hit colour. Each character's column
// follows the renderer's layout: the margin, then the columns each decoded
// character takes, with the markers and the page break taking none. A cell
// is painted only when it still shows that character, so the parts the
// renderer hides (a word cut by the horizontal offset, the shift mark in
// column 1, the continuation mark in the last column) keep their look.
void PaintHit(Reader& r, int line, size_t first, size_t length) {
  const int row = line - r.view.top_line + 2;
  if (row < 2 || row > r.view.screen_rows - 1) return;
  std::string text;
  const LineKind kind = DecodeLine(r.book, line, false, text);
  const bool run = IsRunLine(kind);
  const int h = r.view.h_offset;
  int column = run ? 0 : r.book.LeftMargin();  // columns used so far, before the offset
  for (size_t i = run ? 0 : ShownTextStart(text); i < text.size();) {
    const size_t next = NextGraphemeBoundary(text, i);
    const std::string_view g = std::string_view(text).substr(i, next - i);
    const size_t at = i;
    i = next;
    if (!run && uint8_t(g[0]) == kDecodedPageBreak) continue;
    const int width = g == "\f" ? 1 : std::max(GraphemeWidth(g), 0);
    const int col = PageLeft(r) + column + 1 - h;
    column += width;
    if (at + g.size() <= first || at >= first + length || width == 0) continue;
    const int first_col = PageLeft(r) + 1;
    if (col < first_col || col + width - 1 > r.con().Columns() || (h > 0 && col == first_col)) continue;
    const Cell shown = r.con().At(col, row);
    // Run lines show their control characters as glyphs where the decoded
    // text has blanks; every other character appears as itself.
    if (!run && CellText(shown) != (g == "\f" ? std::string_view(" ") : g)) continue;
    for (int c = col; c < col + width; ++c) r.con().At(c, row).attr = r.colours.hit;
  }
}

void ShowFailure(Reader& r, bool repeat, bool global) {
  const char* message = repeat ? (global ? "- Repeat (global) search unsuccessful -"
                                         : "- Repeat (local) search unsuccessful -")
                               : (global ? "- Global search unsuccessful -" : "- Local search unsuccessful -");
  auto show = [&] {
    ClearStatusRow(r);
    WriteCentredClipped(r.screen, 1, r.con().Columns(), r.view.screen_rows, 14, 0, message);
  };
  show();
  const LayoutScope layout = KeepLaidOut(r, show);
  r.con().Pause(kFailurePauseMs);
}

unsigned Progress(unsigned line, unsigned first, unsigned last) {
  if (line <= first || last < first) return 0;
  return std::min(RoundedPercent(line - first, last - first + 1), 100u);
}

}  // namespace

void SetSearchText(SearchState& s, std::string_view text) {
  s.search_text = std::string(FitCharacters(text, kSearchTextCapacity));
  s.accents = HasAccents(s.search_text) ? Accents::kMatch : Accents::kIgnore;
  FoldForSearch(s.search_text, s.accents, s.search_key);
}

namespace {

// The lines a search goes through: the whole book, or the section of the
// top line.
void SetSearchRange(Reader& r, SearchState& s) {
  if (s.global_scope) {
    s.search_first = 1;
    s.search_last = r.LineCount();
  } else {
    s.search_first = CurrentSectionStart(r);
    s.search_last = CurrentSectionEnd(r);
  }
}

}  // namespace

void Find(Reader& r, SearchState& s) {
  AutoScrollOff(r);
  r.prompt_exit_key = Key{};
  const bool repeat = s.repeat_search;
  if (s.fit_generation != r.view.fit_generation) {
    // The lines were wrapped again for another width since the last search:
    // its range and its last hit are found again in the new lines (the hit's
    // line from its start, so that no hit after it is passed over).
    s.fit_generation = r.view.fit_generation;
    SetSearchRange(r, s);
    if (s.last_hit_line != 0) {
      s.last_hit_line = LineOfPlace(r, s.last_hit_place);
      s.last_hit_pos = 0;
    }
  }

  if (!repeat) {
    std::string text = AskText(r, "Text to find: ", s.search_text);
    if (r.prompt_exit_key == key::kEsc) {
      DrawBars(r);
      return;
    }
    SetSearchText(s, text);

    const uint8_t scope = AskChoice(r, " <G>lobal or <L>ocal search? ", s.global_scope ? 'G' : 'L', "GL");
    if (scope == kCancelled)
      r.prompt_exit_key = key::kEsc;
    else
      s.global_scope = scope == 'G';
    // The range is worked out even after Esc, so that a later repeat uses it.
    SetSearchRange(r, s);
    if (r.prompt_exit_key == key::kEsc) {
      DrawBars(r);
      return;
    }
  }

  auto show_searching = [&] {
    WriteAt(r.screen, 1, r.view.screen_rows, r.colours.prompt, " Searching (    ) ");
  };
  show_searching();
  const LayoutScope layout = KeepLaidOut(r, show_searching);

  // A repeat before any hit has no line to go on from: it starts where a new
  // search of the same range would.
  const bool resume = repeat && s.last_hit_line != 0;
  const unsigned first = unsigned(std::max(s.search_first, 0));
  const unsigned last = std::min<unsigned>(unsigned(std::max(s.search_last, 0)), unsigned(r.LineCount()));
  unsigned line = std::max(1u, resume ? unsigned(s.last_hit_line) : first);

  std::string text, folded;
  FoldedText mapped;
  size_t found_at = std::string::npos;  // 0-based, in the decoded line's bytes
  size_t found_length = 0;
  bool first_line = true;
  for (; line <= last; ++line) {
    if (!(resume && first_line) && line % kPollEvery == 0) {
      if (KeyWaiting(r.screen)) {
        if (GetKey(r.screen) == key::kEsc) {
          DrawBars(r);
          Redraw(r);
          return;
        }
      }
      WriteAt(r.screen, kProgressColumn, r.view.screen_rows, r.colours.prompt,
              NumStr(Progress(line, first, last), 3) + "%");
    }
    first_line = false;
    if (s.search_key.empty()) continue;
    DecodeLine(r.book, int(line), false, text);
    // Going on in the line of the last hit starts one character after that
    // hit's start, so overlapping occurrences are found in turn.
    const bool again = resume && int(line) == s.last_hit_line;
    if (!again) {
      FoldForSearch(text, s.accents, folded);
      if (folded.find(s.search_key) == std::string::npos) continue;
    }
    // A line with a hit: where in the decoded text it stands.
    FoldForSearch(text, s.accents, mapped);
    size_t from = 0;
    if (again)
      while (from < mapped.text.size() && mapped.source[from] < s.last_hit_pos) ++from;
    const size_t p = mapped.text.find(s.search_key, from);
    if (p != std::string::npos) {
      const SourceSpan span = OriginalSpan(mapped, p, p + s.search_key.size());
      found_at = span.begin;
      found_length = span.end - span.begin;
      break;
    }
  }

  if (found_at == std::string::npos) {
    ShowFailure(r, repeat, s.global_scope);
    DrawBars(r);
    return;
  }

  const int hit = int(line);
  s.last_hit_line = hit;
  s.last_hit_pos = found_at + 1;
  s.last_hit_place = PlaceOfLine(r, hit);
  if (!repeat) PushHistory(r);
  SetTopLine(r, hit >= kHitRow - 1 ? hit - (kHitRow - 2) : 1);
  ExtendMark(r);
  Redraw(r);
  PaintHit(r, hit, found_at, found_length);
  DrawBars(r);
}

}  // namespace bindery
