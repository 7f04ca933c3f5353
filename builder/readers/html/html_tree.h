// HTML as a tree of elements and text, whichever parser read it: the EPUB
// reader turns libxml2's documents into one (builder/readers/epub/
// xhtml_document.h), and ParseHtml reads the HTML that a Markdown
// manuscript holds. The HTML layout (html_layout.h) reads only this tree,
// so the same markup is laid out the same wherever it was written.
#ifndef BINDERY_BUILDER_READERS_HTML_HTML_TREE_H_
#define BINDERY_BUILDER_READERS_HTML_HTML_TREE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bindery {

struct HtmlNode {
  enum class Kind {
    kElement,
    kText,
    kPageBreak,  // the author's page break: "<!-- page -->" in a manuscript
  };
  Kind kind = Kind::kElement;
  std::string name;  // an element's name without a prefix, in lower case
  // An element's attributes by name; the OPS namespace's "type" is named
  // "epub:type", as the HTML parser and loose markup spell it.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // text: UTF-8, entities decoded
  int line = 0, column = 0;  // where it starts in its file, from 1; 0 when not known
  std::vector<HtmlNode> children;
};

// An attribute's value ("" when absent).
std::string Attribute(const HtmlNode& node, std::string_view name);
// Whether a blank-separated list of words (epub:type, properties) holds `word`.
bool HasWord(std::string_view words, std::string_view word);
// The first element at or below node with this name, depth first.
const HtmlNode* FindElement(const HtmlNode& node, std::string_view name);
// Elements whose content is never text for a reader: the head with its
// title and style sheets, scripts, pictures drawn in markup, and the
// page-number markers of a printed edition (epub:type="pagebreak").
bool HoldsNoText(const HtmlNode& element);
// The text of the node and all below it, tags dropped, <br> as a line feed
// (UTF-8).
void AppendRawText(const HtmlNode& node, std::string& out);
// The same with whitespace runs collapsed to one blank, and trimmed.
std::string CollapsedText(const HtmlNode& node);

// Where the byte at an offset of the parsed text stands in its file: line
// and column from 1.
using HtmlPlaceOf = std::function<std::pair<int, int>(size_t offset)>;

// Reads HTML as an author writes it into a manuscript: elements left open
// are closed where HTML closes them (a paragraph by the next block, an item
// by the next item, a cell by the next cell or row) or at the end, an end
// tag without its element is ignored, and void elements (<br>, <img>, ...)
// hold nothing. Entities are decoded in text and attribute values; a
// comment is dropped, except one that reads "page", which is a page break.
// Elements nest at most 256 deep; one deeper holds nothing of its own.
// The node returned is a root without a name, holding what was read.
HtmlNode ParseHtml(std::string_view html, const HtmlPlaceOf& place_of = nullptr);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_HTML_HTML_TREE_H_
