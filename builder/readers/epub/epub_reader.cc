#include "builder/readers/epub/epub_reader.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "book/book_image.h"
#include "book/unicode_image.h"
#include "builder/readers/epub/epub_container.h"
#include "builder/readers/epub/xhtml_document.h"
#include "builder/readers/html/html_layout.h"
#include "builder/text/ascii_text.h"
#include "builder/text/block_layout.h"
#include "builder/text/book_text.h"
#include "builder/text/charset.h"
#include "builder/text/numbers.h"
#include "builder/text/wrap.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace bindery {

namespace {

const char kDublinCore[] = "http://purl.org/dc/elements/1.1/";
const char kContainerName[] = "META-INF/container.xml";

struct ManifestItem {
  std::string name;  // the entry in the container
  std::string media_type;
  std::string properties;
};

// One entry of the table of contents.
struct TocEntry {
  std::string label;     // UTF-8
  std::string name;      // the content document
  std::string fragment;  // the element in it, or ""
  int depth = 0;         // 0: top level
};

struct Package {
  std::string name;  // the package document's own entry
  std::map<std::string, std::string> metadata;  // first value of each dc: element
  std::vector<std::string> creators;
  std::map<std::string, ManifestItem> manifest;  // by id
  std::vector<std::string> spine;                // ids in reading order
  std::string ncx_id;                            // the spine's toc attribute
};

class EpubBook {
 public:
  EpubBook(const std::string& file, std::string_view bytes, const ManuscriptOptions& options, Manuscript& out,
           std::vector<Diagnostic>& diagnostics)
      : file_(file), bytes_(bytes), options_(options), out_(out), diagnostics_(diagnostics) {}

  bool Read() {
    if (std::string why = zip_.Open(bytes_); !why.empty()) return Error("the file " + why);
    if (!CheckIsEpub() || !CheckNoDrm() || !ReadPackage() || !ReadContent()) return false;
    ReadToc();
    if (out_.settings.encoding == BookEncoding::kUtf8)
      for (size_t k = 0; k < documents_.size(); ++k)
        if (documents_[k]) WantLinkTargets(*documents_[k], document_names_[k]);
    UnknownCharacterReport unknown(file_, ResolveUnknown(options_.unknown, std::nullopt, true),
                                   StandInsAreErrors(options_.unknown, std::nullopt), diagnostics_);
    BlockLayout blocks(out_, diagnostics_, file_);
    HtmlLayout layout(blocks, unknown, HtmlSource::kDocument);
    std::vector<size_t> links_before;  // the links laid out before each document
    for (size_t k = 0; k < documents_.size(); ++k) {
      links_before.push_back(blocks.laid_links().size());
      LayOutDocument(k, blocks, layout);
    }
    blocks.Finish();
    ResolveLinks(blocks.laid_links(), links_before);
    unknown.Finish();
    MakeSections(layout.headings());
    SetTitleAndInfo();
    if (out_.lines.empty()) return Error("the book has no text");
    return true;
  }

 private:
  bool Error(const std::string& message) {
    diagnostics_.push_back(Diagnostic{file_, 0, 0, message});
    return false;
  }
  void Warn(const std::string& message) { diagnostics_.push_back(Diagnostic{file_, 0, 0, message, true}); }

  // Each document after the first starts a printed page, as it starts a
  // page in any EPUB reader. The table of contents points at its first line
  // (the id "") or at elements in it, by their ids; messages about its
  // lines name it, since their line numbers count in it.
  void LayOutDocument(size_t k, BlockLayout& blocks, HtmlLayout& layout) {
    const std::string& name = document_names_[k];
    std::map<std::string, int>& anchors = anchors_[name];
    blocks.SetFile(file_ + "(" + name + ")");
    if (!out_.lines.empty()) blocks.StartPage();
    blocks.NameNextLine(anchors, "");
    layout.NameElements(&wanted_[name], &anchors);
    if (!documents_[k]) return;
    const HtmlNode& root = *documents_[k];
    const HtmlNode* body = FindElement(root, "body");
    layout.LayOut(body ? *body : root);
    blocks.Gap();
  }

  // Every element a link points to is named when it is laid out, as the
  // contents' targets are.
  void WantLinkTargets(const HtmlNode& node, const std::string& base) {
    if (node.kind != HtmlNode::Kind::kElement) return;
    if (node.name == "a") {
      const std::string href = Attribute(node, "href");
      std::string name, fragment, problem;
      if (!href.empty() && ResolveHref(base, href, name, fragment, problem)) wanted_[name].insert(fragment);
    }
    for (const HtmlNode& child : node.children) WantLinkTargets(child, base);
  }

  // The links laid out, to the places they name (a document, an element
  // of one), or outside; a link to what the book does not read stays text.
  void ResolveLinks(const std::vector<BlockLayout::LaidLink>& laid, const std::vector<size_t>& before) {
    for (size_t i = 0; i < laid.size(); ++i) {
      const size_t document = size_t(std::upper_bound(before.begin(), before.end(), i) - before.begin()) - 1;
      std::string_view href = laid[i].target;
      ManuscriptLink link;
      link.line = laid[i].line;
      link.from = laid[i].from;
      link.to = laid[i].to;
      if (href.starts_with("^")) {
        href.remove_prefix(1);
        link.kind = ManuscriptLink::Kind::kNote;
      }
      if (href.find("://") != std::string_view::npos || href.starts_with("mailto:")) {
        link.kind = ManuscriptLink::Kind::kOutside;
        link.address = std::string(href);
        out_.links.push_back(std::move(link));
        continue;
      }
      std::string name, fragment, problem;
      if (document >= document_names_.size() || !ResolveHref(document_names_[document], href, name, fragment, problem))
        continue;
      auto in = anchors_.find(name);
      if (in == anchors_.end()) continue;
      auto at = in->second.find(fragment);
      if (at == in->second.end()) at = in->second.find("");
      if (at == in->second.end()) continue;
      link.target_line = at->second;
      out_.links.push_back(std::move(link));
    }
  }

  bool ReadEntry(const std::string& name, std::string& out) {
    std::string problem;
    if (zip_.Read(name, out, problem)) return true;
    Error(problem);
    return false;
  }

  bool CheckIsEpub() {
    if (zip_.Has("mimetype")) {
      std::string type;
      if (!ReadEntry("mimetype", type)) return false;
      if (Trim(type) != "application/epub+zip")
        return Error("the file is a zip archive but not an EPUB: its mimetype is \"" +
                     std::string(Trim(type.substr(0, 60))) + "\", not application/epub+zip");
    }
    if (!zip_.Has(kContainerName))
      return Error(std::string("the file is a zip archive but not an EPUB: it has no ") + kContainerName);
    return true;
  }

  // Content under DRM cannot be read, and the attempt would be no business
  // of ours: a book that declares rights management, or names encrypted
  // content, is refused. The one encryption that is not DRM, fonts
  // obfuscated so they are not copied out of the book, hides no text.
  bool CheckNoDrm() {
    static const char kDrmMessage[] = "the book is locked by DRM (%s); only an EPUB without DRM can be bound";
    auto refuse = [&](const std::string& why) {
      std::string m = kDrmMessage;
      m.replace(m.find("%s"), 2, why);
      return Error(m);
    };
    if (zip_.Has("META-INF/rights.xml")) return refuse("it carries META-INF/rights.xml");
    if (!zip_.Has("META-INF/encryption.xml")) return true;
    std::string bytes;
    if (!ReadEntry("META-INF/encryption.xml", bytes)) return false;
    XmlDocument doc = ParseXml(bytes);
    if (!doc) return refuse("it carries META-INF/encryption.xml, which cannot be read");
    bool refused = false;
    ForEachElement(xmlDocGetRootElement(doc.get()), "encrypteddata", [&](const xmlNode* data) {
      if (refused) return;
      const xmlNode* method = FindElement(data->children, "encryptionmethod");
      const std::string algorithm = method ? Attribute(method, "Algorithm") : std::string();
      if (algorithm == "http://www.idpf.org/2008/embedding" || algorithm == "http://ns.adobe.com/pdf/enc#RC") return;
      const xmlNode* reference = FindElement(data->children, "cipherreference");
      const std::string uri = reference ? Attribute(reference, "URI") : std::string();
      refused = true;
      refuse("META-INF/encryption.xml names " + (uri.empty() ? std::string("encrypted content") : uri) +
             " as encrypted");
    });
    return !refused;
  }

  template <typename F>
  static void ForEachElement(const xmlNode* node, std::string_view name, F&& f) {
    for (const xmlNode* n = node; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (LocalName(n) == name) f(n);
      ForEachElement(n->children, name, f);
    }
  }

  static const xmlNode* Child(const xmlNode* node, std::string_view name) {
    for (const xmlNode* n = node ? node->children : nullptr; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && LocalName(n) == name) return n;
    return nullptr;
  }

  bool ReadPackage() {
    std::string bytes;
    if (!ReadEntry(kContainerName, bytes)) return false;
    XmlDocument container = ParseXml(bytes);
    if (!container) return Error(std::string(kContainerName) + " is not well-formed XML");
    std::string full_path;
    ForEachElement(xmlDocGetRootElement(container.get()), "rootfile", [&](const xmlNode* rootfile) {
      const std::string type = Attribute(rootfile, "media-type");
      if (full_path.empty() && (type.empty() || type == "application/oebps-package+xml"))
        full_path = Attribute(rootfile, "full-path");
    });
    if (full_path.empty()) return Error(std::string(kContainerName) + " names no package document");
    std::string fragment, problem;
    if (!ResolveHref("", full_path, package_.name, fragment, problem))
      return Error(std::string(kContainerName) + ": " + problem);
    if (!zip_.Has(package_.name)) return Error("the package document " + package_.name + " is missing");
    if (!ReadEntry(package_.name, bytes)) return false;
    XmlDocument opf = ParseXml(bytes);
    if (!opf) return Error("the package document " + package_.name + " is not well-formed XML");
    const xmlNode* root = xmlDocGetRootElement(opf.get());
    if (!root || LocalName(root) != "package")
      return Error("the package document " + package_.name + " is not an EPUB package");

    if (const xmlNode* metadata = Child(root, "metadata")) {
      // EPUB 2 books may wrap their metadata in dc-metadata.
      const xmlNode* dc = Child(metadata, "dc-metadata");
      for (const xmlNode* n = (dc ? dc : metadata)->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || !n->ns || !n->ns->href ||
            std::string_view(reinterpret_cast<const char*>(n->ns->href)) != kDublinCore)
          continue;
        const std::string key = LocalName(n), value = CollapsedText(n);
        if (value.empty()) continue;
        if (key == "creator") creators_.push_back(value);
        package_.metadata.emplace(key, value);
      }
    }
    const xmlNode* manifest = Child(root, "manifest");
    for (const xmlNode* n = manifest ? manifest->children : nullptr; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || LocalName(n) != "item") continue;
      ManifestItem item;
      const std::string href = Attribute(n, "href");
      if (href.empty()) continue;
      if (!ResolveHref(package_.name, href, item.name, fragment, problem))
        return Error("the package document's manifest: " + problem);
      item.media_type = Attribute(n, "media-type");
      item.properties = Attribute(n, "properties");
      package_.manifest.emplace(Attribute(n, "id"), item);
    }
    const xmlNode* spine = Child(root, "spine");
    if (!spine) return Error("the package document " + package_.name + " has no spine: nothing says what to read");
    package_.ncx_id = Attribute(spine, "toc");
    for (const xmlNode* n = spine->children; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && LocalName(n) == "itemref") package_.spine.push_back(Attribute(n, "idref"));
    if (package_.spine.empty()) return Error("the book's spine is empty: it names nothing to read");
    return true;
  }

  // The content documents in spine order, parsed, before any is laid out.
  bool ReadContent() {
    std::set<std::string> read;
    for (const std::string& id : package_.spine) {
      auto item = package_.manifest.find(id);
      if (item == package_.manifest.end())
        return Error("the spine names item \"" + id + "\", which the manifest does not list");
      const ManifestItem& m = item->second;
      // Some generators give each sub-section its own item, the one
      // document with a fragment (chapter.xhtml#s2), and list them all in
      // the spine: the document is read once, where it first comes.
      if (!read.insert(m.name).second) continue;
      if (!zip_.Has(m.name)) return Error("the spine's item " + m.name + " is missing from the container");
      if (m.media_type != "application/xhtml+xml" && m.media_type != "text/html") {
        Warn("the spine's item " + m.name + " is " + (m.media_type.empty() ? "of no type" : m.media_type) +
             ", not XHTML; it is left out");
        continue;
      }
      std::string bytes;
      if (!ReadEntry(m.name, bytes)) return false;
      XmlDocument doc = ParseXhtml(bytes);
      if (!doc) return Error(m.name + " cannot be read as XHTML");
      std::optional<HtmlNode> tree;
      if (const xmlNode* root = xmlDocGetRootElement(doc.get())) tree = HtmlTree(root);
      documents_.push_back(std::move(tree));
      document_names_.push_back(m.name);
    }
    return true;
  }

  // ---- the table of contents ----

  void ReadToc() {
    for (const auto& [id, item] : package_.manifest) {
      if (!HasWord(item.properties, "nav")) continue;
      if (ReadNav(item.name)) return;
    }
    auto ncx = package_.manifest.find(package_.ncx_id);
    if (ncx == package_.manifest.end())
      ncx = std::find_if(package_.manifest.begin(), package_.manifest.end(),
                         [](const auto& item) { return item.second.media_type == "application/x-dtbncx+xml"; });
    if (ncx != package_.manifest.end()) ReadNcx(ncx->second.name);
  }

  void AddEntry(const std::string& base, const std::string& label, const std::string& href, int depth) {
    TocEntry entry;
    entry.label = label;
    entry.depth = depth;
    std::string problem;
    if (!ResolveHref(base, href, entry.name, entry.fragment, problem)) {
      Warn("the table of contents entry \"" + label + "\": " + problem + "; it is left out");
      return;
    }
    if (!IsInSpine(entry.name)) entry.name = InSpineElsewhere(base, href, entry.name);
    wanted_[entry.name].insert(entry.fragment);
    toc_.push_back(entry);
  }

  bool IsInSpine(const std::string& name) const {
    return std::find(document_names_.begin(), document_names_.end(), name) != document_names_.end();
  }

  // Some generators write the contents' links relative to another folder
  // than the contents document's own (the package's, or the folder the
  // chapters were in before they were moved). A link that misses the spine
  // is tried from the package's folder, then as the end of the one
  // document whose path ends so; else it stays as written, and is told.
  std::string InSpineElsewhere(const std::string& base, const std::string& href, const std::string& as_written) {
    std::string name, fragment, problem;
    if (ResolveHref(package_.name, href, name, fragment, problem) && IsInSpine(name)) return name;
    std::string path;
    if (!ResolveHref("", href, path, fragment, problem) || path.empty() || path == base) return as_written;
    const std::string tail = "/" + path;
    const std::string* found = nullptr;
    for (const std::string& document : document_names_) {
      if (!document.ends_with(tail)) continue;
      if (found) return as_written;
      found = &document;
    }
    return found ? *found : as_written;
  }

  // EPUB 3: <nav epub:type="toc"> holds an <ol> of <li>, each with an <a>
  // (or a <span> heading a group) and perhaps an <ol> below.
  bool ReadNav(const std::string& name) {
    std::string bytes;
    if (!zip_.Has(name) || !ReadEntry(name, bytes)) return false;
    XmlDocument doc = ParseXhtml(bytes);
    if (!doc) return false;
    const xmlNode* toc = nullptr;
    ForEachElement(xmlDocGetRootElement(doc.get()), "nav", [&](const xmlNode* nav) {
      if (!toc && HasWord(EpubType(nav), "toc")) toc = nav;
    });
    if (!toc) return false;
    const size_t before = toc_.size();
    if (const xmlNode* list = Child(toc, "ol")) ReadNavList(name, list, 0);
    return toc_.size() > before;
  }

  void ReadNavList(const std::string& base, const xmlNode* list, int depth) {
    for (const xmlNode* li = list->children; li; li = li->next) {
      if (li->type != XML_ELEMENT_NODE || LocalName(li) != "li") continue;
      const xmlNode* link = Child(li, "a");
      if (link && !Attribute(link, "href").empty()) AddEntry(base, CollapsedText(link), Attribute(link, "href"), depth);
      if (const xmlNode* below = Child(li, "ol")) ReadNavList(base, below, depth + 1);
    }
  }

  // EPUB 2: the NCX's navMap of nested navPoints.
  void ReadNcx(const std::string& name) {
    std::string bytes;
    if (!zip_.Has(name) || !ReadEntry(name, bytes)) return;
    XmlDocument doc = ParseXml(bytes);
    if (!doc) {
      Warn("the table of contents " + name + " is not well-formed XML; it is not used");
      return;
    }
    if (const xmlNode* map = FindElement(xmlDocGetRootElement(doc.get()), "navmap")) ReadNavPoints(name, map, 0);
  }

  void ReadNavPoints(const std::string& base, const xmlNode* parent, int depth) {
    for (const xmlNode* point = parent->children; point; point = point->next) {
      if (point->type != XML_ELEMENT_NODE || LocalName(point) != "navpoint") continue;
      const xmlNode* label = Child(point, "navlabel");
      const xmlNode* content = Child(point, "content");
      if (content && !Attribute(content, "src").empty())
        AddEntry(base, label ? CollapsedText(label) : std::string(), Attribute(content, "src"), depth);
      ReadNavPoints(base, point, depth + 1);
    }
  }

  // ---- sections ----

  // The entries of the table of contents that the menu can hold: all of
  // them, else the levels from the top down as far as they fit, else the
  // first of the top level. A Unicode book holds them all, with their levels.
  std::vector<const TocEntry*> ChooseEntries() {
    std::vector<const TocEntry*> chosen;
    if (out_.settings.encoding == BookEncoding::kUtf8) {
      for (const TocEntry& e : toc_) chosen.push_back(&e);
      if (chosen.size() > size_t(kMaxUnicodeSections)) {
        Warn("the table of contents has " + WithThousands(long(toc_.size())) + " entries; the menu has the first " +
             WithThousands(kMaxUnicodeSections));
        chosen.resize(size_t(kMaxUnicodeSections));
      }
      return chosen;
    }
    int max_depth = 0;
    for (const TocEntry& e : toc_) max_depth = std::max(max_depth, e.depth);
    int depth = max_depth;
    auto count_to = [&](int d) {
      return std::count_if(toc_.begin(), toc_.end(), [&](const TocEntry& e) { return e.depth <= d; });
    };
    while (depth > 0 && count_to(depth) > kMaxSectionNames) --depth;
    for (const TocEntry& e : toc_)
      if (e.depth <= depth) chosen.push_back(&e);
    if (chosen.size() < toc_.size() || chosen.size() > size_t(kMaxSectionNames)) {
      out_.shortened = true;
      std::string message = "the table of contents has " + std::to_string(toc_.size()) + " entries, more than the " +
                            std::to_string(kMaxSectionNames) + " sections a book holds; ";
      if (chosen.size() > size_t(kMaxSectionNames)) {
        message += "the menu has the first " + std::to_string(kMaxSectionNames) + " of its " +
                   std::to_string(chosen.size()) + " top-level entries";
        chosen.resize(size_t(kMaxSectionNames));
      } else {
        message += "the menu has the " + std::to_string(chosen.size()) + " entries of its top " +
                   (depth == 0 ? std::string("level") : std::to_string(depth + 1) + " levels");
      }
      Warn(message);
    }
    return chosen;
  }

  // A name too long for the menu is cut at a word, and the author told.
  std::string SectionName(const std::string& utf8) {
    const BookEncoding encoding = out_.settings.encoding;
    std::string name;
    AppendBookText(utf8, TextUse::kPlainLine, encoding, name, nullptr);
    name = std::string(Trim(name));
    if (!FitsName(name)) {
      const std::string cut = CutName(name);
      Warn("the section name \"" + ShownText(name, encoding) + "\" is longer than the menu's " + NameCapacity() +
           "; the menu shows \"" + ShownText(cut, encoding) + "\"");
      name = cut;
    }
    return name;
  }

  // What a section name holds: code page 437 characters, or in a Unicode
  // book the menu's columns.
  bool FitsName(const std::string& name) const {
    if (out_.settings.encoding == BookEncoding::kUtf8)
      return VisibleWidth(name, BookEncoding::kUtf8) <= kUnicodeSectionNameColumns;
    return name.size() <= size_t(kSectionNameCapacity);
  }
  std::string CutName(const std::string& name) {
    out_.shortened = true;
    const bool unicode = out_.settings.encoding == BookEncoding::kUtf8;
    return CutAtWord(name, size_t(unicode ? kUnicodeSectionNameColumns : kSectionNameCapacity), out_.settings.encoding);
  }
  std::string NameCapacity() const {
    return out_.settings.encoding == BookEncoding::kUtf8 ? std::to_string(kUnicodeSectionNameColumns) + " columns"
                                                          : std::to_string(kSectionNameCapacity) + " characters";
  }

  void MakeSections(const std::vector<HtmlLayout::Heading>& headings) {
    std::vector<ManuscriptSection> sections;
    const std::vector<const TocEntry*> chosen = ChooseEntries();
    std::vector<const TocEntry*> outside;  // entries to documents the spine does not read
    for (const TocEntry* e : chosen) {
      auto document = anchors_.find(e->name);
      if (document == anchors_.end()) {
        outside.push_back(e);
        continue;
      }
      auto at = document->second.find(e->fragment);
      if (at == document->second.end() && !e->fragment.empty()) {
        Warn("the table of contents entry \"" + e->label + "\" points to #" + e->fragment + ", which " + e->name +
             " does not have; the section starts where that document does");
        at = document->second.find("");
      }
      if (at == document->second.end()) continue;  // a document with nothing after it to read
      const std::string name = SectionName(e->label);
      if (name.empty()) {
        Warn("a table of contents entry without a name is left out of the menu");
        continue;
      }
      sections.push_back(ManuscriptSection{name, at->second, std::min(e->depth + 1, 255)});
    }
    if (!outside.empty()) {
      const TocEntry& first = *outside.front();
      std::string message =
          outside.size() == 1 ? "the table of contents entry \"" + first.label + "\" points to " + first.name +
                                    ", which is not in the spine; it is left out"
                              : WithThousands(long(outside.size())) + " table of contents entries point to documents "
                                    "that are not in the spine (the first, \"" + first.label + "\", to " +
                                    first.name + "); they are left out";
      // A contents that lost most of its entries describes another book
      // (or the same one laid out in other folders): the headings make a
      // better menu than what is left of it.
      if (sections.size() * 2 < chosen.size()) {
        std::vector<ManuscriptSection> from_headings = SectionsFromHeadings(headings, false);
        if (from_headings.size() > sections.size()) {
          sections = std::move(from_headings);
          message += "; the menu is made of the book's headings instead";
        }
      }
      Warn(message);
    }
    if (toc_.empty()) sections = SectionsFromHeadings(headings, true);
    // The menu runs in reading order, one section to a line: an entry that
    // starts where the one before does (a part and its first chapter) adds
    // nothing the reader could choose.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const ManuscriptSection& a, const ManuscriptSection& b) { return a.first_line < b.first_line; });
    const size_t before = sections.size();
    sections.erase(std::unique(sections.begin(), sections.end(),
                               [](const ManuscriptSection& a, const ManuscriptSection& b) {
                                 return a.first_line == b.first_line;
                               }),
                   sections.end());
    if (sections.size() < before)
      Warn(std::to_string(before - sections.size()) + " table of contents " +
           (before - sections.size() == 1 ? "entry starts" : "entries start") +
           " where the one before does; the menu has the first of each");
    out_.sections = std::move(sections);
  }

  // A book without a table of contents: the headings of the highest level
  // that occurs at least twice and fits the menu, as in Markdown.
  std::vector<ManuscriptSection> SectionsFromHeadings(const std::vector<HtmlLayout::Heading>& headings, bool tell) {
    int count[kMaxHeadingLevel + 1] = {};
    for (const HtmlLayout::Heading& h : headings) ++count[h.level];
    const int most = out_.settings.encoding == BookEncoding::kUtf8 ? kMaxUnicodeSections : kMaxSectionNames;
    int level = 0;
    for (int l = 1; l <= kMaxHeadingLevel && level == 0; ++l)
      if (count[l] >= 2 && count[l] <= most) level = l;
    for (int l = 1; l <= kMaxHeadingLevel && level == 0; ++l)
      if (count[l] >= 1 && count[l] <= most) level = l;
    std::vector<ManuscriptSection> sections;
    if (level == 0) return sections;
    if (tell)
      Warn("the book has no table of contents; its sections are its headings of level " + std::to_string(level));
    for (const HtmlLayout::Heading& h : headings) {
      if (h.level != level) continue;
      std::string name = h.name;
      if (!FitsName(name)) name = CutName(name);
      sections.push_back(ManuscriptSection{name, h.first_line});
    }
    return sections;
  }

  // ---- title and info box ----

  void SetTitleAndInfo() {
    BookSettings& s = out_.settings;
    const BookEncoding encoding = s.encoding;
    const bool unicode = encoding == BookEncoding::kUtf8;
    const int title_capacity = unicode ? kUnicodeTitleColumns : kTitleCapacity;
    const int info_capacity = unicode ? kUnicodeInfoLineColumns : kInfoLineCapacity;
    auto too_long = [&](const std::string& text, int capacity) {
      return (unicode ? VisibleWidth(text, encoding) : int(text.size())) > capacity;
    };
    std::string full;
    if (options_.given.count("title")) {
      AppendBookText(options_.title, TextUse::kPlainLine, encoding, s.title, nullptr);
    } else {
      auto title = package_.metadata.find("title");
      AppendBookText(title != package_.metadata.end() ? title->second : FileStem(file_), TextUse::kPlainLine,
                     encoding, full, nullptr);
      full = std::string(Trim(full));
      s.title = full;
      if (too_long(full, title_capacity)) {
        s.title = CutAtWord(full, size_t(title_capacity), encoding);
        out_.shortened = true;
        Warn("the title \"" + ShownText(full, encoding) + "\" is longer than the top row's " +
             std::to_string(title_capacity) + (unicode ? " columns" : " characters") + "; the book is titled \"" +
             ShownText(s.title, encoding) + "\" (set the title with --title)");
      }
    }
    std::vector<std::string>& info = s.info_lines;
    info.clear();
    auto add = [&](const std::string& utf8, bool wrap) {
      std::string book;
      AppendBookText(utf8, TextUse::kPlainLine, encoding, book, nullptr);
      for (char& c : book)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      if (!wrap) book = CutAtWord(book, size_t(info_capacity), encoding);
      for (const std::string& line : WrapText(book, info_capacity, encoding, true))
        if (info.size() < size_t(kMaxInfoLines)) info.push_back(line);
    };
    // The whole title, where the top row holds only its start.
    if (too_long(full, title_capacity)) add(ShownText(full, encoding), true);
    std::string creators;
    for (const std::string& c : creators_) creators += (creators.empty() ? "" : ", ") + c;
    if (!creators.empty()) add((creators_.size() > 1 ? "Authors: " : "Author: ") + creators, false);
    auto field = [&](const char* key) {
      auto found = package_.metadata.find(key);
      return found == package_.metadata.end() ? std::string() : found->second;
    };
    if (std::string date = field("date"); !date.empty()) {
      // A timestamp says more than a reader wants: the day is enough.
      if (date.size() > 10 && date[4] == '-' && date[10] == 'T') date.resize(10);
      add("Date: " + date, false);
    }
    if (std::string publisher = field("publisher"); !publisher.empty()) add("Publisher: " + publisher, false);
    if (std::string rights = field("rights"); !rights.empty()) add("Rights: " + rights, true);
  }

  const std::string& file_;
  std::string_view bytes_;
  const ManuscriptOptions& options_;
  Manuscript& out_;
  std::vector<Diagnostic>& diagnostics_;

  EpubContainer zip_;
  Package package_;
  std::vector<std::string> creators_;
  std::vector<std::optional<HtmlNode>> documents_;  // the root element of each, as the layout reads it
  std::vector<std::string> document_names_;  // the entry of each document
  std::vector<TocEntry> toc_;
  // The fragments the table of contents points to in each document ("" for
  // its start), and the lines they start at once laid out.
  std::map<std::string, std::set<std::string>> wanted_;
  std::map<std::string, std::map<std::string, int>> anchors_;
};

}  // namespace

bool IsEpubName(const std::string& file_name) { return Lower(file_name).ends_with(".epub"); }

bool ReadEpub(const std::string& file_name, std::string_view bytes, const ManuscriptOptions& options,
              Manuscript& out, std::vector<Diagnostic>& diagnostics) {
  out = Manuscript{};
  out.settings.encoding = options.encoding;
  out.settings.left_margin = options.left_margin;
  out.settings.text_width = options.width;
  EpubBook book(file_name, bytes, options, out, diagnostics);
  book.Read();
  return std::none_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return !d.warning; });
}

}  // namespace bindery
