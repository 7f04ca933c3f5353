// The inline text of one Markdown leaf block (a paragraph, a heading, the
// text of a list item, a table cell) as book bytes, built from md4c's span
// and text callbacks:
//   - **strong** (or __strong__), *emphasis* and _underline_ become
//     emphasis 1, 2 and 3, nested as the colour codes allow (a closer
//     reopens the outer one); `code` takes emphasis 3 too;
//   - ~~struck~~ text is shown as [-struck-], an image by its text in [ ];
//   - a link to the outside world shows its address after its text; a
//     link inside the document shows its text only;
//   - in a Unicode book a link's words stand between kLinkStart and
//     kLinkEnd (builder/text/book_text.h), and Pieces gives where each leads;
//     a footnote reference [^x] to a note the manuscript defines becomes
//     "[x]", a link to the note;
//   - soft line breaks are blanks (in a Unicode book none between two
//     ideographs), hard ones line feeds, tabs blanks;
//   - inline HTML, entities and superscripts as builder/readers/html/html_text.h says.
#ifndef BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_INLINE_H_
#define BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_INLINE_H_

#include <md4c.h>

#include <cstddef>
#include <set>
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
  // The text without the marks of its links' words, for a leaf that keeps
  // no links (a heading, a table cell).
  std::string WithoutLinks() const;

  // The leaf's text ready to lay out: footnote references to `notes` (the
  // labels the manuscript defines) made into links to the notes, and the
  // link targets in the order their words start ("#id" inside the
  // document, "^label" a note, else an address). A leaf that defines notes
  // (it starts "^label]:" once EscapeNoteDefinitions has read it) is one
  // piece for each definition, with its label in `note` and its text
  // starting "[label]".
  struct Piece {
    std::string text;
    std::vector<std::string> targets;
    std::string note;
  };
  std::vector<Piece> Pieces(const std::set<std::string>& notes) const;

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
  std::vector<std::string> targets_;                   // where the links whose marks text_ holds lead
  size_t superscript_start_ = kNoOffset;               // where the text of an open <sup> starts
  // For each open underline span, whether it wrote its colour code (false:
  // the inner half of __x__, merged into the outer as strong).
  std::vector<bool> underlines_;
  size_t underline_opened_at_ = kNoOffset;  // text_'s size just after the last underline opened
};

// A footnote definition "[^label]: text" at the start of a line outside
// code is what CommonMark takes for a link reference definition when its
// text is one word, which would swallow it and make every reference to it a
// link. Each one's bracket becomes a backslash, so that the parser hands on
// "^label]: text" as a paragraph's text (InlineText::Pieces). The text keeps
// its length, so every place in it stays where it was; the labels go to
// `labels`.
std::string EscapeNoteDefinitions(std::string_view text, std::set<std::string>& labels);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_INLINE_H_
