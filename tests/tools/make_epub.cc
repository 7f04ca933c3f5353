// Writes an EPUB from a plain-text book, for the end-to-end tests (a fresh
// machine has no other tool that makes one):
//
//   bindery-make-epub TEXT OUT.epub REGEX [TITLE [CREATOR]]
//
// Each line of TEXT matching REGEX starts a chapter, listed in the book's
// nav document (tests/epub_writer.h).
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/epub_writer.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::cerr << "usage: bindery-make-epub TEXT OUT.epub REGEX [TITLE [CREATOR]]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "bindery-make-epub: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  bindery::testing::EpubDraft draft;
  draft.chapters = bindery::testing::ChaptersFromText(text.str(), argv[3]);
  if (argc > 4) draft.title = argv[4];
  if (argc > 5) draft.creators.push_back(argv[5]);
  std::ofstream out(argv[2], std::ios::binary);
  out << bindery::testing::MakeEpub(draft);
  if (!out.flush()) {
    std::cerr << "bindery-make-epub: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
