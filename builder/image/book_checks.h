// What each layout holds of a book's settings and contents, and the checks
// that refuse what it cannot hold, naming the limit and by how much it is
// exceeded. Every layout's writer runs them, so a limit has one message.
#ifndef BINDERY_BUILDER_IMAGE_BOOK_CHECKS_H_
#define BINDERY_BUILDER_IMAGE_BOOK_CHECKS_H_

#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/unicode_image.h"
#include "builder/text/manuscript.h"

namespace bindery {

struct LayoutCapacities {
  // kCp437: names are measured in characters; kUtf8: in display columns.
  BookEncoding encoding = BookEncoding::kCp437;
  int title = kTitleCapacity;
  int banner = kBannerCapacity;
  int info = kInfoLineCapacity;
  int section_name = kSectionNameCapacity;
  long section_names = kMaxSectionNames;
  long section_starts = kMaxSectionStarts;
};

inline constexpr LayoutCapacities kClassicCapacities{};
inline constexpr LayoutCapacities kUnicodeCapacities{
    BookEncoding::kUtf8, kUnicodeTitleColumns, kUnicodeBannerColumns, kUnicodeInfoLineColumns,
    kUnicodeSectionNameColumns, kMaxUnicodeSections, kMaxUnicodeSections};

// The title, margin, scheme, menu style, output level, mark limit, banner
// and information lines.
void CheckSettings(const Manuscript& m, const std::string& file, const LayoutCapacities& capacities,
                   std::vector<Diagnostic>& diags);
// How many sections, their names, and that each starts on a line of its own.
void CheckSections(const Manuscript& m, const std::string& file, const LayoutCapacities& capacities,
                   std::vector<Diagnostic>& diags);

// "N too many" for a count or size over its limit; unit is singular.
std::string Excess(long have, long limit, const char* unit);
void AddError(std::vector<Diagnostic>& diags, const std::string& file, int line, std::string message);
// The manuscript line a stored line comes from, 0 past the lines.
int SourceLineOf(const Manuscript& m, size_t index);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_BOOK_CHECKS_H_
