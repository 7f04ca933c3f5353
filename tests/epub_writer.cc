/*
 * Builds EPUB files in memory for tests, without writing to disk. EpubEntries turns a draft into a
 * list of named byte strings, building the manifest, spine and table of contents from the same
 * chapter list so that their ids and paths agree, and MakeZip packs such a list into one archive
 * and returns its bytes. MakeEpub chains the two, while ChaptersFromText cuts plain text into
 * chapters that can fill a draft. Text placed in markup goes through XmlEscaped, but chapter
 * bodies are XHTML already and go in as they are. Archive failures surface as std::runtime_error.
 */
#include "tests/epub_writer.h"

#include <zip.h>

#include <cstdio>
#include <regex>
#include <stdexcept>

namespace bindery::testing {

namespace {

// For errors that arise before there is an archive handle to ask. Being noreturn, it lets the null
// checks that call it fall through with a valid pointer.
[[noreturn]] void Fail(const char* what, zip_error_t* error) {
  throw std::runtime_error(std::string(what) + ": " + zip_error_strerror(error));
}

// The title is escaped here, the body is not, so callers escape any plain text they put in it. The
// stylesheet link is relative and resolves because pages and style.css both sit directly under
// OEBPS/.
std::string Page(const std::string& title, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
         "<head><title>" +
         XmlEscaped(title) +
         "</title><link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/></head>\n<body>\n" + body +
         "\n</body>\n</html>\n";
}

// Carriage returns count as blanks too. A string of blanks alone gives "", which ChaptersFromText
// relies on to see such a line as a paragraph break.
std::string Trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const size_t last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

}  // namespace

// One pass over the input, so the ampersands it writes are not escaped again: a<b&c becomes
// a&lt;b&amp;c. Apostrophes stay as they are, which is enough because the attributes built here
// use double quotes. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) Fail("zip buffer", &error);
  // The archive takes over one reference to the buffer and zip_close releases it. This second
  // reference keeps the finished bytes readable after the close, and the zip_source_free at the
  // end gives it up.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) Fail("zip open", &error);
  for (const ZipEntry& e : entries) {
    // The last argument 0 leaves ownership with the entry, and libzip does not copy the bytes.
    // They are read only when zip_close writes the archive, so the entries must stay alive and
    // unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    // Without an overwrite flag, a second entry of the same name is refused, and the call throws.
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip add " + e.name + ": " + zip_strerror(archive));
    zip_set_file_compression(archive, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (!e.password.empty() &&
        zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, e.password.c_str()) != 0)
      throw std::runtime_error("zip encryption: " + std::string(zip_strerror(archive)));
  }
  // The archive is actually written here, so compression and encryption errors can first show at
  // this point.
  if (zip_close(archive) != 0) throw std::runtime_error("zip close: " + std::string(zip_strerror(archive)));
  std::string bytes;
  if (zip_source_open(buffer) != 0) throw std::runtime_error("zip reopen");
  char chunk[1 << 16];
  for (zip_int64_t got; (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) bytes.append(chunk, size_t(got));
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

std::vector<ZipEntry> EpubEntries(const EpubDraft& draft) {
  std::vector<ZipEntry> entries;
  // EPUB wants this entry first and uncompressed, so that its text can be found at a fixed place
  // near the start of the file. Nothing may be added before it.
  entries.push_back({"mimetype", "application/epub+zip", true});
  entries.push_back({"META-INF/container.xml",
                     "<?xml version=\"1.0\"?>\n"
                     "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                     "  <rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
                     "media-type=\"application/oebps-package+xml\"/></rootfiles>\n</container>\n"});
  // The title element is written even when empty, while the optional fields leave no element
  // behind when they are empty.
  std::string metadata = "    <dc:title>" + XmlEscaped(draft.title) + "</dc:title>\n";
  for (const std::string& c : draft.creators) metadata += "    <dc:creator>" + XmlEscaped(c) + "</dc:creator>\n";
  if (!draft.date.empty()) metadata += "    <dc:date>" + XmlEscaped(draft.date) + "</dc:date>\n";
  if (!draft.publisher.empty()) metadata += "    <dc:publisher>" + XmlEscaped(draft.publisher) + "</dc:publisher>\n";
  if (!draft.rights.empty()) metadata += "    <dc:rights>" + XmlEscaped(draft.rights) + "</dc:rights>\n";
  metadata += "    <dc:identifier id=\"id\">urn:uuid:00000000-0000-4000-8000-000000000000</dc:identifier>\n"
              "    <dc:language>en</dc:language>\n";
  std::string manifest = "    <item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n", spine;
  for (size_t k = 0; k < draft.chapters.size(); ++k) {
    // Ids count from 1 in chapter order, and the same id joins the manifest item to its spine
    // reference: the first chapter is c1 in both.
    const std::string id = "c" + std::to_string(k + 1);
    manifest += "    <item id=\"" + id + "\" href=\"" + XmlEscaped(draft.chapters[k].file) +
                "\" media-type=\"application/xhtml+xml\"/>\n";
    spine += "    <itemref idref=\"" + id + "\"/>\n";
  }
  std::string contents_entry;
  if (draft.contents && draft.version >= 3) {
    manifest += "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
    std::string list;
    for (const EpubChapter& c : draft.chapters) {
      // A chapter without a label drops out of the contents together with its parts, but keeps its
      // place in the manifest and spine.
      if (c.label.empty()) continue;
      list += "    <li><a href=\"" + XmlEscaped(c.file) + "\">" + XmlEscaped(c.label) + "</a>";
      if (!c.parts.empty()) {
        list += "<ol>";
        for (const auto& [label, id] : c.parts)
          list += "<li><a href=\"" + XmlEscaped(c.file) + "#" + XmlEscaped(id) + "\">" + XmlEscaped(label) +
                  "</a></li>";
        list += "</ol>";
      }
      list += "</li>\n";
    }
    entries.push_back({"OEBPS/nav.xhtml", Page("Contents", "<nav epub:type=\"toc\" id=\"toc\"><h1>Contents</h1>\n"
                                                           "  <ol>\n" + list + "  </ol>\n</nav>")});
  } else if (draft.contents) {
    manifest += "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
    std::string points;
    // One counter runs through chapters and parts in reading order: a chapter with two parts takes
    // 1, 2 and 3, and the next labelled chapter takes 4.
    int order = 0;
    for (const EpubChapter& c : draft.chapters) {
      if (c.label.empty()) continue;
      ++order;
      points += "    <navPoint id=\"p" + std::to_string(order) + "\" playOrder=\"" + std::to_string(order) +
                "\"><navLabel><text>" + XmlEscaped(c.label) + "</text></navLabel><content src=\"" +
                XmlEscaped(c.file) + "\"/>";
      for (const auto& [label, id] : c.parts) {
        ++order;
        points += "<navPoint id=\"p" + std::to_string(order) + "\" playOrder=\"" + std::to_string(order) +
                  "\"><navLabel><text>" + XmlEscaped(label) + "</text></navLabel><content src=\"" +
                  XmlEscaped(c.file) + "#" + XmlEscaped(id) + "\"/></navPoint>";
      }
      points += "</navPoint>\n";
    }
    entries.push_back({"OEBPS/toc.ncx",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
                       "  <head><meta name=\"dtb:uid\" content=\"urn:uuid:0\"/></head>\n"
                       "  <docTitle><text>" +
                           XmlEscaped(draft.title) + "</text></docTitle>\n  <navMap>\n" + points +
                           "  </navMap>\n</ncx>\n"});
  }
  const std::string version = draft.version >= 3 ? "3.0" : "2.0";
  // The toc attribute on the spine must name the manifest id "ncx", so it is written under the
  // same condition as that item.
  entries.push_back({"OEBPS/content.opf",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"" +
                         version +
                         "\" unique-identifier=\"id\">\n"
                         "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n" +
                         metadata + "  </metadata>\n  <manifest>\n" + manifest + "  </manifest>\n  <spine" +
                         (draft.contents && draft.version < 3 ? " toc=\"ncx\"" : "") + ">\n" + spine +
                         "  </spine>\n</package>\n"});
  entries.push_back({"OEBPS/style.css", "p { text-indent: 1em; }\nh2 { color: red; }\n"});
  // The entry name is the raw file name, whereas the hrefs carry it escaped; an XML parser decodes
  // the href back to this name.
  for (const EpubChapter& c : draft.chapters)
    entries.push_back({"OEBPS/" + c.file, Page(c.label.empty() ? draft.title : c.label, c.body)});
  return entries;
}

std::string MakeEpub(const EpubDraft& draft) { return MakeZip(EpubEntries(draft)); }

// With the heading "^CHAPTER", the lines "Intro", "", "CHAPTER 1", "The Sea", "", "Text" give
// front.xhtml holding Intro, and chapter1.xhtml labelled "CHAPTER 1 The Sea" with its h2 and one
// paragraph. Empty text gives no chapters, and a malformed pattern makes std::regex throw.
std::vector<EpubChapter> ChaptersFromText(std::string_view text, const std::string& heading) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::regex pattern(heading);
  std::vector<EpubChapter> chapters(1);
  chapters[0].file = "front.xhtml";
  std::string paragraph;
  bool heading_paragraph = false;
  // Flushes the gathered paragraph into the last chapter. With nothing gathered it changes
  // nothing, so runs of blank lines leave no empty paragraphs.
  auto end_paragraph = [&] {
    if (heading_paragraph) {
      chapters.back().label = paragraph;
      chapters.back().body = "<h2>" + XmlEscaped(paragraph) + "</h2>\n";
    } else if (!paragraph.empty()) {
      chapters.back().body += "<p>" + XmlEscaped(paragraph) + "</p>\n";
    }
    paragraph.clear();
    heading_paragraph = false;
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // For a last line without a newline this lands past the end and stops the loop. A final
    // newline adds no extra blank line.
    start = end + 1;
    const std::string trimmed = Trimmed(line);
    if (!trimmed.empty() && std::regex_search(trimmed, pattern)) {
      // The pending paragraph belongs to the chapter before, so it must be flushed before the new
      // one is pushed.
      end_paragraph();
      EpubChapter chapter;
      // The front chapter is already counted, so the first heading gets chapter1.xhtml. Names stay
      // as given even if the front chapter is removed later.
      chapter.file = "chapter" + std::to_string(chapters.size()) + ".xhtml";
      chapters.push_back(chapter);
      heading_paragraph = true;
      paragraph = trimmed;
    } else if (trimmed.empty()) {
      end_paragraph();
    } else {
      // A heading runs on to the end of its paragraph (a number, then a name).
      paragraph += (paragraph.empty() ? "" : heading_paragraph ? " " : "\n") +
                   (heading_paragraph ? trimmed : std::string(line));
    }
  }
  // Text need not end in a blank line, so the last paragraph is still pending here. This must come
  // before the test for an empty front chapter.
  end_paragraph();
  if (chapters[0].body.empty()) chapters.erase(chapters.begin());
  return chapters;
}

}  // namespace bindery::testing
