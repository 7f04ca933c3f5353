#include "output/output_range.h"

#include <algorithm>
#include <string>

#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/dialogue.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/text_fit.h"

namespace bindery {

OutputRange BoundRange(const Reader& r, const OutputRange& range) {
  if (!r.book.Shown() || range.range_first > range.range_last) return range;
  OutputRange stored = range;
  stored.range_first = int(PlaceOfLine(r, std::max(range.range_first, 1)).line);
  if (range.range_last >= r.LineCount()) {
    const Book::BoundLines bound(r.book);
    stored.range_last = r.LineCount();
  } else {
    const StoredPlace after = PlaceOfLine(r, range.range_last + 1);
    stored.range_last = int(after.line) - (after.offset == 0 ? 1 : 0);
  }
  stored.range_last = std::max(stored.range_last, stored.range_first);
  return stored;
}

void ChooseOutputRange(Reader& r, OutputRange& out) {
  MarkedBlock& m = r.mark;
  const int status = r.view.screen_rows;
  m.marking_live = false;

  MoveCursor(r.screen, 1, status);
  r.con().SetTextAttr(r.colours.prompt);
  r.prompt_exit_key = Key{};
  WriteAt(r.screen, 1, status, r.colours.prompt, std::string(size_t(r.con().Columns()), ' '));

  uint8_t answer = 'M';
  if (r.book.OutputLevel() != kMarkedOnlyLevel) {
    // The question stands on a blank status row, at a new height too.
    const LayoutScope layout = KeepLaidOut(r, [&r] {
      WriteAt(r.screen, 1, r.view.screen_rows, r.colours.prompt, std::string(size_t(r.con().Columns()), ' '));
    });
    // A narrow display gets the question in its shortest form, which still
    // names every answer.
    const std::string_view question = " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ";
    const std::string_view narrow = " <W>hole <S>ection s<C>reen <M>arked? ";
    answer = AskChoice(r, int(question.size()) + 2 <= r.con().Columns() ? question : narrow,
                       m.marking_on ? 'M' : 'S', "WSCM");
  }
  if (answer == kCancelled) {
    r.prompt_exit_key = key::kEsc;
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
          r.prompt_exit_key = key::kEsc;
        }
        break;
    }
  }
  UseTextColour(r);
  DrawBars(r);
}

}  // namespace bindery
