#include "search/find.h"

#include <algorithm>

#include "book/decoder.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/dialogue.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

constexpr size_t kSearchTextCapacity = 80;
// The keyboard is polled and the progress figure redrawn only this often, so
// the scan is not slowed by the screen.
constexpr unsigned kPollEvery = 80;
constexpr int kProgressColumn = 13;
constexpr int kFailurePauseMs = 1500;
// The hit lands on this screen row, so the reader sees some lines above it.
constexpr int kHitRow = 12;

// Paints the characters first..first+length-1 (0-based, in the decoded text
// of line `line`) that stand in the window in the hit colour. Each
// character's column follows the renderer's layout: the margin, then one
// column per decoded character, with the markers and the page-break character
// taking none. A cell is painted only when it still shows that character, so
// the parts the renderer hides (a word cut by the horizontal offset, the
// shift mark in column 1, the continuation mark in column 80) keep their look.
void PaintHit(Reader& r, int line, size_t first, size_t length) {
  const int row = line - r.view.top_line + 2;
  if (row < 2 || row > r.view.screen_rows - 1) return;
  std::string text;
  const LineKind kind = DecodeLine(r.book, line, false, text);
  const bool run = IsRunLine(kind);
  const uint8_t page_break = r.book.PageBreakChar();
  const int h = r.view.h_offset;
  int column = run ? 0 : r.book.LeftMargin();  // columns used so far, before the offset
  for (size_t i = run ? 0 : ShownTextStart(text); i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (!run && c == page_break) continue;
    ++column;
    if (i < first || i >= first + length) continue;
    const int col = column - h;
    if (col < 1 || col > kScreenColumns || (h > 0 && col == 1)) continue;
    const uint8_t shown = ReadChar(r.screen, col, row);
    // Run lines show their control characters as glyphs where the decoded
    // text has blanks; every other character appears as itself.
    const uint8_t expected = c == kFormFeed ? uint8_t(' ') : c;
    if (!run && shown != expected) continue;
    WriteAt(r.screen, col, row, r.colours.hit, std::string(1, char(shown)));
  }
}

void ShowFailure(Reader& r, bool repeat, bool global) {
  const char* message = repeat ? (global ? "- Repeat (global) search unsuccessful -"
                                         : "- Repeat (local) search unsuccessful -")
                               : (global ? "- Global search unsuccessful -" : "- Local search unsuccessful -");
  auto show = [&] {
    ClearStatusRow(r);
    WriteCentredClipped(r.screen, 1, kScreenColumns, r.view.screen_rows, 14, 0, message);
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

void Find(Reader& r, SearchState& s) {
  AutoScrollOff(r);
  r.prompt_exit_key = Key{};
  const bool repeat = s.repeat_search;

  if (!repeat) {
    std::string text = AskText(r, "Text to find: ", s.search_text);
    if (r.prompt_exit_key == key::kEsc) {
      DrawBars(r);
      return;
    }
    if (text.size() > kSearchTextCapacity) text.resize(kSearchTextCapacity);
    s.search_text = text;
    s.search_key = UpperCaseText(text);

    const uint8_t scope = AskChoice(r, " <G>lobal or <L>ocal search? ", s.global_scope ? 'G' : 'L', "GL");
    if (scope == kCancelled)
      r.prompt_exit_key = key::kEsc;
    else
      s.global_scope = scope == 'G';
    // The range is worked out even after Esc, so that a later repeat uses it.
    if (s.global_scope) {
      s.search_first = 1;
      s.search_last = r.LineCount();
    } else {
      s.search_first = CurrentSectionStart(r);
      s.search_last = CurrentSectionEnd(r);
    }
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
  const unsigned first = s.search_first;
  const unsigned last = std::min<unsigned>(s.search_last, r.LineCount());
  unsigned line = std::max(1u, resume ? unsigned(s.last_hit_line) : first);

  std::string text;
  size_t found_at = std::string::npos;  // 0-based, within the whole line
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
    DecodeLine(r.book, int(line), false, text);
    UpperCaseInPlace(text);
    // Going on in the line of the last hit starts one character after that
    // hit's start, so overlapping occurrences are found in turn.
    const size_t skip = (resume && line == s.last_hit_line) ? std::min<size_t>(s.last_hit_pos, text.size()) : 0;
    if (s.search_key.empty()) continue;
    const size_t p = text.find(s.search_key, skip);
    if (p != std::string::npos) {
      found_at = p;
      break;
    }
  }

  if (found_at == std::string::npos) {
    ShowFailure(r, repeat, s.global_scope);
    DrawBars(r);
    return;
  }

  const uint16_t hit = uint16_t(line);
  s.last_hit_line = hit;
  s.last_hit_pos = uint8_t(found_at + 1);
  if (!repeat) PushHistory(r);
  SetTopLine(r, hit >= kHitRow - 1 ? uint16_t(hit - (kHitRow - 2)) : uint16_t(1));
  ExtendMark(r);
  Redraw(r);
  PaintHit(r, hit, found_at, s.search_text.size());
  DrawBars(r);
}

}  // namespace bindery
