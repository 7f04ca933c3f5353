// Turning manuscript text (UTF-8) into the book's character set, code page
// 437, the same way for every manuscript format: each character takes its
// form from the one table of platform/cp437.h (BookTextForm), so a character
// stores the same bytes in plain text, in Markdown and in the settings.
// Characters without a form are errors, or '?' with a warning, as the author
// chooses (--unknown, or `unknown:` in the settings block).
#ifndef BINDERY_BUILDER_TEXT_CHARSET_H_
#define BINDERY_BUILDER_TEXT_CHARSET_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "builder/text/manuscript.h"
#include "platform/cp437.h"

namespace bindery {

// What a character without a form in the book does.
enum class UnknownCharacters {
  kFormatDefault,  // plain text: kError; Markdown: kReplace
  kError,          // an error at each place: nothing is written
  kReplace,        // shown as '?', a warning where each character is first met
};

// The choice in force: the command line's, else the settings block's, else
// the format's default.
UnknownCharacters ResolveUnknown(UnknownCharacters command_line, std::optional<UnknownCharacters> settings,
                                 bool markdown);
// "error" / "replace" as the command line and the settings block spell them.
std::optional<UnknownCharacters> ParseUnknown(std::string_view word);

// Appends the book's form of c. Without one, appends '?' and returns false.
// Tabs, line ends and form feeds are the caller's: they have no form here.
bool AppendTextChar(char32_t c, std::string& out);

// Why c has no form, for messages: "character U+20AC '€' has no form in the
// book's character set" or "control character U+001B cannot be stored in a book".
std::string NoFormMessage(char32_t c);

// Manuscript text in general (Markdown, EPUB, settings): text never becomes
// a byte below 32 except the pilcrow (20) and the section sign (21). Art
// (run lines) has no bytes with a meaning of their own and may use every
// glyph, those of the control range included.
enum class TextProblem { kInvalidUtf8, kNoGlyph };
struct TextIssue {
  size_t offset = 0;     // byte offset inside the converted UTF-8 text
  TextProblem problem = TextProblem::kNoGlyph;
  char32_t character = 0;
};

enum class TextUse { kPlainLine, kArt };

// Appends the book bytes for `utf8` to `out` and returns false when some
// character had no faithful form (each is listed in `issues`). Whitespace
// other than the space (tabs, line ends) is left to the caller: it passes
// through unchanged for kPlainLine and becomes a space for kArt.
bool AppendBookText(std::string_view utf8, TextUse use, std::string& out, std::vector<TextIssue>* issues);

// Appends one character as book bytes (false: it had no faithful form).
bool AppendBookChar(char32_t c, TextUse use, std::string& out);

struct ConvertError {
  int column = 0;  // 1-based, counted in characters of the source line
  char32_t character = 0;
  bool invalid_utf8 = false;  // then `character` holds the offending byte
};

// Converts one source line (UTF-8, without its line end) to code page 437:
// tabs and form feeds stay as they are, a character without a form becomes
// '?'. Returns false when some character had no form: each is added to
// `errors` (invalid UTF-8 only once, at its first byte, and the rest of the
// line is not converted: a line in another encoding would give one message
// per byte).
bool Utf8LineToCp437(std::string_view line, std::string& out, std::vector<ConvertError>& errors);
// The same for one-line texts (titles), where the first problem is enough;
// `message` says what it is.
bool Utf8LineToCp437(std::string_view line, std::string& out, std::string& message);

// Reports the characters of one manuscript that have no form, by the choice
// in force. kError: an error at each place (past a screenful only counted,
// so that a file in the wrong encoding does not bury the first messages).
// kReplace: a warning at the first place of each distinct character, and at
// the end one line that counts every replacement. Invalid UTF-8 is always
// an error, once per line: guessing at another encoding would garble every
// letter outside ASCII.
class UnknownCharacterReport {
 public:
  UnknownCharacterReport(std::string file, UnknownCharacters choice, std::vector<Diagnostic>& diagnostics);
  bool replace() const { return replace_; }
  void NoForm(char32_t c, int line, int column);
  void InvalidUtf8(uint8_t byte, int line, int column);
  void Report(const ConvertError& e, int line);
  // The closing line: how many were replaced, or how many errors were not listed.
  void Finish();

 private:
  void Error(int line, int column, std::string message);

  std::string file_;
  bool replace_;
  std::vector<Diagnostic>& diagnostics_;
  std::set<char32_t> named_;
  std::set<int> invalid_lines_;
  int replaced_ = 0, listed_errors_ = 0, unlisted_errors_ = 0;
};

// "U+2122": a character's code point as messages name it.
std::string CodePointName(char32_t c);
// "U+2122 '™'": the code point with the character itself, where it shows.
std::string DescribeCharacter(char32_t c);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_CHARSET_H_
