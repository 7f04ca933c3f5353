/*
 * Turns pairs of text lines, art characters above their colour letters, into runs of equal cells.
 * ReadArtPalette builds the map of letters first, and ReadArt looks each colour up there before it
 * tries the built-in hex digits. Both lines of a pair are decoded to code points, so that one
 * index means the same column in each. ReadArt goes on after a problem to list the rest, and its
 * result covers only the problems its own call added.
 */
#include "builder/readers/art.h"

#include <charconv>

#include "builder/text/book_text.h"
#include "builder/text/charset.h"
#include "platform/cp437.h"
#include "unicode/width.h"

namespace bindery {
namespace {

// Also the attribute stored for a pair without colours, where the line's kind marks it as
// unattributed.
constexpr uint8_t kPlainArt = 0x07;

std::u32string Characters(std::string_view utf8, bool& valid) {
  std::u32string out;
  valid = true;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c;
    size_t length = DecodeUtf8(utf8, pos, c);
    if (length == 0) {
      length = 1;  // step over one byte of what is not UTF-8
      valid = false;
      c = '?';
    }
    out.push_back(c);
    pos += length;
  }
  return out;
}

std::string Describe(char32_t c) {
  if (c < 0x80) return std::string(1, char(c));
  return CodePointName(c);
}

void AddCell(std::vector<RunCell>& run, uint8_t attr, uint8_t ch, char32_t character) {
  // The character must match too: in a Unicode book each cell has '?' as its ch, so without this
  // test different letters would merge. A run stops at 255, so 300 equal cells would become runs
  // of 255 and 45.
  if (!run.empty() && run.back().attr == attr && run.back().ch == ch && run.back().character == character &&
      run.back().count < 255) {
    ++run.back().count;
  } else {
    run.push_back(RunCell{attr, ch, 1, character});
  }
}

}  // namespace

bool ReadArtPalette(const std::vector<std::string>& words, ArtPalette& palette, std::string& error,
                    size_t& bad_word) {
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    bool valid = true;
    std::u32string chars = Characters(word, valid);
    // A space cannot be a palette letter, because ReadArt reads it as no colour.
    bool shape = valid && chars.size() >= 3 && chars[1] == '=' && chars[0] != ' ';
    // 256 is one past the largest attribute and marks a value that did not read.
    unsigned value = 256;
    if (shape) {
      std::string_view digits = std::string_view(word).substr(word.find('=') + 1);
      if (digits.size() > 2 && (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")) digits.remove_prefix(2);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
      // from_chars stops quietly at the first character that is not a hex digit: "1G" gives 1, and
      // only the end pointer shows that something was left over.
      if (ec != std::errc() || end != digits.data() + digits.size() || digits.size() > 2) value = 256;
    }
    if (!shape || value > 255) {
      error = "art colour \"" + word + "\" should read LETTER=HH, HH the attribute in hex (1E: yellow on blue)";
      bad_word = w;
      return false;
    }
    // A letter given twice takes the later value. Words read before a bad one stay in the palette
    // even though the call fails.
    palette[chars[0]] = uint8_t(value);
  }
  return true;
}

bool ReadArt(const std::vector<std::string>& lines, const ArtPalette& palette, BookEncoding encoding,
             std::vector<ManuscriptLine>& out, std::vector<ArtProblem>& problems) {
  // The list may already hold problems from earlier calls, which must not make this one fail.
  size_t first_problem = problems.size();
  for (size_t i = 0; i < lines.size(); i += 2) {
    bool valid = true;
    std::u32string chars = Characters(lines[i], valid);
    if (!valid) problems.push_back(ArtProblem{int(i), 0, "art line is not valid UTF-8"});
    if (i + 1 >= lines.size()) {
      problems.push_back(ArtProblem{int(i), 0, "art line has no colour line below it"});
      break;
    }
    std::u32string colours = Characters(lines[i + 1], valid);
    while (!colours.empty() && colours.back() == ' ') colours.pop_back();
    if (chars.size() > size_t(kArtWidth)) {
      problems.push_back(ArtProblem{int(i), kArtWidth,
                                    "art line is " + std::to_string(chars.size()) + " characters wide; the screen holds " +
                                        std::to_string(kArtWidth)});
    }
    if (colours.size() > chars.size()) {
      problems.push_back(ArtProblem{int(i + 1), int(chars.size()), "colour line is longer than the art line above it"});
    }

    // Trailing spaces are gone by now, so a colour line of nothing but spaces counts as no
    // colours.
    bool coloured = !colours.empty();
    ManuscriptLine line;
    line.kind = coloured ? ManuscriptLine::Kind::kAttributedRun : ManuscriptLine::Kind::kUnattributedRun;
    // Columns past the screen's width were reported once above and are not looked at one by one.
    for (size_t col = 0; col < chars.size() && col < size_t(kArtWidth); ++col) {
      std::string glyph;
      char32_t character = 0;
      if (encoding == BookEncoding::kUtf8) {
        // A cell holds one character of one column; a tab or a line end is a blank.
        character = chars[col] == '\t' || chars[col] == '\r' ? U' ' : chars[col];
        if (CodePointWidth(character) != 1) {
          problems.push_back(ArtProblem{int(i), int(col), "art character " + Describe(chars[col]) +
                                                              " does not take one column"});
          continue;
        }
        glyph = "?";
      } else if (AppendBookChar(chars[col], TextUse::kArt, encoding, glyph) != CharForm::kFaithful ||
                 glyph.size() != 1) {
        problems.push_back(ArtProblem{int(i), int(col), "art character " + Describe(chars[col]) +
                                                            " has no single code page 437 glyph"});
        continue;
      }
      uint8_t attr = kPlainArt;
      char32_t colour = col < colours.size() ? colours[col] : U' ';
      // The palette goes first so that it can redefine the hex digits.
      if (auto it = palette.find(colour); it != palette.end()) {
        attr = it->second;
      } else if (colour >= '0' && colour <= '9') {
        attr = uint8_t(colour - '0');
      } else if ((colour | 0x20) >= 'a' && (colour | 0x20) <= 'f') {
        // Setting bit 0x20 folds upper case to lower: 'C' becomes 'c', which gives 12, or
        // attribute 0x0C.
        attr = uint8_t((colour | 0x20) - 'a' + 10);
      } else if (colour != ' ') {
        problems.push_back(ArtProblem{int(i + 1), int(col), "unknown art colour '" + Describe(colour) +
                                                                "' (use 0-9, A-F or a letter from the palette)"});
      }
      AddCell(line.run, coloured ? attr : kPlainArt, uint8_t(glyph[0]), character);
    }
    // A line with problems is stored as well, possibly with cells left out, so the output is
    // usable only when the result is true.
    out.push_back(std::move(line));
  }
  return problems.size() == first_problem;
}

}  // namespace bindery
