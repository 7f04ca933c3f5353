// The Unicode Character Database's own test files, where the build found
// them (Debian's unicode-data package, which deps.sh installs).
#ifndef BINDERY_UNICODE_TEST_DATA_H_
#define BINDERY_UNICODE_TEST_DATA_H_

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "unicode/utf8.h"

namespace bindery::testing {

// The lines of a test file, comments and blank lines included; a test that
// gets none fails, since the file is installed with the data the build used.
inline std::vector<std::string> ReadUnicodeTestFile(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_FALSE(lines.empty()) << "cannot read " << path;
  return lines;
}

// "0044 0307" as UTF-8.
inline std::string Utf8OfHex(const std::string& hex) {
  std::string out;
  size_t i = 0;
  while (i < hex.size()) {
    while (i < hex.size() && hex[i] == ' ') ++i;
    size_t end = i;
    while (end < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[end]))) ++end;
    if (end == i) break;
    AppendUtf8(out, char32_t(std::stoul(hex.substr(i, end - i), nullptr, 16)));
    i = end;
  }
  return out;
}

inline std::string Hex(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const size_t n = DecodeUtf8(utf8, i, c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", n ? unsigned(c) : 0xFFFFFFFFu);
    out += buf;
    i += n ? n : 1;
  }
  return out;
}

}  // namespace bindery::testing

#endif  // BINDERY_UNICODE_TEST_DATA_H_
