// Raw HTML in a Markdown manuscript. A book cannot render HTML, but the words
// an author put in it should not be lost, and a few tags and every entity
// have a plain form:
//   - a block of HTML shows the text between its tags, block-level tags
//     (p, div, br, li, table rows, headings, ...) separating paragraphs and
//     table cells separated by a blank; a comment reading "page" breaks the
//     page, any other comment is dropped;
//   - inline, <br> breaks the line, and <sup>...</sup> raises its text as
//     the character set allows (WriteSuperscript); other tags are dropped;
//   - entities (&amp;, &#233;, &#x2014;) stand for their characters.
#ifndef BINDERY_BUILDER_READERS_HTML_HTML_TEXT_H_
#define BINDERY_BUILDER_READERS_HTML_HTML_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

// The character an HTML entity names ("&amp;", "&#233;", "&#x2014;"), or 0.
char32_t DecodeEntity(std::string_view entity);

// One piece of a block of HTML, in order: a paragraph of its text (UTF-8,
// tags dropped, entities decoded; it may be blank) or a page break.
struct HtmlPiece {
  enum class Kind { kParagraph, kPageBreak };
  Kind kind = Kind::kParagraph;
  std::string text;   // kParagraph
  size_t offset = 0;  // kPageBreak: where its comment starts in the block
};
std::vector<HtmlPiece> ReadHtmlBlock(std::string_view html);

// What an inline tag does to the text around it.
enum class InlineTag { kOther, kLineBreak, kSuperscriptStart, kSuperscriptEnd };
InlineTag ReadInlineTag(std::string_view html);

// How the book writes text raised by <sup> (book bytes, colour codes kept):
// the set has the superscripts 2 and n; other numbers are written as powers
// are in plain text (x^10, x^(n+1)); letters (1<sup>st</sup>) and blank text
// stay as they are.
std::string WriteSuperscript(const std::string& raised);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_HTML_HTML_TEXT_H_
