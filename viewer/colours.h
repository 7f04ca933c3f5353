// The nineteen colour schemes, the colour argument, and the colours of
// prompts and of the marked block.
#ifndef BINDERY_VIEWER_COLOURS_H_
#define BINDERY_VIEWER_COLOURS_H_

#include <optional>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

// Sets the five text and bar attributes of scheme n: 0 the built-in grey,
// 1 the book's own colours, 2..18 the fixed schemes (above 18, the last).
// A monochrome display keeps the emphases at one bright attribute. Draws
// nothing; the prompt and mark colours are the caller's to choose again.
void ApplyScheme(Reader& r, int n);
// The prompt colour for the book's scheme: bright white on blue, or on black
// where the scheme's own colours would hide it (and always on monochrome).
void ChoosePromptAttr(Reader& r);
// The mark colour for the text colours in force: black on light grey, or
// light grey on black where the text itself has a light grey background.
void ChooseMarkAttr(Reader& r);
// SchemeNumber (or 0 on monochrome), then the command-line scheme if any;
// the mark colour follows.
void ApplyStartupColours(Reader& r);
// The argument's number when it is a valid scheme (0..18), else nothing.
std::optional<int> ParseColourArgument(std::string_view arg);
// Alt-C: the next scheme (after 18, 0) on a colour display, kept in the book's
// scheme number so the ConfigFile saves it; the screen is drawn again.
void NextColourScheme(Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_COLOURS_H_
