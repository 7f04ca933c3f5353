// The nineteen colour schemes, the colour argument, PromptAttr and MarkAttr.
#ifndef BINDERY_VIEWER_COLOURS_H_
#define BINDERY_VIEWER_COLOURS_H_

#include <optional>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

void ApplyScheme(Reader& r, int n);
void ChoosePromptAttr(Reader& r);
// MarkAttr for the text colours in force: black on light grey, or light grey
// on black where the text itself has a light grey background.
void ChooseMarkAttr(Reader& r);
// SchemeNumber (or 0 on monochrome), then the command-line scheme if any;
// MarkAttr follows.
void ApplyStartupColours(Reader& r);
// The argument's number when it is a valid scheme (0..18), else nothing.
std::optional<int> ParseColourArgument(std::string_view arg);
void NextColourScheme(Reader& r);  // Alt-C

}  // namespace bindery

#endif  // BINDERY_VIEWER_COLOURS_H_
