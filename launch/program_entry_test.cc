/*
 * Checks the parser for program entry lines and the test that recognises such lines, on literal
 * strings alone, with no reader, screen or program run.
 */
#include "launch/program_entry.h"

#include <gtest/gtest.h>

namespace bindery {
namespace {

TEST(ProgramEntryTest, Parsing) {
  struct Case {
    const char* text;
    const char* name;
    const char* upper;
    const char* params;
    // Malformed does not mean empty: "[X -P:edit notes" lacks its ']' yet still yields edit, notes
    // and no_pause, so a parser that gave up early would fail here.
    bool no_pause, no_swap, malformed;
  } cases[] = {
      {"[X -P -S:PROG.EXE ARG1 ARG2]Run it", "PROG.EXE", "PROG.EXE", "ARG1 ARG2", true, true, false},
      {"[X -p -s:tools/edit notes.txt]Edit", "tools/edit", "TOOLS/EDIT", "notes.txt", true, true, false},
      {"[X -s:edit]", "edit", "EDIT", "", false, true, false},
      {"[X-P-S:x]", "x", "X", "", true, true, false},
      {"[X -X -Q:edit]", "edit", "EDIT", "", false, false, false},
      {"[X -S ignored text:edit]", "edit", "EDIT", "", false, true, false},
      {"[X:edit    a  b ]", "edit", "EDIT", "a  b ", false, false, false},
      {"[X: edit]", "", "", "edit", false, false, false},   // a leading space leaves no name
      {"[X:]x]seen", "]x", "]X", "", false, false, false},  // ']' right after ':' belongs to the command
      {"[X edit]text", "edit", "EDIT", "", false, false, true},
      {"[X -P:edit notes", "edit", "EDIT", "notes", true, false, true},
      {"[X:]", "", "", "", false, false, true},
      {"[X", "", "", "", false, false, true},
      {"[X -", "", "", "", false, false, true},
  };
  for (const Case& c : cases) {
    // The checks below don't stop at a mismatch, so the trace tells which entry text each failure
    // belongs to.
    SCOPED_TRACE(c.text);
    const ProgramEntry e = ParseProgramEntry(c.text);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.upper_name, c.upper);
    // Only the blanks between name and parameters are dropped: "edit    a  b " gives "a  b ",
    // inner and trailing spaces kept.
    EXPECT_EQ(e.parameters, c.params);
    EXPECT_EQ(e.no_pause, c.no_pause);
    EXPECT_EQ(e.no_swap, c.no_swap);
    EXPECT_EQ(e.malformed, c.malformed);
  }
}

TEST(ProgramEntryTest, OnlyPlainLinesStartingWithTheMarker) {
  EXPECT_TRUE(IsProgramEntry("[X:edit]", LineKind::kPlain));
  EXPECT_FALSE(IsProgramEntry("[x:edit]", LineKind::kPlain));
  EXPECT_FALSE(IsProgramEntry(" [X:edit]", LineKind::kPlain));
  // The text matches here, so the line kind alone must reject it.
  EXPECT_FALSE(IsProgramEntry("[X:edit]", LineKind::kAttributedRun));
  // Shorter than the marker, so a prefix comparison must cope with the text ending early.
  EXPECT_FALSE(IsProgramEntry("[", LineKind::kPlain));
}

}  // namespace
}  // namespace bindery
