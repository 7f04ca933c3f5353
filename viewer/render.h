// The reading screen: title row, text window, status row; drawing one stored
// line straight from its bytes; the small status-row writers every dialogue
// uses.
#ifndef BINDERY_VIEWER_RENDER_H_
#define BINDERY_VIEWER_RENDER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

// The title row (title, section label, key hint) and the status row (the
// counters, the keys the book allows) in the bar attribute.
void DrawBars(Reader& r);
// The bottom line's number and percentage on the status row and the current
// section's label on the title row; run after any move.
void UpdateCounters(Reader& r);
// Section k's name centred after the title, short of the key hint; what an
// earlier, longer label left there is cleared first.
void ShowSectionLabel(Reader& r, int k);
// The text window (rows 2 .. screen_rows - 1) drawn from the top line; the
// bars are left alone.
void Redraw(Reader& r);
// Takes the display's height, kept to 4..255 rows (fewer leave no text window
// between the bars): the console's buffer is made that height when it is not
// (its cells blank) and view.screen_rows set. True when either changed.
bool AdoptDisplayHeight(Reader& r);
// Keeps an open view laid out (see LayoutScope): while the scope lives, a
// change of the display's size makes screen_rows the new height (a top line
// past the end of the book moves back so that the window ends on the last
// line), then calls lay_out to draw the view again from its own state.
[[nodiscard]] LayoutScope KeepLaidOut(Reader& r, std::function<void()> lay_out);
// The reading screen drawn whole: both bars and the text window.
void LayOutTextView(Reader& r);
// Draws stored line n across all 80 columns of screen row `row`, straight from
// its stored bytes. A dictionary word is drawn character by character like
// plain text: a word that reaches past column 80 shows as far as it fits, and
// the continuation mark (175) in column 80 says that more of the line is
// hidden; a word cut by the horizontal offset shows its visible tail. So the
// row always shows the same characters as the decoded line.
void RenderLine(Reader& r, int n, int row);
// "  " + text + ".  Press any key.  " on the status row, waits for a key, DrawBars.
void ShowMessage(Reader& r, std::string_view text);
// The columns of text a message can show before ".  Press any key.".
inline constexpr int kMessageColumns = kScreenColumns - 21;
// s centred between columns left and right (from left when it does not fit),
// never past column 80.
void WriteCentred(Reader& r, int left, int right, int row, uint8_t attr, std::string_view s);
// Writes s at the cursor in the console's current attribute; the cursor ends after it.
void WriteAtCursor(Reader& r, std::string_view s);
// The status row blank in the text attribute.
void ClearStatusRow(Reader& r);
// value right-aligned in width columns (wider when it needs more).
std::string NumStr(unsigned value, int width);
// part / whole x 100 as a whole number, a half rounded up, worked out in
// integers so that a figure such as 57.5 is not missed by a binary fraction
// just below it. whole must not be 0.
unsigned RoundedPercent(uint64_t part, uint64_t whole);
// Makes the text attribute the console's current one, as every dialogue
// leaves it.
void UseTextColour(Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_RENDER_H_
