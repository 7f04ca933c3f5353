// The inline text of one Markdown leaf block (a paragraph, a heading, the
// text of a list item, a table cell) as book bytes, built from md4c's span
// and text callbacks:
//   - **strong** (or __strong__), *emphasis* and _underline_ become
//     emphasis 1, 2 and 3, nested as the colour codes allow (a closer
//     reopens the outer one); `code` takes emphasis 3 too;
//   - ~~struck~~ text is shown as [-struck-], an image by its text in [ ];
//   - a link to the outside world shows its address after its text; a
//     link inside the document shows its text only;
//   - soft line breaks are blanks (in a Unicode book none between two
//     ideographs), hard ones line feeds, tabs blanks;
//   - inline HTML, entities and superscripts as builder/readers/html/html_text.h says.
#ifndef BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_INLINE_H_
#define BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_INLINE_H_

#include <md4c.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "builder/readers/markdown/source_positions.h"
#include "builder/text/charset.h"

namespace bindery {

class InlineText {
 public:
  InlineText(const SourcePositions& positions, UnknownCharacterReport& unknown, BookEncoding encoding)
      : positions_(positions), unknown_(unknown), encoding_(encoding) {}

  // A new leaf: forgets the text so far.
  void Start();
  void EnterSpan(MD_SPANTYPE type, const void* detail);
  void LeaveSpan(MD_SPANTYPE type);
  void Text(MD_TEXTTYPE type, const char* text, size_t size);

  // The leaf's text: book bytes with colour codes.
  const std::string& text() const { return text_; }
  // The same without the link addresses written after link texts.
  std::string WithoutAddresses() const;

 private:
  void Open(char code);
  void Close();
  // Decides the blank of a soft line break now that the text after it,
  // `next`, is known.
  void SettleSoftBreak(std::string_view next);

  const SourcePositions& positions_;
  UnknownCharacterReport& unknown_;
  BookEncoding encoding_;
  std::string text_;
  size_t soft_break_ = kNoOffset;                      // the blank of a soft break not yet settled
  std::vector<char> emphasis_;                         // the open emphases, innermost last
  std::vector<std::pair<std::string, size_t>> links_;  // open links: address, where the text starts
  std::vector<std::pair<size_t, size_t>> addresses_;   // link addresses written into text_
  size_t superscript_start_ = kNoOffset;               // where the text of an open <sup> starts
  // For each open underline span, whether it wrote its colour code (false:
  // the inner half of __x__, merged into the outer as strong).
  std::vector<bool> underlines_;
  size_t underline_opened_at_ = kNoOffset;  // text_'s size just after the last underline opened
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_INLINE_H_
