#include "builder/readers/markdown/markdown_inline.h"

#include "builder/readers/html/html_text.h"
#include "builder/text/ascii_text.h"
#include "builder/text/book_text.h"

namespace bindery {

void InlineText::Start() {
  text_.clear();
  emphasis_.clear();
  links_.clear();
  addresses_.clear();
  targets_.clear();
  superscript_start_ = kNoOffset;
  soft_break_ = kNoOffset;
  underlines_.clear();
  underline_opened_at_ = kNoOffset;
}

void InlineText::SettleSoftBreak(std::string_view next) {
  if (soft_break_ == kNoOffset) return;
  const size_t at = soft_break_;
  soft_break_ = kNoOffset;
  if (!LineEndJoins(LastCharacter(std::string_view(text_).substr(0, at)), FirstCharacter(next))) return;
  text_.erase(at, 1);
  for (auto& link : links_)
    if (link.second > at) --link.second;
  for (auto& [from, to] : addresses_) {
    if (from > at) --from;
    if (to > at) --to;
  }
  if (superscript_start_ != kNoOffset && superscript_start_ > at) --superscript_start_;
}

void InlineText::Open(char code) {
  emphasis_.push_back(code);
  text_.push_back(code);
}

void InlineText::Close() {
  if (emphasis_.empty()) return;
  text_.push_back(CloserOf(emphasis_.back()));
  emphasis_.pop_back();
  if (!emphasis_.empty()) text_.push_back(emphasis_.back());
}

void InlineText::EnterSpan(MD_SPANTYPE type, const void* detail) {
  switch (type) {
    case MD_SPAN_STRONG: Open(kStrongOn); break;
    case MD_SPAN_EM: Open(kEmphasisOn); break;
    case MD_SPAN_U:
      // md4c reads __x__ as underline twice over, one span straight inside
      // the other; CommonMark (and every author) means strong, as **x**.
      // The outer one becomes strong and the inner one adds nothing.
      if (!emphasis_.empty() && emphasis_.back() == kUnderlineOn && !underlines_.empty() && underlines_.back() &&
          underline_opened_at_ == text_.size()) {
        text_.back() = kStrongOn;
        emphasis_.back() = kStrongOn;
        underlines_.push_back(false);
        break;
      }
      Open(kUnderlineOn);
      underlines_.push_back(true);
      underline_opened_at_ = text_.size();
      break;
    // Code in a line is set apart by the third emphasis, as underline is:
    // a name, a command or a key is what a reader most needs to tell from
    // the words around it.
    case MD_SPAN_CODE: Open(kUnderlineOn); break;
    case MD_SPAN_A: {
      auto* a = static_cast<const MD_SPAN_A_DETAIL*>(detail);
      std::string href;
      ConvertAt(std::string_view(a->href.text, a->href.size), a->href.text, positions_, unknown_, encoding_, href);
      links_.push_back({href, text_.size()});
      if (encoding_ == BookEncoding::kUtf8) {
        text_ += kLinkStart;
        targets_.push_back(href);
      }
      break;
    }
    case MD_SPAN_IMG: text_ += '['; break;
    // Struck text keeps its meaning in a form that reads the same on the
    // screen, in a file and on paper, the one plain-text comparisons use
    // for deleted words. A colour would say the opposite: the three
    // emphases all stress their words, and in a file or a printout they
    // become marks or bold, italic and underline.
    case MD_SPAN_DEL: text_ += "[-"; break;
    default: break;
  }
}

void InlineText::LeaveSpan(MD_SPANTYPE type) {
  switch (type) {
    case MD_SPAN_STRONG: case MD_SPAN_EM: case MD_SPAN_CODE: Close(); break;
    case MD_SPAN_U: {
      const bool opened = underlines_.empty() || underlines_.back();
      if (!underlines_.empty()) underlines_.pop_back();
      if (opened) Close();
      break;
    }
    case MD_SPAN_A: {
      if (links_.empty()) break;
      auto [href, start] = links_.back();
      links_.pop_back();
      // A reader cannot follow a link, so an address to the outside world
      // is written after its text; links inside the document are not.
      std::string shown(Trim(StripColourCodes(StripLinkMarks(text_.substr(start)))));
      if (encoding_ == BookEncoding::kUtf8) text_ += kLinkEnd;
      bool outside = href.find("://") != std::string::npos || href.rfind("mailto:", 0) == 0;
      if (outside && shown != href && "mailto:" + shown != href) {
        const size_t from = text_.size();
        text_ += " <" + href + ">";
        addresses_.push_back({from, text_.size()});
      }
      break;
    }
    case MD_SPAN_IMG: text_ += ']'; break;
    case MD_SPAN_DEL: text_ += "-]"; break;
    default: break;
  }
}

void InlineText::Text(MD_TEXTTYPE type, const char* text, size_t size) {
  std::string_view s(text, size);
  switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE: {
      std::string converted;
      ConvertAt(s, text, positions_, unknown_, encoding_, converted);
      for (char& c : converted) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      }
      SettleSoftBreak(converted);
      text_ += converted;
      break;
    }
    case MD_TEXT_SOFTBR:
      text_ += ' ';
      if (encoding_ == BookEncoding::kUtf8) soft_break_ = text_.size() - 1;
      break;
    case MD_TEXT_BR: text_ += '\n'; break;
    case MD_TEXT_ENTITY: {
      char32_t c = DecodeEntity(s);
      std::string converted;
      if (c == 0) {
        ConvertAt(s, text, positions_, unknown_, encoding_, converted);
        SettleSoftBreak(converted);
        text_ += converted;
        break;
      }
      const CharForm form = AppendBookChar(c, TextUse::kPlainLine, encoding_, converted);
      SettleSoftBreak(converted);
      text_ += converted;
      if (form != CharForm::kFaithful) {
        size_t at = positions_.OffsetOf(text);
        auto [line, column] = positions_.Position(at != kNoOffset ? at : positions_.LeafOffset());
        if (form == CharForm::kStandIn) {
          unknown_.StandIn(c, line, column);
        } else {
          unknown_.NoForm(c, line, column);
        }
      }
      break;
    }
    case MD_TEXT_NULLCHAR: text_ += '?'; break;
    case MD_TEXT_HTML:
      switch (ReadInlineTag(s)) {
        case InlineTag::kLineBreak: text_ += '\n'; break;
        case InlineTag::kSuperscriptStart: superscript_start_ = text_.size(); break;
        case InlineTag::kSuperscriptEnd:
          if (superscript_start_ != kNoOffset) {
            text_.replace(superscript_start_, std::string::npos, WriteSuperscript(text_.substr(superscript_start_), encoding_));
            superscript_start_ = kNoOffset;
          }
          break;
        case InlineTag::kOther: break;
      }
      break;
    default: break;
  }
}

std::string InlineText::WithoutLinks() const {
  return encoding_ == BookEncoding::kUtf8 ? StripLinkMarks(text_) : text_;
}

namespace {

// The label of "^label]" at `at` (the caret), and where the bracket closing
// it stands; empty when there is none. A label has no blank or bracket.
std::string NoteLabelAt(std::string_view t, size_t at, size_t& close) {
  if (at >= t.size() || t[at] != '^') return {};
  size_t end = at + 1;
  while (end < t.size() && t[end] != ']' && t[end] != '[' && t[end] != ' ' && uint8_t(t[end]) >= 0x20) ++end;
  if (end >= t.size() || t[end] != ']' || end == at + 1) return {};
  close = end;
  return std::string(t.substr(at + 1, end - at - 1));
}

}  // namespace

std::vector<InlineText::Piece> InlineText::Pieces(const std::set<std::string>& notes) const {
  std::vector<Piece> out(1);
  const bool marks = encoding_ == BookEncoding::kUtf8;
  const std::string_view t = text_;
  size_t next_target = 0;
  for (size_t i = 0; i < t.size();) {
    size_t close = 0;
    // A note's definition: at the start, or after the blank of a line end
    // inside a leaf that defines notes.
    if (t[i] == '^' && (i == 0 || (!out.front().note.empty() && t[i - 1] == ' '))) {
      const std::string label = NoteLabelAt(t, i, close);
      if (!label.empty() && notes.count(label) && close + 1 < t.size() && t[close + 1] == ':') {
        if (i > 0) {
          while (!out.back().text.empty() && out.back().text.back() == ' ') out.back().text.pop_back();
          out.emplace_back();
        }
        out.back().note = label;
        out.back().text = "[" + label + "]";
        i = close + 2;
        continue;
      }
    }
    if (t[i] == '[' && i + 1 < t.size()) {
      const std::string label = NoteLabelAt(t, i + 1, close);
      if (!label.empty() && notes.count(label)) {
        if (marks) {
          out.back().text += kLinkStart;
          out.back().targets.push_back("^" + label);
        }
        out.back().text += "[" + label + "]";
        if (marks) out.back().text += kLinkEnd;
        i = close + 1;
        continue;
      }
    }
    if (marks && t[i] == kLinkStart && next_target < targets_.size()) out.back().targets.push_back(targets_[next_target++]);
    out.back().text.push_back(t[i]);
    ++i;
  }
  return out;
}

std::string EscapeNoteDefinitions(std::string_view text, std::set<std::string>& labels) {
  std::string out(text);
  char fence = 0;  // the character of the open code fence
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    size_t i = start;
    while (i < end && i - start < 3 && out[i] == ' ') ++i;
    if (i + 2 < end && (out[i] == '`' || out[i] == '~') && out[i + 1] == out[i] && out[i + 2] == out[i]) {
      if (fence == 0) fence = out[i];
      else if (fence == out[i]) fence = 0;
    } else if (fence == 0 && i + 1 < end && out[i] == '[') {
      size_t close = 0;
      const std::string label = NoteLabelAt(std::string_view(out).substr(0, end), i + 1, close);
      if (!label.empty() && close + 1 < end && out[close + 1] == ':') {
        out[i] = '\\';
        labels.insert(label);
      }
    }
    start = end + 1;
  }
  return out;
}

std::string InlineText::WithoutAddresses() const {
  std::string out;
  size_t at = 0;
  for (auto [from, to] : addresses_) {
    out += text_.substr(at, from - at);
    at = to;
  }
  return out + text_.substr(at);
}

}  // namespace bindery
