/*
 * Measures a manuscript's settings and sections against the capacities of one layout and appends
 * an error for whatever does not fit. No check stops the next: CheckSettings and CheckSections
 * ignore the bool that CheckString and CheckRange return and go on, so one run can report several
 * faults. A caller learns the outcome from `diags` alone, which is added to and not cleared here.
 * The two checks share no other state and can run in either order.
 */
#include "builder/image/book_checks.h"

#include <algorithm>

#include "builder/text/book_text.h"
#include "builder/text/numbers.h"

namespace bindery {

namespace {

// `line`: the manuscript line the value comes from, 0 when it has none.
bool CheckString(std::vector<Diagnostic>& diags, const std::string& file, const LayoutCapacities& capacities,
                 const std::string& what, const std::string& value, int capacity, int line = 0) {
  // In UTF-8 a character may take several bytes and zero, one or two columns, so the byte length
  // would say nothing about whether the text fits its place on the screen.
  if (capacities.encoding == BookEncoding::kUtf8) {
    const int columns = VisibleWidth(value, capacities.encoding);
    if (columns <= capacity) return true;
    AddError(diags, file, line,
             what + " is " + std::to_string(columns) + " columns wide; it holds at most " + std::to_string(capacity) +
                 ": " + Excess(columns, capacity, "column"));
    return false;
  }
  // In CP437 one byte is one character, so size() is the character count. The cast needs a
  // capacity that is not negative: -1 would turn into a huge limit and let everything through.
  if (value.size() <= size_t(capacity)) return true;
  AddError(diags, file, line,
           what + " is " + std::to_string(value.size()) + " characters long; it holds at most " +
               std::to_string(capacity) + ": " + Excess(long(value.size()), long(capacity), "character"));
  return false;
}

bool CheckRange(std::vector<Diagnostic>& diags, const std::string& file, const std::string& what, int value,
                int low, int high) {
  if (value >= low && value <= high) return true;
  AddError(diags, file, 0,
           what + " is " + std::to_string(value) + "; it must lie in " + std::to_string(low) + " to " +
               std::to_string(high));
  return false;
}

}  // namespace

// Call it only once the limit is known to be exceeded: 70 against a limit of 64 counts 6, while 60
// would count -4.
std::string Excess(long have, long limit, const char* unit) { return Counted(have - limit, unit) + " too many"; }

void AddError(std::vector<Diagnostic>& diags, const std::string& file, int line, std::string message) {
  diags.push_back(Diagnostic{file, line, 0, std::move(message), false});
}

// `index` counts stored lines from 0. The bounds test lets callers pass a position past the end
// and get 0, the value for no line.
int SourceLineOf(const Manuscript& m, size_t index) {
  return index < m.lines.size() ? m.lines[index].source_line : 0;
}

void CheckSettings(const Manuscript& m, const std::string& file, const LayoutCapacities& capacities,
                   std::vector<Diagnostic>& diags) {
  const BookSettings& s = m.settings;
  CheckString(diags, file, capacities, "the title \"" + s.title + "\"", s.title, capacities.title);
  CheckRange(diags, file, "the left margin", s.left_margin, 0, kMaxLeftMargin);
  CheckRange(diags, file, "the colour scheme number", s.scheme_number, 0, 18);
  CheckRange(diags, file, "the menu style", s.menu_style, 0, 255);
  CheckRange(diags, file, "the output level", s.output_level, 0, 3);
  CheckRange(diags, file, "the mark limit", s.mark_limit, 0, 65535);
  if (s.banner_lines.size() > size_t(kMaxBannerLines))
    AddError(diags, file, 0,
             "the book has " + std::to_string(s.banner_lines.size()) + " banner lines; it holds at most " +
                 std::to_string(kMaxBannerLines) + ": " +
                 Excess(long(s.banner_lines.size()), kMaxBannerLines, "line"));
  // Lines beyond the permitted number are measured too, so a book can be told of an excess line
  // and of its width together. Messages count from 1.
  for (size_t k = 0; k < s.banner_lines.size(); ++k)
    CheckString(diags, file, capacities, "banner line " + std::to_string(k + 1), s.banner_lines[k], capacities.banner);
  if (s.info_lines.size() > size_t(kMaxInfoLines))
    AddError(diags, file, 0,
             "the book has " + std::to_string(s.info_lines.size()) + " information lines; it holds at most " +
                 std::to_string(kMaxInfoLines) + ": " + Excess(long(s.info_lines.size()), kMaxInfoLines, "line"));
  for (size_t k = 0; k < s.info_lines.size(); ++k)
    CheckString(diags, file, capacities, "information line " + std::to_string(k + 1), s.info_lines[k],
                capacities.info);
}

void CheckSections(const Manuscript& m, const std::string& file, const LayoutCapacities& capacities,
                   std::vector<Diagnostic>& diags) {
  long n = long(m.sections.size());
  // The message stands at the first section the book cannot hold.
  if (n > capacities.section_names)
    AddError(diags, file, SourceLineOf(m, size_t(std::max(0, m.sections[size_t(capacities.section_names)].first_line))),
             "the book has " + WithThousands(n) + " sections; it holds at most " +
                 WithThousands(capacities.section_names) + " section names: " +
                 Excess(n, capacities.section_names, "section"));
  // The Unicode capacities set both limits to the same number, and without the second condition
  // the same excess would be reported twice.
  if (n > capacities.section_starts && capacities.section_starts != capacities.section_names)
    AddError(diags, file, 0,
             "the book has " + WithThousands(n) + " section starts; it holds at most " +
                 std::to_string(capacities.section_starts) + ": " + Excess(n, capacities.section_starts, "start"));
  int previous = -1;
  for (const ManuscriptSection& s : m.sections) {
    int source = s.first_line >= 0 ? SourceLineOf(m, size_t(s.first_line)) : 0;
    CheckString(diags, file, capacities, "the section name \"" + s.name + "\"", s.name, capacities.section_name,
                source);
    if (s.first_line < 0 || size_t(s.first_line) >= m.lines.size()) {
      AddError(diags, file, 0, "section \"" + s.name + "\" starts outside the book's lines");
    } else if (s.first_line <= previous) {
      AddError(diags, file, source, "section \"" + s.name + "\" starts on the same line as the section before it");
    }
    // The maximum keeps an early start from lowering the bar: with starts 10, 4, 7 both 4 and 7
    // are held against 10.
    previous = std::max(previous, s.first_line);
    if (s.level < 1 || s.level > 255)
      AddError(diags, file, source,
               "section \"" + s.name + "\" has level " + std::to_string(s.level) + "; levels run from 1 to 255");
  }
}

}  // namespace bindery
