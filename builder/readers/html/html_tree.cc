#include "builder/readers/html/html_tree.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <tuple>

#include "builder/readers/html/html_text.h"
#include "builder/text/ascii_text.h"
#include "platform/cp437.h"

namespace bindery {
namespace {

// Every step down the tree is a step down the stack of whoever walks it, so
// markup nests no deeper than this, as in libxml2: past it an element holds
// nothing, and what it would hold goes to the element around it.
constexpr size_t kMaxDepth = 256;

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that never hold anything, and have no end tag.
bool IsVoid(std::string_view name) {
  return IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                        "track", "wbr"});
}

// Elements whose content is text up to their end tag, markup and all.
bool IsRawText(std::string_view name) { return IsOneOf(name, {"script", "style", "textarea", "title"}); }

// Start tags before which HTML ends a paragraph still open.
bool EndsParagraph(std::string_view name) {
  return IsOneOf(name, {"address", "article", "aside", "blockquote", "center", "dd", "details", "dialog", "div", "dl",
                        "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5",
                        "h6", "header", "hgroup", "hr", "li", "main", "menu", "nav", "ol", "p", "pre", "section",
                        "summary", "table", "ul"});
}

// Text with its entities decoded: "&amp;", "&#233;" and the names
// DecodeEntity knows; anything else stays as written.
std::string DecodeText(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      const size_t end = s.find(';', i);
      const char32_t c = end != std::string_view::npos && end - i < 12 ? DecodeEntity(s.substr(i, end - i + 1)) : 0;
      if (c) {
        AppendUtf8(out, c);
        i = end + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// Where the search for an element that a start tag closes stops: an
// element of the kind inside these is not the one the tag ends.
bool HoldsParagraphs(std::string_view name) {
  return IsOneOf(name, {"td", "th", "table", "caption", "button", "li", "dd", "dt", "blockquote", "div", "section",
                        "article", "aside", "nav"});
}
bool HoldsItems(std::string_view name) {
  return IsOneOf(name, {"ul", "ol", "menu", "dl", "table", "td", "th", "blockquote", "details", "section", "article",
                        "aside", "nav", "figure", "div"});
}
bool IsTable(std::string_view name) { return name == "table"; }
bool HoldsCells(std::string_view name) { return name == "tr" || name == "table"; }

bool IsNameChar(char c) { return std::isalnum(uint8_t(c)) || c == '-' || c == '_' || c == ':' || c == '.'; }

class HtmlParser {
 public:
  HtmlParser(std::string_view html, const HtmlPlaceOf& place_of) : html_(html), place_of_(place_of) {
    stack_.push_back(&root_);
    if (place_of_) std::tie(root_.line, root_.column) = place_of_(0);
  }

  HtmlNode Parse() {
    size_t text_start = 0;
    for (size_t i = 0; i < html_.size();) {
      if (html_[i] != '<' || !StartsMarkup(i)) {
        ++i;
        continue;
      }
      AddText(text_start, i);
      i = Markup(i);
      text_start = i;
    }
    AddText(text_start, html_.size());
    return std::move(root_);
  }

 private:
  // "<" that starts a tag, an end tag, a comment or a declaration; any
  // other is text ("a < b").
  bool StartsMarkup(size_t i) const {
    if (i + 1 >= html_.size()) return false;
    const char c = html_[i + 1];
    return std::isalpha(uint8_t(c)) || c == '/' || c == '!' || c == '?';
  }

  HtmlNode& Add(HtmlNode node, size_t offset) {
    if (place_of_) std::tie(node.line, node.column) = place_of_(offset);
    stack_.back()->children.push_back(std::move(node));
    return stack_.back()->children.back();
  }

  void AddText(size_t from, size_t to) {
    if (from >= to) return;
    HtmlNode text;
    text.kind = HtmlNode::Kind::kText;
    text.text = DecodeText(html_.substr(from, to - from));
    Add(std::move(text), from);
  }

  // Reads the markup at i; returns where the text after it starts.
  size_t Markup(size_t i) {
    if (html_.substr(i, 4) == "<!--") {
      const size_t end = html_.find("-->", i + 4);
      const std::string_view body = html_.substr(i + 4, end == std::string_view::npos ? end : end - i - 4);
      if (Lower(Trim(body)) == "page") {
        HtmlNode page_break;
        page_break.kind = HtmlNode::Kind::kPageBreak;
        Add(std::move(page_break), i);
      }
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    if (html_.substr(i, 9) == "<![CDATA[") {
      const size_t end = html_.find("]]>", i + 9);
      HtmlNode text;
      text.kind = HtmlNode::Kind::kText;
      text.text = std::string(html_.substr(i + 9, end == std::string_view::npos ? end : end - i - 9));
      Add(std::move(text), i);
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    if (html_[i + 1] == '!' || html_[i + 1] == '?') {  // a declaration or a processing instruction
      const size_t end = html_.find('>', i);
      return end == std::string_view::npos ? html_.size() : end + 1;
    }
    if (html_[i + 1] == '/') return EndTag(i);
    return StartTag(i);
  }

  // The name at `at`, lower case and without a prefix, and where it ends.
  std::string Name(size_t& at) const {
    const size_t start = at;
    while (at < html_.size() && IsNameChar(html_[at])) ++at;
    std::string name = Lower(html_.substr(start, at - start));
    if (size_t colon = name.find(':'); colon != std::string::npos) name.erase(0, colon + 1);
    return name;
  }

  size_t EndTag(size_t i) {
    size_t at = i + 2;
    const std::string name = Name(at);
    const size_t end = html_.find('>', at);
    for (size_t k = stack_.size(); k-- > 1;) {
      if (stack_[k]->name == name) {
        stack_.resize(k);
        break;
      }
    }
    return end == std::string_view::npos ? html_.size() : end + 1;
  }

  size_t StartTag(size_t i) {
    size_t at = i + 1;
    HtmlNode element;
    element.name = Name(at);
    bool self_closing = false;
    while (at < html_.size() && html_[at] != '>') {
      if (html_[at] == '/') {
        self_closing = at + 1 < html_.size() && html_[at + 1] == '>';
        ++at;
        continue;
      }
      if (std::isspace(uint8_t(html_[at]))) {
        ++at;
        continue;
      }
      // An attribute: its name, then perhaps "=" and a value, quoted or not.
      const size_t name_start = at;
      while (at < html_.size() && !std::isspace(uint8_t(html_[at])) && html_[at] != '=' && html_[at] != '>' &&
             html_[at] != '/')
        ++at;
      if (at == name_start) {
        ++at;
        continue;
      }
      const std::string name = Lower(html_.substr(name_start, at - name_start));
      while (at < html_.size() && std::isspace(uint8_t(html_[at]))) ++at;
      std::string value;
      if (at < html_.size() && html_[at] == '=') {
        ++at;
        while (at < html_.size() && std::isspace(uint8_t(html_[at]))) ++at;
        if (at < html_.size() && (html_[at] == '"' || html_[at] == '\'')) {
          const size_t close = html_.find(html_[at], at + 1);
          const size_t value_end = close == std::string_view::npos ? html_.size() : close;
          value = DecodeText(html_.substr(at + 1, value_end - at - 1));
          at = close == std::string_view::npos ? html_.size() : close + 1;
        } else {
          const size_t value_start = at;
          while (at < html_.size() && !std::isspace(uint8_t(html_[at])) && html_[at] != '>') ++at;
          value = DecodeText(html_.substr(value_start, at - value_start));
        }
      }
      // A name given twice keeps its first value: Attribute finds that one.
      element.attributes.emplace_back(name, std::move(value));
    }
    const size_t after = at < html_.size() ? at + 1 : html_.size();
    CloseImplied(element.name);
    const std::string name = element.name;
    HtmlNode& added = Add(std::move(element), i);
    if (IsVoid(name) || self_closing) return after;
    if (IsRawText(name)) return RawText(added, name, after);
    if (stack_.size() <= kMaxDepth) stack_.push_back(&added);
    return after;
  }

  // Up to the element's end tag, as text (decoded, except in a script or
  // a style sheet).
  size_t RawText(HtmlNode& element, const std::string& name, size_t from) {
    size_t end = from;
    for (;;) {
      end = html_.find("</", end);
      if (end == std::string_view::npos) break;
      size_t at = end + 2;
      if (Name(at) == name) break;
      end += 2;
    }
    const size_t stop = end == std::string_view::npos ? html_.size() : end;
    if (stop > from) {
      HtmlNode text;
      text.kind = HtmlNode::Kind::kText;
      const std::string_view raw = html_.substr(from, stop - from);
      text.text = name == "script" || name == "style" ? std::string(raw) : DecodeText(raw);
      if (place_of_) std::tie(text.line, text.column) = place_of_(from);
      element.children.push_back(std::move(text));
    }
    if (end == std::string_view::npos) return html_.size();
    const size_t close = html_.find('>', end);
    return close == std::string_view::npos ? html_.size() : close + 1;
  }

  // Closes the innermost open element named one of `names`, and what it
  // holds, unless an element that `bounds` stops at comes first.
  void CloseInnermost(std::initializer_list<std::string_view> names, bool (*bounds)(std::string_view)) {
    for (size_t k = stack_.size(); k-- > 1;) {
      if (IsOneOf(stack_[k]->name, names)) {
        stack_.resize(k);
        return;
      }
      if (bounds(stack_[k]->name)) return;
    }
  }

  // The end tags that HTML lets an author leave out.
  void CloseImplied(std::string_view name) {
    if (EndsParagraph(name)) CloseInnermost({"p"}, HoldsParagraphs);
    if (name == "li") CloseInnermost({"li"}, HoldsItems);
    if (name == "dt" || name == "dd") CloseInnermost({"dt", "dd"}, HoldsItems);
    if (name == "tr") CloseInnermost({"tr"}, IsTable);
    if (name == "td" || name == "th") CloseInnermost({"td", "th"}, HoldsCells);
    if (name == "thead" || name == "tbody" || name == "tfoot") CloseInnermost({"thead", "tbody", "tfoot"}, IsTable);
  }

  std::string_view html_;
  const HtmlPlaceOf& place_of_;
  HtmlNode root_;
  std::vector<HtmlNode*> stack_;  // the open elements, the root first
};

}  // namespace

std::string Attribute(const HtmlNode& node, std::string_view name) {
  for (const auto& [key, value] : node.attributes)
    if (key == name) return value;
  return std::string();
}

bool HasWord(std::string_view words, std::string_view word) {
  size_t start = 0;
  while (start < words.size()) {
    size_t end = words.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = words.size();
    if (words.substr(start, end - start) == word) return true;
    start = end + 1;
  }
  return false;
}

const HtmlNode* FindElement(const HtmlNode& node, std::string_view name) {
  if (node.kind != HtmlNode::Kind::kElement) return nullptr;
  if (node.name == name) return &node;
  for (const HtmlNode& child : node.children)
    if (const HtmlNode* found = FindElement(child, name)) return found;
  return nullptr;
}

// Whether an inline style hides the element: "display: none", in any case
// and spacing, as one of its declarations.
bool StyledHidden(const HtmlNode& element) {
  std::string style;
  for (char c : Attribute(element, "style"))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') style += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (size_t at = style.find("display:none"); at != std::string::npos; at = style.find("display:none", at + 1)) {
    const size_t end = at + 12;
    if ((at == 0 || style[at - 1] == ';') && (end == style.size() || style[end] == ';' || style[end] == '!'))
      return true;
  }
  return false;
}

bool HoldsNoText(const HtmlNode& element) {
  const std::string& name = element.name;
  if (name == "head" || name == "script" || name == "style" || name == "template" || name == "svg") return true;
  // What the page hides is not for reading: generators keep there what a
  // reader shows otherwise (a link's address printed after it, an index's
  // keys). A footnote's link back to its reference means nothing in a book
  // that cannot follow links.
  if (StyledHidden(element)) return true;
  for (const auto& [key, value] : element.attributes)
    if (key == "hidden") return true;
  if (name == "a" && (HasWord(Attribute(element, "role"), "doc-backlink") ||
                      HasWord(Attribute(element, "class"), "footnote-back") ||
                      HasWord(Attribute(element, "epub:type"), "backlink")))
    return true;
  return HasWord(Attribute(element, "epub:type"), "pagebreak") || HasWord(Attribute(element, "role"), "doc-pagebreak");
}

void AppendRawText(const HtmlNode& node, std::string& out) {
  for (const HtmlNode& n : node.children) {
    if (n.kind == HtmlNode::Kind::kText) {
      out += n.text;
    } else if (n.kind == HtmlNode::Kind::kElement && !HoldsNoText(n)) {
      if (n.name == "br") {
        out += '\n';
      } else {
        AppendRawText(n, out);
      }
    }
  }
}

std::string CollapsedText(const HtmlNode& node) {
  std::string raw;
  AppendRawText(node, raw);
  std::string out;
  for (char c : raw) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

HtmlNode ParseHtml(std::string_view html, const HtmlPlaceOf& place_of) { return HtmlParser(html, place_of).Parse(); }

}  // namespace bindery
