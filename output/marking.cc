/*
 * Keeps one marked block in r.mark and turns it, or the book, a section or the screen, into
 * r.range. StartOrDropMarking sets an anchor on the window's bottom line; ExtendMark then spans
 * the block between that anchor and the current bottom line, so it has to run after the window has
 * moved. ChooseOutputRange freezes the block before it asks, and leaves 0 in prompt_exit_key when
 * a range was set, 27 when not.
 */
#include "output/marking.h"

#include <algorithm>
#include <string>

#include "screen/primitives.h"
#include "screen/windows.h"
#include "search/find.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {
// The book lets readers take out only marked passages of limited length.
constexpr uint8_t kMarkedOnlyLevel = 3;
}  // namespace

void StartOrDropMarking(Reader& r) {
  MarkedBlock& m = r.mark;
  if (!m.marking_on) {
    const uint16_t bottom = r.BottomLine();
    m.marking_on = true;
    m.marking_live = true;
    m.block_anchor = m.block_first = m.block_last = bottom;
  } else {
    // Only this flag is cleared. The old block's lines stay in r.mark, so code that reads them has
    // to test marking_on first.
    m.marking_on = false;
  }
  Redraw(r);
}

void ExtendMark(Reader& r) {
  MarkedBlock& m = r.mark;
  const uint16_t before = m.block_first;
  if (m.marking_on && m.marking_live) {
    const uint16_t bottom = r.BottomLine();
    m.block_first = std::min(bottom, m.block_anchor);
    m.block_last = std::max(bottom, m.block_anchor);
  }
  const unsigned limit = r.book.MarkLimit();
  // The difference is one less than the number of lines, so a block of exactly limit lines passes.
  // With a limit of 15, 52 to 66 stays and 52 to 67 is cut back.
  if (r.book.OutputLevel() == kMarkedOnlyLevel && unsigned(m.block_last - m.block_first) >= limit) {
    // Too long: the block keeps the first line it had before this movement
    // and the most lines the book allows from there.
    m.block_first = before;
    // Worked out in unsigned, so that a sum past 65535 does not wrap before it is held to the line
    // count.
    const unsigned last = unsigned(before) + limit - 1;
    m.block_last = uint16_t(std::min<unsigned>(last, r.LineCount()));
    if (limit == 0) m.block_last = before;  // a limit of 0 still leaves one line
  }
}

void RedrawMarkChanges(Reader& r, const MarkedBlock& before) {
  const MarkedBlock& now = r.mark;
  auto marked = [](const MarkedBlock& m, int n) { return m.marking_on && m.block_first <= n && n <= m.block_last; };
  const int top = r.view.top_line;
  for (int n = top; n <= r.BottomLine(); ++n)
    if (marked(before, n) != marked(now, n)) RenderLine(r, n, n - top + 2);
}

void ChooseOutputRange(Reader& r) {
  MarkedBlock& m = r.mark;
  OutputRange& out = r.range;
  const int status = r.view.screen_rows;
  m.marking_live = false;

  MoveCursor(r.screen, 1, status);
  r.con().SetTextAttr(r.colours.prompt);
  r.prompt_exit_key = 0;
  WriteAt(r.screen, 1, status, r.colours.prompt, std::string(kScreenColumns, ' '));

  uint8_t answer = 'M';
  if (r.book.OutputLevel() != kMarkedOnlyLevel) {
    // The question stands on a blank status row, at a new height too.
    const LayoutScope layout = KeepLaidOut(r, [&r] {
      // Reads screen_rows again, because status holds the height from before the question.
      WriteAt(r.screen, 1, r.view.screen_rows, r.colours.prompt, std::string(kScreenColumns, ' '));
    });
    answer = AskChoice(r, " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ",
                       m.marking_on ? 'M' : 'S', "WSCM");
  }
  if (answer == 27) {
    r.prompt_exit_key = 27;
  } else {
    if (r.book.SectionStartCount() == 0 && answer == 'S') answer = 'W';
    out.marked_range_chosen = answer == 'M' && m.marking_on;
    switch (answer) {
      case 'W':
        out.range_first = 1;
        out.range_last = r.LineCount();
        break;
      case 'S':
        out.range_first = CurrentSectionStart(r);
        out.range_last = CurrentSectionEnd(r);
        break;
      case 'C':
        out.range_first = r.view.top_line;
        out.range_last = r.BottomLine();
        break;
      default:  // 'M'
        if (m.marking_on) {
          out.range_first = m.block_first;
          out.range_last = m.block_last;
        } else {
          DrawBars(r);
          ShowMessage(r, "No text has been marked.  Press \"B\" to mark a block");
          // The caller must not write anything now: range_first and range_last still hold whatever
          // an earlier command left there.
          r.prompt_exit_key = 27;
        }
        break;
    }
  }
  UseTextColour(r);
  DrawBars(r);
}

}  // namespace bindery
