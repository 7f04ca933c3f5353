// The key loop and the moves it makes: the view, automatic scrolling, the
// position history, the bookmark and the current section.
#ifndef BINDERY_VIEWER_NAVIGATION_H_
#define BINDERY_VIEWER_NAVIGATION_H_

#include <cstdint>

#include "viewer/reader.h"

namespace bindery {

// Runs until Q; a confirmed Esc quit throws ProgramExit.
void KeyLoop(Reader& r);
// One pass of the loop for the key k (also used by tests and fuzzers).
// Returns false when the key was Q.
bool HandleKey(Reader& r, Key k);

void ScrollUpOne(Reader& r);
void ScrollDownOne(Reader& r);
void ScrollTextWindow(Reader& r, bool down);
void ShiftLeft8(Reader& r);
void ShiftRight8(Reader& r);
void PageDown(Reader& r);
void PageUp(Reader& r);
void StartOfBook(Reader& r);
void EndOfBook(Reader& r);
void NextSection(Reader& r);
void PreviousSection(Reader& r);
void SetTopLine(Reader& r, uint16_t line);  // sets TopLine and TopLine - 1

void PushHistory(Reader& r);
void GoBack(Reader& r);
uint16_t CurrentSectionStart(Reader& r);  // also sets CurrentSectionIndex
uint16_t CurrentSectionEnd(Reader& r);
void AutoScrollOff(Reader& r);
PositionRecord CurrentPosition(const Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_NAVIGATION_H_
