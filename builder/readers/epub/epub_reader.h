// EPUB manuscripts (EPUB 2 and 3): the book an e-book shop or a converter
// makes, bound as it is.
//
//   - the zip container is opened with care (builder/readers/epub/epub_container.h);
//     a book locked by DRM is refused, as are paths that leave it;
//   - META-INF/container.xml names the package document, whose spine gives
//     the content documents in reading order, each laid out by
//     builder/readers/html/html_layout.h and starting a printed page;
//   - the table of contents (EPUB 3's nav document, else EPUB 2's NCX)
//     gives the sections: each starts at the first line of the document or
//     the element its entry points to. More entries than a book has
//     sections keep their top levels; a book without one takes its
//     headings, as a Markdown manuscript does;
//   - dc:title is the title, dc:creator, dc:date, dc:publisher and
//     dc:rights fill the info box;
//   - characters take the one table of builder/text/charset.h, '?' with a
//     warning by default (--unknown=error makes them errors); a book most of
//     whose letters have no form in the book's character set (Cyrillic,
//     Greek, CJK) is refused rather than bound as question marks.
#ifndef BINDERY_BUILDER_READERS_EPUB_EPUB_READER_H_
#define BINDERY_BUILDER_READERS_EPUB_EPUB_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "builder/readers/options.h"
#include "builder/text/manuscript.h"

namespace bindery {

// True for a manuscript read as an EPUB: its name ends in ".epub" (any case).
bool IsEpubName(const std::string& file_name);

// `bytes` is the whole EPUB file. The options that apply are the title,
// margin, width, unknown and layout ones.
bool ReadEpub(const std::string& file_name, std::string_view bytes, const ManuscriptOptions& options,
              Manuscript& out, std::vector<Diagnostic>& diagnostics);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_EPUB_EPUB_READER_H_
