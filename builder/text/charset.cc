#include "builder/text/charset.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"
#include "unicode/normalize.h"

namespace bindery {

namespace {

// Past this many errors about characters, the rest are only counted.
constexpr int kListedErrors = 20;
// The stand-ins the closing warning names as examples.
constexpr size_t kNamedStandIns = 4;

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The code page 437 form of c as the one table gives it; for art also a glyph
// of the control range.
bool AppendCp437Form(char32_t c, TextUse use, std::string& out) {
  if (use == TextUse::kArt) {
    if (std::optional<uint8_t> b = UnicodeToCp437(c)) {
      out.push_back(char(*b));
      return true;
    }
  }
  if (const char* form = BookTextForm(c)) {
    out += form;
    return true;
  }
  return false;
}

bool HasCp437Form(std::string_view utf8, TextUse use) {
  std::string scratch;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    i += DecodeUtf8(utf8, i, c);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    scratch.clear();
    if (!AppendCp437Form(c, use, scratch)) return false;
  }
  return true;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (uint8_t(c) >= 0x80) return false;
  return true;
}

// Appends a piece of valid UTF-8 without control characters (tabs and line
// ends aside); the characters code page 437 lacks go to `issues` as stand-ins,
// at `base` + their offset in the piece.
bool AppendPiece(std::string_view piece, size_t base, TextUse use, BookEncoding encoding, std::string& out,
                 std::vector<TextIssue>* issues) {
  auto whitespace = [&](char32_t c) { out.push_back(use == TextUse::kArt ? ' ' : char(c)); };
  // ASCII is itself in either character set, and most text is nothing else.
  if (IsAscii(piece)) {
    if (use != TextUse::kArt) {
      out += piece;
      return true;
    }
    for (char c : piece) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    return true;
  }
  if (encoding == BookEncoding::kUtf8) {
    const std::string composed = IsAscii(piece) ? std::string(piece) : ToNfc(piece);
    for (size_t i = 0; i < composed.size();) {
      char32_t c = 0;
      const size_t n = DecodeUtf8(composed, i, c);
      if (c == '\t' || c == '\n' || c == '\r') {
        whitespace(c);
      } else if (c == 0x2028 || c == 0x2029) {
        // A line or paragraph separator has no width of its own; within a
        // line it parts words as a blank does.
        out.push_back(' ');
      } else if (c != 0xAD) {
        // A soft hyphen would show as a hyphen wherever it stands; the
        // book breaks lines by the rules instead.
        out.append(composed, i, n);
      }
      i += n;
    }
    return true;
  }
  // Code page 437: today's forms where every character has one; else the
  // text composed, which may give a letter its form, and stand-ins for the
  // rest.
  std::string composed;
  std::string_view text = piece;
  if (!HasCp437Form(piece, use)) {
    composed = ToNfc(piece);
    text = composed;
  }
  if (HasCp437Form(text, use)) {
    for (size_t i = 0; i < text.size();) {
      char32_t c = 0;
      i += DecodeUtf8(text, i, c);
      if (c == '\t' || c == '\n' || c == '\r') {
        whitespace(c);
      } else {
        AppendCp437Form(c, use, out);
      }
    }
    return true;
  }
  if (issues) {
    std::string scratch;
    for (size_t i = 0; i < piece.size();) {
      char32_t c = 0;
      const size_t n = DecodeUtf8(piece, i, c);
      scratch.clear();
      if (c != '\t' && c != '\n' && c != '\r' && !AppendCp437Form(c, use, scratch))
        issues->push_back(TextIssue{base + i, TextProblem::kStandIn, c});
      i += n;
    }
  }
  const std::string shown = Utf8ToCp437StandIns(text);
  if (use == TextUse::kArt) {
    for (char c : shown) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  } else {
    out += shown;
  }
  return false;
}

}  // namespace

std::string CodePointName(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
  return code;
}

std::string DescribeCharacter(char32_t c) {
  std::string s = CodePointName(c);
  if (!IsControl(c)) {
    s += " '";
    AppendUtf8(s, c);
    s += "'";
  }
  return s;
}

UnknownCharacters ResolveUnknown(UnknownCharacters command_line, std::optional<UnknownCharacters> settings,
                                 bool markdown) {
  if (command_line != UnknownCharacters::kFormatDefault) return command_line;
  if (settings && *settings != UnknownCharacters::kFormatDefault) return *settings;
  // Markdown is mostly written for screens that show any character, so a
  // stray one should not stop the book; plain text has no markup that could
  // have produced it, and the author may want to know.
  return markdown ? UnknownCharacters::kReplace : UnknownCharacters::kError;
}

bool StandInsAreErrors(UnknownCharacters command_line, std::optional<UnknownCharacters> settings) {
  if (command_line != UnknownCharacters::kFormatDefault) return command_line == UnknownCharacters::kError;
  return settings == UnknownCharacters::kError;
}

std::optional<UnknownCharacters> ParseUnknown(std::string_view word) {
  if (word == "error") return UnknownCharacters::kError;
  if (word == "replace") return UnknownCharacters::kReplace;
  return std::nullopt;
}

CharForm AppendBookChar(char32_t c, TextUse use, BookEncoding encoding, std::string& out) {
  // Whitespace is the caller's business.
  if (c == '\t' || c == '\n' || c == '\r') {
    out.push_back(use == TextUse::kArt ? ' ' : char(c));
    return CharForm::kFaithful;
  }
  // A run line gives no byte a meaning, so art may draw with every glyph of
  // the set, those of the control range too.
  if (IsControl(c) && !(use == TextUse::kArt && encoding == BookEncoding::kCp437 && UnicodeToCp437(c))) {
    out.push_back('?');
    return CharForm::kNone;
  }
  std::string utf8;
  AppendUtf8(utf8, c);
  return AppendPiece(utf8, 0, use, encoding, out, nullptr) ? CharForm::kFaithful : CharForm::kStandIn;
}

bool AppendBookText(std::string_view utf8, TextUse use, BookEncoding encoding, std::string& out,
                    std::vector<TextIssue>* issues) {
  bool faithful = true;
  size_t piece = 0;  // where the piece of ordinary text at hand starts
  auto flush = [&](size_t end) {
    if (end > piece && !AppendPiece(utf8.substr(piece, end - piece), piece, use, encoding, out, issues))
      faithful = false;
  };
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c;
    size_t length = DecodeUtf8(utf8, pos, c);
    if (length == 0) {
      flush(pos);
      out.push_back('?');
      faithful = false;
      if (issues) issues->push_back(TextIssue{pos, TextProblem::kInvalidUtf8, uint8_t(utf8[pos])});
      piece = pos + 1;  // step over one byte of what is not UTF-8
      ++pos;
      continue;
    }
    if (IsControl(c) && c != '\t' && c != '\n' && c != '\r') {
      flush(pos);
      if (AppendBookChar(c, use, encoding, out) != CharForm::kFaithful) {
        faithful = false;
        if (issues) issues->push_back(TextIssue{pos, TextProblem::kNoGlyph, c});
      }
      piece = pos + length;
    }
    pos += length;
  }
  flush(utf8.size());
  return faithful;
}

std::string NoFormMessage(char32_t c) {
  if (IsControl(c)) return "control character " + DescribeCharacter(c) + " cannot be stored in a book";
  return "character " + DescribeCharacter(c) + " has no form in the book's character set";
}

bool Utf8LineToBook(std::string_view line, BookEncoding encoding, std::string& out, std::vector<ConvertError>& errors) {
  out.clear();
  // A line of printable ASCII, tabs and form feeds is itself in every book.
  if (std::all_of(line.begin(), line.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\f'; })) {
    out.assign(line);
    return true;
  }
  for (size_t i = 0; i < line.size();) {
    char32_t c = 0;
    const size_t len = DecodeUtf8(line, i, c);
    if (len == 0) {
      int column = 1;
      for (size_t k = 0; k < i; ++k) column += (uint8_t(line[k]) & 0xC0) != 0x80 ? 1 : 0;
      errors.push_back(ConvertError{column, char32_t(uint8_t(line[i])), true});
      return false;
    }
    i += len;
  }
  // A form feed has its meaning in a plain line; a tab is expanded later.
  size_t errors_before = errors.size();
  size_t piece = 0;
  int piece_column = 1, column = 0;
  auto flush = [&](size_t end) {
    if (end <= piece) return;
    std::vector<TextIssue> issues;
    AppendPiece(line.substr(piece, end - piece), 0, TextUse::kPlainLine, encoding, out, &issues);
    for (const TextIssue& issue : issues) {
      int at = piece_column;
      for (size_t k = piece; k < piece + issue.offset; ++k) at += (uint8_t(line[k]) & 0xC0) != 0x80 ? 1 : 0;
      errors.push_back(ConvertError{at, issue.character, false, true});
    }
  };
  for (size_t i = 0; i < line.size();) {
    ++column;
    char32_t c = 0;
    const size_t len = DecodeUtf8(line, i, c);
    if (c == '\f' || (IsControl(c) && c != '\t')) {
      flush(i);
      if (c == '\f') {
        out.push_back('\f');
      } else {
        out.push_back('?');
        errors.push_back(ConvertError{column, c, false});
      }
      piece = i + len;
      piece_column = column + 1;
    }
    i += len;
  }
  flush(line.size());
  return errors.size() == errors_before;
}

bool Utf8LineToBook(std::string_view line, BookEncoding encoding, std::string& out, std::string& message) {
  std::vector<ConvertError> errors;
  Utf8LineToBook(line, encoding, out, errors);
  for (const ConvertError& e : errors) {
    if (e.stand_in) continue;
    if (e.invalid_utf8) {
      char msg[64];
      std::snprintf(msg, sizeof msg, "byte 0x%02X is not valid UTF-8", unsigned(e.character));
      message = msg;
    } else {
      message = NoFormMessage(e.character);
    }
    return false;
  }
  return true;
}

UnknownCharacterReport::UnknownCharacterReport(std::string file, UnknownCharacters choice, bool stand_in_errors,
                                               std::vector<Diagnostic>& diagnostics)
    : file_(std::move(file)),
      replace_(choice == UnknownCharacters::kReplace),
      stand_in_errors_(stand_in_errors),
      diagnostics_(diagnostics) {}

void UnknownCharacterReport::Error(int line, int column, std::string message) {
  if (listed_errors_ >= kListedErrors) {
    ++unlisted_errors_;
    return;
  }
  ++listed_errors_;
  diagnostics_.push_back(Diagnostic{file_, line, column, std::move(message), false});
}

void UnknownCharacterReport::NoForm(char32_t c, int line, int column) {
  if (!replace_) return Error(line, column, NoFormMessage(c));
  ++replaced_;
  if (named_.insert(c).second)
    diagnostics_.push_back(Diagnostic{file_, line, column, NoFormMessage(c) + "; it shows as '?'", true});
}

void UnknownCharacterReport::StandIn(char32_t c, int line, int column) {
  if (stand_in_errors_) return Error(line, column, NoFormMessage(c));
  ++stood_in_[c];
}

void UnknownCharacterReport::InvalidUtf8(uint8_t byte, int line, int column) {
  if (!invalid_lines_.insert(line).second) return;
  char msg[96];
  std::snprintf(msg, sizeof msg, "byte 0x%02X is not valid UTF-8 (the manuscript must be UTF-8 text)",
                unsigned(byte));
  Error(line, column, msg);
}

void UnknownCharacterReport::Report(const ConvertError& e, int line) {
  if (e.invalid_utf8) {
    InvalidUtf8(uint8_t(e.character), line, e.column);
  } else if (e.stand_in) {
    StandIn(e.character, line, e.column);
  } else {
    NoForm(e.character, line, e.column);
  }
}

void UnknownCharacterReport::Report(const TextIssue& issue, int line, int column) {
  switch (issue.problem) {
    case TextProblem::kInvalidUtf8: return InvalidUtf8(uint8_t(issue.character), line, column);
    case TextProblem::kStandIn: return StandIn(issue.character, line, column);
    case TextProblem::kNoGlyph: return NoForm(issue.character, line, column);
  }
}

void UnknownCharacterReport::Finish() {
  if (unlisted_errors_ > 0)
    diagnostics_.push_back(Diagnostic{file_, 0, 0, Count(unlisted_errors_, "more character", "more characters") +
                                                       " that cannot be stored", false});
  if (replaced_ > 0) {
    std::string message = Count(replaced_, "character", "characters") + " without a form in the book's character set " +
                          (replaced_ == 1 ? "was" : "were") + " replaced by '?'";
    if (int(named_.size()) < replaced_) message += " (" + std::to_string(named_.size()) + " different, named above)";
    diagnostics_.push_back(Diagnostic{file_, 0, 0, message, true});
  }
  if (!stood_in_.empty()) {
    int total = 0;
    for (const auto& [c, n] : stood_in_) total += n;
    std::string examples;
    size_t named = 0;
    for (const auto& [c, n] : stood_in_) {
      if (named++ == kNamedStandIns) break;
      std::string utf8, shown;
      AppendUtf8(utf8, c);
      shown = Cp437ToUtf8(Utf8ToCp437StandIns(utf8));
      examples += (examples.empty() ? "" : ", ") + utf8 + " as " + (shown.empty() ? "nothing" : "'" + shown + "'");
    }
    if (stood_in_.size() > kNamedStandIns) examples += ", ...";
    diagnostics_.push_back(Diagnostic{
        file_, 0, 0,
        Count(total, "character", "characters") + " that code page 437 lacks " + (total == 1 ? "was" : "were") +
            " written as " + (total == 1 ? "a stand-in" : "stand-ins") + " (" + examples +
            "); without --layout the book takes the Unicode layout, which keeps them",
        true});
  }
  unlisted_errors_ = replaced_ = 0;
  stood_in_.clear();
}

}  // namespace bindery
