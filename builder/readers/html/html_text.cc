/*
 * Turns small pieces of inline HTML into text a book can hold. One whole entity or one whole tag
 * goes in at a time and a character or a tag kind comes out; text raised between a superscript's
 * two tags goes to WriteSuperscript, which picks a form by the book's encoding. The functions
 * share only constant tables, so no order of calls is needed between them. Input they don't
 * recognise gives 0 or kOther rather than an error.
 */
#include "builder/readers/html/html_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "builder/text/ascii_text.h"
#include "builder/text/book_text.h"
#include "platform/cp437.h"

namespace bindery {
namespace {

struct Entity {
  const char* name;
  char32_t c;
};
// Names are matched exactly, case included: "uuml" and "Uuml" are different letters.
constexpr Entity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},        {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},     {"reg", 0xAE},      {"trade", 0x2122}, {"mdash", 0x2014},
    {"ndash", 0x2013}, {"hellip", 0x2026}, {"laquo", 0xAB},    {"raquo", 0xBB},   {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bull", 0x2022},  {"middot", 0xB7},
    {"deg", 0xB0},     {"plusmn", 0xB1},   {"times", 0xD7},    {"divide", 0xF7},  {"sect", 0xA7},
    {"para", 0xB6},    {"euro", 0x20AC},   {"pound", 0xA3},    {"yen", 0xA5},     {"cent", 0xA2},
    {"eacute", 0xE9},  {"egrave", 0xE8},   {"aacute", 0xE1},   {"agrave", 0xE0},  {"uuml", 0xFC},
    {"ouml", 0xF6},    {"auml", 0xE4},     {"Uuml", 0xDC},     {"Ouml", 0xD6},    {"Auml", 0xC4},
    {"szlig", 0xDF},   {"ccedil", 0xE7},   {"ntilde", 0xF1},   {"larr", 0x2190},  {"rarr", 0x2192},
    {"uarr", 0x2191},  {"darr", 0x2193},   {"le", 0x2264},     {"ge", 0x2265},    {"ne", 0x2260},
    {"infin", 0x221E}, {"micro", 0xB5},    {"frac12", 0xBD},   {"frac14", 0xBC},  {"iexcl", 0xA1},
    {"iquest", 0xBF},  {"shy", 0xAD},      {"zwj", 0x200D},    {"zwnj", 0x200C},  {"ensp", 0x2002},
    {"emsp", 0x2003},  {"thinsp", 0x2009}, {"check", 0x2713},
};

// The lower-case tag of "<SUP >", "</sup>", "<br/>", blanks dropped.
std::string TagWithoutBlanks(std::string_view html) {
  std::string tag = Lower(html);
  // Only the space character is dropped, so "< /SUP>" becomes "</sup>", while a tag with an
  // attribute matches none of the names in ReadInlineTag and counts as kOther.
  tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
  return tag;
}

}  // namespace

char32_t DecodeEntity(std::string_view entity) {
  // At least three characters leave a body of one or more, so body[0] below exists.
  if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return 0;
  std::string_view body = entity.substr(1, entity.size() - 2);
  if (body[0] == '#') {
    unsigned value = 0;
    const char* first = body.data() + 1;
    const char* last = body.data() + body.size();
    int base = 10;
    // from_chars takes no "x" prefix, so it is stepped over here: "&#x2014;" is read as "2014" in
    // base 16.
    if (first < last && (*first == 'x' || *first == 'X')) ++first, base = 16;
    auto [end, ec] = std::from_chars(first, last, value, base);
    // The whole body must be a number: "12a" stops before last, "&#;" has no digits, and a value
    // too large for unsigned sets ec.
    if (ec != std::errc() || end != last || first == last || value > 0x10FFFF) return 0;
    // 0 is the result for failure, so a reference to character 0 gives the replacement character
    // instead.
    return value == 0 ? 0xFFFD : char32_t(value);
  }
  for (const Entity& e : kEntities) {
    if (body == e.name) return e.c;
  }
  return 0;
}

InlineTag ReadInlineTag(std::string_view html) {
  const std::string tag = TagWithoutBlanks(html);
  if (tag == "<br>" || tag == "<br/>") return InlineTag::kLineBreak;
  if (tag == "<sup>") return InlineTag::kSuperscriptStart;
  if (tag == "</sup>") return InlineTag::kSuperscriptEnd;
  return InlineTag::kOther;
}

std::string WriteSuperscript(const std::string& raised, BookEncoding encoding) {
  // The marks around a link's words (a note's number, say) stay around the
  // raised form; the rest is judged without them.
  const std::string marked(Trim(StripColourCodes(raised)));
  std::string plain;
  for (char c : marked)
    if (!IsLinkMark(c)) plain += c;
  // Blank text keeps its colour codes and marks; past this point plain.front() has a character to
  // read.
  if (plain.empty()) return raised;
  if (encoding == BookEncoding::kUtf8) {
    // The superscript forms Unicode has for a power's characters.
    static constexpr std::string_view kFrom = "0123456789+-=()ni";
    // Entry k is the raised form of kFrom[k], so both lists must keep the same order and length:
    // '+' is at 10 and gives U+207A.
    static const char* const kRaised[] = {"\u2070", "\u00B9", "\u00B2", "\u00B3", "\u2074", "\u2075",
                                          "\u2076", "\u2077", "\u2078", "\u2079", "\u207A", "\u207B",
                                          "\u207C", "\u207D", "\u207E", "\u207F", "\u2071"};
    std::string out;
    for (char c : marked) {
      if (IsLinkMark(c)) {
        out += c;
        continue;
      }
      const size_t k = kFrom.find(c);
      // One character without a raised form gives up the whole text, and the empty string tells
      // the test below: "x2" ends as "^(x2)", not half raised.
      if (k == std::string_view::npos) {
        out.clear();
        break;
      }
      out += kRaised[k];
    }
    // A word (1st) is no power, even when its letters have raised forms.
    const bool letters_only = std::all_of(plain.begin(), plain.end(), [](char c) { return std::isalpha(uint8_t(c)); });
    if (!out.empty() && (!letters_only || plain == "n")) return out;
  } else {
    // The single byte replaces everything, link marks and colour codes included.
    if (plain == "2") return "\xFD";
    if (plain == "n") return "\xFC";
  }
  // The cast keeps bytes above 0x7F from reaching isalpha as negative values, which it does not
  // allow.
  if (std::all_of(plain.begin(), plain.end(), [](char c) { return std::isalpha(uint8_t(c)); })) return raised;
  // A leading sign belongs to the number, but needs a digit after it: "-3" gives "^-3" and a lone
  // "-" gives "^(-)".
  size_t digits = plain.front() == '-' || plain.front() == '+' ? 1 : 0;
  bool number = digits < plain.size() &&
                std::all_of(plain.begin() + long(digits), plain.end(), [](char c) { return std::isdigit(uint8_t(c)); });
  return number ? "^" + raised : "^(" + raised + ")";
}

}  // namespace bindery
