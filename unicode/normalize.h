// Unicode normalisation: the canonical forms NFC and NFD (UAX #15), in which
// text that looks the same is stored the same ("é" as one character or as
// "e" and a combining acute).
#ifndef BINDERY_UNICODE_NORMALIZE_H_
#define BINDERY_UNICODE_NORMALIZE_H_

#include <string>
#include <string_view>

namespace bindery {

// Both take UTF-8 and return UTF-8; bytes that are not UTF-8 come out as
// U+FFFD. Text already in the form comes back unchanged; for NFC, text of
// characters that composition leaves alone is copied as it is read.
std::string ToNfc(std::string_view utf8);
std::string ToNfd(std::string_view utf8);

}  // namespace bindery

#endif  // BINDERY_UNICODE_NORMALIZE_H_
