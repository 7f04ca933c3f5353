// Keys in test failures by their labels ("Ctrl-PgDn") instead of their bytes.
#ifndef BINDERY_TESTS_KEY_PRINT_H_
#define BINDERY_TESTS_KEY_PRINT_H_

#include <ostream>

#include "platform/keys.h"

namespace bindery {

inline void PrintTo(const Key& k, std::ostream* os) { *os << KeyLabel(k); }

}  // namespace bindery

#endif  // BINDERY_TESTS_KEY_PRINT_H_
