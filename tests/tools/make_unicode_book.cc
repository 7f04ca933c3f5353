// Writes a book in the Unicode layout for the end-to-end tests of the
// reader, whatever layouts the bind tool chooses:
//
//   bindery-make-unicode-book RUNTIME OUT [SECTIONS [LINES_PER_SECTION]]
//
// The book has Polish, French and Japanese text (accented letters, wide
// characters on every line of its second level), SECTIONS sections (300 by
// default) of LINES_PER_SECTION lines each (10) in three levels, and an info
// line and a banner line as wide as the menu. Section k starts at line
// (k - 1) * LINES_PER_SECTION + 1, its first line "Section k" and its name:
//   level 1 (every tenth from the first)   "Część k — Żółć"
//   level 2 (the second and sixth of ten)  "第k節 東京の夜"
//   level 3 (the rest)                     "Café k, crème brûlée"
// The book's last line is "The end: żółw".
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "book/payload.h"
#include "book/unicode_image.h"

namespace {

using namespace bindery;

int Level(int k) {
  const int d = k % 10;
  return d == 1 ? 1 : d == 2 || d == 6 ? 2 : 3;
}

std::string Name(int k) {
  const std::string n = std::to_string(k);
  switch (Level(k)) {
    case 1: return "Część " + n + " — Żółć";
    case 2: return "第" + n + "節 東京の夜";
    default: return "Café " + n + ", crème brûlée";
  }
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

UnicodeBook MakeBook(int sections, int per_section) {
  UnicodeBook b;
  b.title = "Pan Tadeusz — 東京物語";
  b.banner_lines = {Repeat("題", 38), "Zażółć gęślą jaźń"};
  b.info_lines = {"Adam Mickiewicz, Yasujirō Ozu", Repeat("情", 30) + "0123456789abcdef", "Łódź, 1834"};
  for (int k = 1; k <= sections; ++k) {
    b.sections.push_back({uint32_t(b.lines.size() + 1), uint8_t(Level(k)), Name(k)});
    b.lines.push_back("TSection " + std::to_string(k));
    for (int i = 1; i < per_section; ++i) {
      const std::string n = std::to_string(k) + "." + std::to_string(i);
      b.lines.push_back(Level(k) == 2 ? "T東京の夜は長い、" + n + " 行目です。Ça va, señor?"
                                      : "TLitwo! Ojczyzno moja! ty jesteś jak zdrowie " + n);
    }
  }
  b.lines.push_back("TThe end: żółw");
  b.line_count = uint32_t(b.lines.size());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::cerr << "usage: bindery-make-unicode-book RUNTIME OUT [SECTIONS [LINES_PER_SECTION]]\n";
    return 2;
  }
  const int sections = argc > 3 ? std::atoi(argv[3]) : 300;
  const int per_section = argc > 4 ? std::atoi(argv[4]) : 10;
  if (sections < 0 || per_section < 1) {
    std::cerr << "bindery-make-unicode-book: no such book\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "bindery-make-unicode-book: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const std::optional<std::vector<uint8_t>> payload = WriteUnicodePayload(MakeBook(sections, per_section), error);
  if (!payload) {
    std::cerr << "bindery-make-unicode-book: " << error << "\n";
    return 1;
  }
  const std::vector<uint8_t> trailer = MakeTrailer(*payload, ImageLayout::kUnicode);
  file.insert(file.end(), payload->begin(), payload->end());
  file.insert(file.end(), trailer.begin(), trailer.end());
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  if (!out.flush()) {
    std::cerr << "bindery-make-unicode-book: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
