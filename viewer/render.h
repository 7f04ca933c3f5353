// The reading screen: title row, text window, status row; drawing one stored
// line straight from its bytes; the small status-row writers every dialogue
// uses.
#ifndef BINDERY_VIEWER_RENDER_H_
#define BINDERY_VIEWER_RENDER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

void DrawBars(Reader& r);
void UpdateCounters(Reader& r);
void ShowSectionLabel(Reader& r, int k);
// Redraws the text window, first taking the terminal's height if it changed.
void Redraw(Reader& r);
// The terminal's height may change at any time. The screen is laid out for
// that height kept to 4..255 rows (fewer leave no text window between the
// bars): DisplayHeightChanged says the layout no longer matches it, and
// AdoptDisplayHeight takes it (the console's cells blank, ScreenRows set),
// true when there was anything to take.
bool DisplayHeightChanged(Reader& r);
bool AdoptDisplayHeight(Reader& r);
// Draws stored line n across all 80 columns of screen row `row`, straight from
// its stored bytes. A dictionary word is drawn character by character like
// plain text: a word that reaches past column 80 shows as far as it fits, and
// the continuation mark (175) in column 80 says that more of the line is
// hidden; a word cut by the horizontal offset shows its visible tail. So the
// row always shows the same characters as the decoded line.
void RenderLine(Reader& r, int n, int row);
// "  " + text + ".  Press any key.  " on the status row, waits for a key, DrawBars.
void ShowMessage(Reader& r, std::string_view text);
void WriteCentred(Reader& r, int left, int right, int row, uint8_t attr, std::string_view s);
// Writes s at the cursor in the console's current attribute; the cursor ends after it.
void WriteAtCursor(Reader& r, std::string_view s);
void ClearStatusRow(Reader& r);
std::string NumStr(unsigned value, int width);
// part / whole x 100 as a whole number, a half rounded up, worked out in
// integers so that a figure such as 57.5 is not missed by a binary fraction
// just below it. whole must not be 0.
unsigned RoundedPercent(uint64_t part, uint64_t whole);
void UseTextColour(Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_RENDER_H_
