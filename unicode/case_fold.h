// Full case folding (CaseFolding.txt, statuses C and F): the form in which
// text that differs only in case is the same ("Straße" and "STRASSE" both
// "strasse"). Not locale-specific: the dotted and dotless i of Turkish fold
// as everywhere else.
#ifndef BINDERY_UNICODE_CASE_FOLD_H_
#define BINDERY_UNICODE_CASE_FOLD_H_

#include <string>
#include <string_view>

namespace bindery {

// Appends the folded form of c in UTF-8 (c itself when it has none).
void AppendCaseFolded(std::string& out, char32_t c);
// UTF-8 in and out; bytes that are not UTF-8 come out as U+FFFD. Folding does
// not normalise: fold NFD text (or normalise after) to compare canonically.
std::string CaseFold(std::string_view utf8);

}  // namespace bindery

#endif  // BINDERY_UNICODE_CASE_FOLD_H_
