#include "book/book_image.h"

#include <gtest/gtest.h>

#include <string_view>

namespace bindery {
namespace {

// The one rule the renderer, the search and the bind step share: which
// characters at the start of a plain line take no column.
TEST(ShownTextStart, HidesTheLeadingMarkerAndTheProgramReference) {
  struct Case {
    std::string_view text;
    size_t start;
    bool unclosed;
  };
  for (const Case& c : {
           Case{"", 0, false},
           Case{"plain text", 0, false},
           Case{"-C-screen only", 3, false},
           Case{"-C-", 3, false},
           Case{"-C-[X:date]both marks", 3, false},  // only the first marker counts
           Case{"[X:date]Show the date", 8, false},
           Case{"[X -P -S:ls -l]List", 15, false},
           Case{"[X:a]b]c", 5, false},  // the first ']' closes the reference
           Case{"[X:date]", 8, false},
           Case{"[X:date without a bracket", 25, true},  // runs to the end of the line
           Case{"[X", 2, true},
           Case{" [X:date]text", 0, false},  // a marker counts only at the very start
           Case{"text -C- and [X:a]", 0, false},
           Case{"-C text", 0, false},
           Case{"[x:date]lower case", 0, false},
       }) {
    EXPECT_EQ(ShownTextStart(c.text), c.start) << c.text;
    EXPECT_EQ(HasUnclosedProgramMarker(c.text), c.unclosed) << c.text;
  }
}

}  // namespace
}  // namespace bindery
