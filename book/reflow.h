// A Unicode book's text wrapped again for a display narrower than the one it
// was bound for: the lines a reader scrolls through at that width.
//
// Only prose is wrapped again (the `P`, `C` and `J` lines of FORMAT.md);
// every other stored line (code, tables, headings, rules, pictures, program
// entries) stays one line, as bound, and is cut at the edge as always. The
// bind left in each prose line all that wrapping needs: how it joins the line
// before (after a blank or without one), its lead, and the marks of where the
// line may or may not break beyond its blanks, so that filling a paragraph
// here breaks where the bind would have broken it at this width.
//
// What a caller may rely on:
// - Display lines are counted from 1, in the order of the stored lines they
//   come from; each starts at a place (stored line, byte offset in it), and
//   the places only grow. A stored line that is not prose is one display line
//   that starts at its offset 0.
// - A display line is a stored Unicode line in every byte (kind byte, lead
//   length, lead, text), so everything that walks a stored line walks it.
// - Emphasis open across a new break is closed at the line's end and opened
//   again after the next line's lead, as the bind does it.
#ifndef BINDERY_BOOK_REFLOW_H_
#define BINDERY_BOOK_REFLOW_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

class UnicodeImage;

// Where a display line starts in the stored text.
struct StoredPlace {
  uint32_t line = 0;    // the stored line, from 1
  uint32_t offset = 0;  // the byte of it (kind byte at 0) that starts the display line
  auto operator<=>(const StoredPlace&) const = default;
};

// Bytes [from, to) of a display line that show stored bytes in order, from
// `place` on: what a stretch of the stored text (a link's words, say) is on
// the screen.
struct ShownPiece {
  uint32_t from = 0, to = 0;
  StoredPlace place;
};

class Reflow {
 public:
  // Wraps the book's lines (not the backdrop's) so that a prose line, lead
  // included, takes at most `width` columns.
  Reflow(const UnicodeImage& image, const uint8_t* payload, int width);

  int width() const { return width_; }
  int LineCount() const { return int(lines_.size()); }
  // Display line n (1..LineCount), its kind byte first; "" outside them. A
  // line that is a stored line as bound is read from the payload and lasts as
  // long as the image's views do.
  std::string_view Line(const UnicodeImage& image, const uint8_t* payload, int n) const;
  // Where display line n starts (n is kept within 1..LineCount).
  StoredPlace Start(int n) const;
  // The display line that shows the place: the last one starting at or
  // before it (1 for a place before the first; LineCount for one past the end).
  int LineAt(StoredPlace place) const;
  // The stretches of display line n that show stored text, in order; the
  // bytes between them (a lead of a later line, emphasis opened again, a
  // blank that stood at a stored break) show none. A line as bound is one
  // piece, all of it.
  std::vector<ShownPiece> Pieces(const UnicodeImage& image, const uint8_t* payload, int n) const;

 private:
  struct Entry {
    StoredPlace start;
    uint64_t at = kBound;  // where its bytes are in text_, or kBound for the stored line itself
    uint32_t size = 0;
    uint32_t first_piece = 0;  // its pieces in pieces_ (none for a line as bound)
    uint32_t pieces = 0;
  };
  struct Piece {
    uint32_t from = 0;  // the display line's byte
    StoredPlace place;  // the stored byte it shows
  };
  static constexpr uint64_t kBound = UINT64_MAX;

  void AddParagraph(const std::vector<std::string>& lines, uint32_t first_line);

  // Scratch of AddParagraph, kept from one paragraph to the next: the
  // paragraph as one text, where each stored line's part of it starts (the
  // byte that stands for the break before it first), and its stretches that
  // no break divides.
  struct Unit {
    size_t from = 0, to = 0;  // bytes of the joined text
    int width = 0;
    bool blank_after = false;  // a blank follows, which a break there takes
  };
  struct Segment {
    size_t at;
    StoredPlace place;
    bool stands_for_break = false;  // the one byte put where a stored line broke
  };
  std::string joined_;
  std::vector<Unit> units_;
  std::vector<Segment> segments_;

  int width_ = 0;
  std::vector<Entry> lines_;
  std::vector<Piece> pieces_;  // each wrapped line's, one after another
  std::string text_;  // the bytes of the lines wrapped again, one after another
};

}  // namespace bindery

#endif  // BINDERY_BOOK_REFLOW_H_
