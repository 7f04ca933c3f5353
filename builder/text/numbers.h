// Numbers as the messages and reports of the bind tool write them.
#ifndef BINDERY_BUILDER_TEXT_NUMBERS_H_
#define BINDERY_BUILDER_TEXT_NUMBERS_H_

#include <string>
#include <string_view>

namespace bindery {

// 129024 -> "129,024".
std::string WithThousands(long n);
// A count and its unit, the unit given singular: "1 line", "2,955 lines".
std::string Counted(long n, std::string_view unit);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_NUMBERS_H_
