// The XML of an EPUB (the container, the package, the NCX) and its XHTML
// content documents, read by libxml2 with no network, no external entities
// and no DTD, so that a document can make the parser fetch or read nothing.
// A content document is handed on as the HTML tree that the HTML layout
// reads (builder/readers/html/html_tree.h).
#ifndef BINDERY_BUILDER_READERS_EPUB_XHTML_DOCUMENT_H_
#define BINDERY_BUILDER_READERS_EPUB_XHTML_DOCUMENT_H_

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

#include "builder/readers/html/html_tree.h"

namespace bindery {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// An XML document (the container, the package, the NCX): null when it is
// not well-formed.
XmlDocument ParseXml(std::string_view bytes);
// A content document: as XML when it is well-formed, else by the HTML
// parser, which knows HTML's named entities and mends what it can. Null
// only when neither makes anything of it.
XmlDocument ParseXhtml(std::string_view bytes);

// The element's name without its prefix, in lower case.
std::string LocalName(const xmlNode* node);
// An attribute by its name without a prefix ("" when absent). "epub:type"
// is found both as the OPS namespace's "type" (XML) and by its prefixed name
// (the HTML parser keeps prefixes as part of the name).
std::string Attribute(const xmlNode* node, const char* name);
std::string EpubType(const xmlNode* node);
// The first element below (or at) node with this local name, depth first.
const xmlNode* FindElement(const xmlNode* node, std::string_view name);

// The element (or text) and all below it as an HTML tree: names and
// attributes as LocalName, Attribute and EpubType give them, text (and the
// entities a document leaves as references) as UTF-8, each node at its
// line in the document; comments and processing instructions are left out.
HtmlNode HtmlTree(const xmlNode* node);
// The text of the element and all below it, whitespace runs collapsed to
// one blank and trimmed (UTF-8).
std::string CollapsedText(const xmlNode* node);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_EPUB_XHTML_DOCUMENT_H_
