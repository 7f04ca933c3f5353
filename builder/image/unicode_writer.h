// The Unicode layout's payload from a Manuscript laid out in UTF-8
// (book/unicode_image.h has the format): each line stored with its kind, the
// lead of a paragraph's lines and the page break, the settings, the strings
// and the sections with their levels. What the format cannot hold is refused
// with a diagnostic that names the limit and by how much it is exceeded.
#ifndef BINDERY_BUILDER_IMAGE_UNICODE_WRITER_H_
#define BINDERY_BUILDER_IMAGE_UNICODE_WRITER_H_

#include <string>
#include <vector>

#include "book/unicode_image.h"
#include "builder/image/image_writer.h"
#include "builder/text/manuscript.h"

namespace bindery {

// The stored form of a line, its kind byte first.
std::string StoreUnicodeLine(const ManuscriptLine& line);

// The whole book as the payload writer takes it.
UnicodeBook MakeUnicodeBook(const Manuscript& m);

// file_name is used in diagnostics only. Returns false when any error was
// found (every one is reported).
bool WriteUnicodeImage(const Manuscript& manuscript, const std::string& file_name, ImageResult& out,
                       std::vector<Diagnostic>& diagnostics);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_UNICODE_WRITER_H_
