#include "builder/text/charset.h"

#include <cstdio>

#include "platform/cp437.h"

namespace bindery {

namespace {

// Past this many errors about characters, the rest are only counted.
constexpr int kListedErrors = 20;

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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

std::optional<UnknownCharacters> ParseUnknown(std::string_view word) {
  if (word == "error") return UnknownCharacters::kError;
  if (word == "replace") return UnknownCharacters::kReplace;
  return std::nullopt;
}

bool AppendTextChar(char32_t c, std::string& out) {
  if (const char* form = BookTextForm(c)) {
    out += form;
    return true;
  }
  out.push_back('?');
  return false;
}

bool AppendBookChar(char32_t c, TextUse use, std::string& out) {
  // Whitespace is the caller's business.
  if (c == '\t' || c == '\n' || c == '\r') {
    out.push_back(use == TextUse::kArt ? ' ' : char(c));
    return true;
  }
  // A run line gives no byte a meaning, so art may draw with every glyph of
  // the set, those of the control range too.
  if (use == TextUse::kArt) {
    if (std::optional<uint8_t> b = UnicodeToCp437(c)) {
      out.push_back(char(*b));
      return true;
    }
  }
  return AppendTextChar(c, out);
}

bool AppendBookText(std::string_view utf8, TextUse use, std::string& out, std::vector<TextIssue>* issues) {
  bool faithful = true;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c;
    size_t length = DecodeUtf8(utf8, pos, c);
    if (length == 0) {
      length = 1;  // step over one byte of what is not UTF-8
      out.push_back('?');
      faithful = false;
      if (issues) issues->push_back(TextIssue{pos, TextProblem::kInvalidUtf8, uint8_t(utf8[pos])});
    } else if (!AppendBookChar(c, use, out)) {
      faithful = false;
      if (issues) issues->push_back(TextIssue{pos, TextProblem::kNoGlyph, c});
    }
    pos += length;
  }
  return faithful;
}

std::string NoFormMessage(char32_t c) {
  if (IsControl(c)) return "control character " + DescribeCharacter(c) + " cannot be stored in a book";
  return "character " + DescribeCharacter(c) + " has no form in the book's character set";
}

bool Utf8LineToCp437(std::string_view line, std::string& out, std::vector<ConvertError>& errors) {
  out.clear();
  size_t errors_before = errors.size();
  int column = 0;
  for (size_t i = 0; i < line.size();) {
    ++column;
    char32_t c = 0;
    size_t len = DecodeUtf8(line, i, c);
    if (len == 0) {
      errors.push_back(ConvertError{column, char32_t(uint8_t(line[i])), true});
      return false;
    }
    i += len;
    if (c == '\t' || c == '\f') {
      out.push_back(char(c));
    } else if (!AppendTextChar(c, out)) {
      errors.push_back(ConvertError{column, c, false});
    }
  }
  return errors.size() == errors_before;
}

bool Utf8LineToCp437(std::string_view line, std::string& out, std::string& message) {
  std::vector<ConvertError> errors;
  if (Utf8LineToCp437(line, out, errors)) return true;
  const ConvertError& e = errors.front();
  if (e.invalid_utf8) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "byte 0x%02X is not valid UTF-8", unsigned(e.character));
    message = msg;
  } else {
    message = NoFormMessage(e.character);
  }
  return false;
}

UnknownCharacterReport::UnknownCharacterReport(std::string file, UnknownCharacters choice,
                                               std::vector<Diagnostic>& diagnostics)
    : file_(std::move(file)), replace_(choice == UnknownCharacters::kReplace), diagnostics_(diagnostics) {}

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
  } else {
    NoForm(e.character, line, e.column);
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
  unlisted_errors_ = replaced_ = 0;
}

}  // namespace bindery
