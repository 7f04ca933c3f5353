// EPUB files written for the tests: a zip archive of given entries, and a
// whole book (package, spine, nav document or NCX) around chapters of
// XHTML. The entries of a book can be had before they are zipped, so that a
// test can damage or replace any of them.
#ifndef BINDERY_TESTS_EPUB_WRITER_H_
#define BINDERY_TESTS_EPUB_WRITER_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bindery::testing {

struct ZipEntry {
  std::string name;
  std::string bytes;
  bool stored = false;   // kept uncompressed (the mimetype entry must be)
  std::string password;  // non-empty: encrypted by the zip itself
};

// The archive of these entries, in this order.
std::string MakeZip(const std::vector<ZipEntry>& entries);

struct EpubChapter {
  std::string file;   // its entry under OEBPS/, e.g. "ch1.xhtml"
  std::string label;  // its table of contents entry; "" lists it nowhere
  std::string body;   // the XHTML inside <body>
  // Entries nested under this one: a label and the id of the element in
  // the body it points to.
  std::vector<std::pair<std::string, std::string>> parts;
};

struct EpubDraft {
  int version = 3;  // 3: the contents in a nav document; 2: in an NCX
  bool contents = true;  // false: no table of contents at all
  std::string title = "A Test Book";
  std::vector<std::string> creators;
  std::string date, publisher, rights;
  std::vector<EpubChapter> chapters;
};

// "mimetype" first and stored, then META-INF/container.xml,
// OEBPS/content.opf, the table of contents and the chapters.
std::vector<ZipEntry> EpubEntries(const EpubDraft& draft);
std::string MakeEpub(const EpubDraft& draft);

// Text escaped for XML character data and attribute values.
std::string XmlEscaped(std::string_view text);

// A plain-text book (UTF-8, LF or CRLF, a BOM or none) as chapters: each
// line that matches `heading` (ECMAScript, matched against the line
// without its blanks at either end) starts one, headed by an <h2> of that
// line and the lines after it up to a blank one (a number, then a name),
// and listed in the contents by that heading; the text before the first is
// a chapter listed nowhere. Blank lines separate paragraphs, each a <p>.
std::vector<EpubChapter> ChaptersFromText(std::string_view text, const std::string& heading);

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_EPUB_WRITER_H_
