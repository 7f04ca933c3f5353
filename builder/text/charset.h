// Turning manuscript text (UTF-8) into the book's characters, the same way for
// every manuscript format, so that a character stores the same bytes in plain
// text, in Markdown, in an EPUB and in the settings:
//
//   - code page 437 (the classic and large layouts): each character takes its
//     form from the one table of platform/cp437.h (BookTextForm); one without
//     a form takes its stand-in (the base letter, a plain spelling,
//     unicode/stand_in.h), counted in one warning, or is an error when the
//     author asked for errors (--unknown=error, or `unknown:` in the settings
//     block);
//   - UTF-8 (the Unicode layout): every character as it is, composed (NFC).
//
// Control characters have no form in any book: they are errors, or '?' with a
// warning, as the author chooses (the default: errors in plain text, '?' in
// Markdown and EPUB). Bytes that are not UTF-8 are always errors.
#ifndef BINDERY_BUILDER_TEXT_CHARSET_H_
#define BINDERY_BUILDER_TEXT_CHARSET_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "builder/text/book_text.h"
#include "builder/text/manuscript.h"
#include "platform/cp437.h"

namespace bindery {

// What a character without a form in the book does.
enum class UnknownCharacters {
  kFormatDefault,  // plain text: kError; Markdown: kReplace
  kError,          // an error at each place: nothing is written
  kReplace,        // shown as '?' (a control) or its stand-in, with a warning
};

// The choice in force for control characters: the command line's, else the
// settings block's, else the format's default.
UnknownCharacters ResolveUnknown(UnknownCharacters command_line, std::optional<UnknownCharacters> settings,
                                 bool markdown);
// Whether a character that code page 437 lacks is an error rather than its
// stand-in: only when the author asked for errors.
bool StandInsAreErrors(UnknownCharacters command_line, std::optional<UnknownCharacters> settings);
// "error" / "replace" as the command line and the settings block spell them.
std::optional<UnknownCharacters> ParseUnknown(std::string_view word);

// Why c has no form, for messages: "character U+20AC '€' has no form in the
// book's character set" or "control character U+001B cannot be stored in a book".
std::string NoFormMessage(char32_t c);

// Manuscript text in general (Markdown, EPUB, settings): text never becomes
// a byte below 32 except the pilcrow (20) and the section sign (21) of code
// page 437. Art (run lines) has no bytes with a meaning of their own and may
// use every glyph of the set, those of the control range included.
enum class TextUse { kPlainLine, kArt };

// How one character came into the book.
enum class CharForm {
  kFaithful,  // as itself, or the form the one table gives it
  kStandIn,   // code page 437 lacks it: its stand-in
  kNone,      // a control character: '?'
};

enum class TextProblem { kInvalidUtf8, kNoGlyph, kStandIn };
struct TextIssue {
  size_t offset = 0;     // byte offset inside the converted UTF-8 text
  TextProblem problem = TextProblem::kNoGlyph;
  char32_t character = 0;
};

// Appends the book text for `utf8` to `out` and returns false when some
// character had no faithful form (each is listed in `issues`). Whitespace
// other than the space (tabs, line ends) is left to the caller: it passes
// through unchanged for kPlainLine and becomes a space for kArt.
bool AppendBookText(std::string_view utf8, TextUse use, BookEncoding encoding, std::string& out,
                    std::vector<TextIssue>* issues);

// Appends one character as book text.
CharForm AppendBookChar(char32_t c, TextUse use, BookEncoding encoding, std::string& out);

struct ConvertError {
  int column = 0;  // 1-based, counted in characters of the source line
  char32_t character = 0;
  bool invalid_utf8 = false;  // then `character` holds the offending byte
  bool stand_in = false;      // a character code page 437 lacks, written as its stand-in
};

// Converts one source line (UTF-8, without its line end) to book text: tabs
// and form feeds stay as they are. Returns false when some character had no
// faithful form: each is added to `errors` (invalid UTF-8 only once, at its
// first byte, and the rest of the line is not converted: a line in another
// encoding would give one message per byte).
bool Utf8LineToBook(std::string_view line, BookEncoding encoding, std::string& out, std::vector<ConvertError>& errors);
// The same for one-line texts (titles), where a stand-in is no problem and
// the first problem is enough; `message` says what it is.
bool Utf8LineToBook(std::string_view line, BookEncoding encoding, std::string& out, std::string& message);

// Reports the characters of one manuscript that have no faithful form, by
// the choice in force. Errors are listed (past a screenful only counted, so
// that a file in the wrong encoding does not bury the first messages).
// Controls replaced by '?': a warning at the first place of each distinct
// character, and at the end one line that counts every replacement.
// Stand-ins: one line at the end. Invalid UTF-8 is always an error, once per
// line: guessing at another encoding would garble every letter outside ASCII.
class UnknownCharacterReport {
 public:
  UnknownCharacterReport(std::string file, UnknownCharacters choice, bool stand_in_errors,
                         std::vector<Diagnostic>& diagnostics);
  bool replace() const { return replace_; }
  void NoForm(char32_t c, int line, int column);
  void StandIn(char32_t c, int line, int column);
  void InvalidUtf8(uint8_t byte, int line, int column);
  void Report(const ConvertError& e, int line);
  void Report(const TextIssue& issue, int line, int column);
  // The closing lines: how many were replaced or stood in, or how many
  // errors were not listed.
  void Finish();

 private:
  void Error(int line, int column, std::string message);

  std::string file_;
  bool replace_;
  bool stand_in_errors_;
  std::vector<Diagnostic>& diagnostics_;
  std::set<char32_t> named_;
  std::set<int> invalid_lines_;
  std::map<char32_t, int> stood_in_;  // each character that took a stand-in, and how often
  int replaced_ = 0, listed_errors_ = 0, unlisted_errors_ = 0;
};

// "U+2122": a character's code point as messages name it.
std::string CodePointName(char32_t c);
// "U+2122 '™'": the code point with the character itself, where it shows.
std::string DescribeCharacter(char32_t c);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_CHARSET_H_
