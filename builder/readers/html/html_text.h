// The plain forms of HTML's text, wherever HTML is read: entities (&amp;,
// &#233;, &#x2014;) stand for their characters, and text raised by <sup>
// is written as the character set allows. Inline HTML in a Markdown
// paragraph, which md4c hands over tag by tag, keeps only <br> (a line
// break) and <sup>; a block of HTML is laid out whole
// (builder/readers/html/html_layout.h).
#ifndef BINDERY_BUILDER_READERS_HTML_HTML_TEXT_H_
#define BINDERY_BUILDER_READERS_HTML_HTML_TEXT_H_

#include <string>
#include <string_view>

#include "builder/text/book_text.h"

namespace bindery {

// The character an HTML entity names ("&amp;", "&#233;", "&#x2014;"), or 0.
char32_t DecodeEntity(std::string_view entity);

// What an inline tag does to the text around it.
enum class InlineTag { kOther, kLineBreak, kSuperscriptStart, kSuperscriptEnd };
InlineTag ReadInlineTag(std::string_view html);

// How the book writes text raised by <sup> (book text, colour codes kept):
// code page 437 has the superscripts 2 and n, Unicode the digits, signs,
// brackets, n and i; other raised numbers are written as powers are in plain
// text (x^10, x^(n+1)); letters (1<sup>st</sup>) and blank text stay as they
// are.
std::string WriteSuperscript(const std::string& raised, BookEncoding encoding);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_HTML_HTML_TEXT_H_
