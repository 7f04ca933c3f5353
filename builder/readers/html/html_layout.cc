#include "builder/readers/html/html_layout.h"

#include <algorithm>
#include <cstdlib>

#include "book/book_image.h"
#include "builder/readers/html/html_text.h"
#include "builder/text/ascii_text.h"
#include "builder/text/book_text.h"
#include "builder/text/wrap.h"
#include "platform/cp437.h"

namespace bindery {

namespace {

constexpr int kTabStop = 8;

// Elements that stand as blocks of their own; anything else runs inline.
bool IsBlock(const std::string& name) {
  static const char* const kBlocks[] = {
      "address", "article", "aside", "blockquote", "body",   "caption", "center", "dd",      "details",
      "dialog",  "div",     "dl",    "dt",         "fieldset", "figcaption", "figure", "footer", "form",
      "h1",      "h2",      "h3",    "h4",         "h5",     "h6",      "header", "hgroup",  "hr",
      "html",    "legend",  "li",    "main",       "nav",    "ol",      "p",      "pre",     "section",
      "summary", "table",   "ul"};
  return std::find_if(std::begin(kBlocks), std::end(kBlocks), [&](const char* b) { return name == b; }) !=
         std::end(kBlocks);
}

// A stored tab would always take 8 columns; in a code block it meant the
// next tab stop.
std::string ExpandTabs(const std::string& s, BookEncoding encoding) {
  if (s.find('\t') == std::string::npos) return s;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\t') {
      out.append(size_t(kTabStop - VisibleWidth(out, encoding) % kTabStop), ' ');
      ++i;
      continue;
    }
    const size_t next = s.find('\t', i);
    out.append(s, i, next == std::string::npos ? std::string::npos : next - i);
    i = next == std::string::npos ? s.size() : next;
  }
  return out;
}

// "left", "right", "center" or "" for a table cell.
std::string CellAlignment(const HtmlNode& cell) {
  const std::string attribute = Lower(Attribute(cell, "align"));
  if (!attribute.empty()) return attribute;
  std::string style;
  for (char c : Lower(Attribute(cell, "style")))
    if (c != ' ' && c != '\t') style += c;
  const size_t at = style.find("text-align:");
  if (at == std::string::npos || (at > 0 && style[at - 1] != ';')) return "";
  const size_t from = at + 11;
  return style.substr(from, style.find(';', from) == std::string::npos ? std::string::npos : style.find(';', from) - from);
}

}  // namespace

HtmlLayout::HtmlLayout(BlockLayout& blocks, UnknownCharacterReport& unknown, HtmlSource source)
    : blocks_(blocks), unknown_(unknown), source_(source) {}

void HtmlLayout::NameElements(const std::set<std::string>* wanted, std::map<std::string, int>* names) {
  wanted_ = wanted;
  names_ = names;
}

void HtmlLayout::LayOut(const HtmlNode& node) {
  emphasis_.clear();
  Walk(node);
  FlushParagraph();
}

void HtmlLayout::Walk(const HtmlNode& node) {
  switch (node.kind) {
    case HtmlNode::Kind::kElement: Element(node); break;
    case HtmlNode::Kind::kText: Text(node.text, &node); break;
    case HtmlNode::Kind::kPageBreak:
      FlushParagraph();
      blocks_.BreakPage(BlockLayout::Place{node.line, node.column});
      break;
  }
}

void HtmlLayout::Children(const HtmlNode& node) {
  for (const HtmlNode& n : node.children) Walk(n);
}

void HtmlLayout::Element(const HtmlNode& node) {
  const std::string& name = node.name;
  if (HoldsNoText(node)) return;
  line_ = node.line;
  if (wanted_ && names_) {
    for (const char* key : {"id", "name"}) {
      std::string id = Attribute(node, key);
      if (!id.empty() && wanted_->count(id) && !names_->count(id)) blocks_.NameNextLine(*names_, std::move(id));
    }
  }
  const bool block = IsBlock(name);
  if (block && cell_depth_ > 0) {
    // Inside a table cell a block only separates its words from the next.
    Text(" ");
    Children(node);
    Text(" ");
    return;
  }
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '0' + kMaxHeadingLevel) {
    LayOutHeading(node, name[1] - '0');
  } else if (name == "blockquote") {
    FlushParagraph();
    blocks_.OpenQuote();
    const bool saved = item_text_;
    item_text_ = false;
    Children(node);
    FlushParagraph();
    item_text_ = saved;
    blocks_.CloseContainer();
    blocks_.Gap();
  } else if (name == "ul" || name == "ol") {
    LayOutList(node, name == "ol");
  } else if (name == "li") {
    LayOutItem(node);
  } else if (name == "pre") {
    LayOutPre(node);
  } else if (name == "table") {
    LayOutTableElement(node);
  } else if (name == "hr") {
    FlushParagraph();
    blocks_.Rule(line_);
  } else if (name == "dd") {
    FlushParagraph();
    blocks_.OpenIndent(kCodeIndent);
    Children(node);
    FlushParagraph();
    blocks_.CloseContainer();
  } else if (name == "figure" && FindElement(node, "figcaption") &&
             !Trim(CollapsedText(*FindElement(node, "figcaption"))).empty()) {
    // The caption says what the picture shows, and its alternative text
    // says it again: the caption alone is kept.
    ++captioned_figures_;
    FlushParagraph();
    Children(node);
    FlushParagraph();
    --captioned_figures_;
  } else if (block) {
    FlushParagraph();
    const bool saved = item_text_;
    item_text_ = false;
    // A term runs straight into its description.
    if (name == "dt") {
      item_text_ = true;
      Open(kStrongOn);
    }
    Children(node);
    if (name == "dt") Close();
    FlushParagraph();
    item_text_ = saved;
  } else if (name == "em" || name == "i" || name == "cite" || name == "dfn" || name == "var") {
    Open(kEmphasisOn);
    Children(node);
    Close();
  } else if (name == "strong" || name == "b") {
    Open(kStrongOn);
    Children(node);
    Close();
  } else if (name == "u" || name == "ins" || name == "code" || name == "kbd" || name == "samp" || name == "tt") {
    // Code in a line takes the third emphasis, as in Markdown.
    Open(kUnderlineOn);
    Children(node);
    Close();
  } else if (name == "q") {
    // Quotation marks, double outside and single within, as a browser
    // draws them; the book's character set gives their plain forms.
    const bool inner = quote_depth_++ % 2 == 1;
    Text(inner ? "\u2018" : "\u201C");
    Children(node);
    Text(inner ? "\u2019" : "\u201D");
    --quote_depth_;
  } else if (name == "span" && HasWord(Attribute(node, "class"), "link-target")) {
    // A generator's own copy of the address of the link before it: the
    // link shows its address already.
  } else if (name == "s" || name == "strike" || name == "del") {
    // As Markdown shows struck text: in a form that reads the same on
    // paper and in a file.
    Text("[-");
    Children(node);
    Text("-]");
  } else if (name == "br") {
    if (cell_depth_ > 0) {
      Text(" ");
    } else {
      if (text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
      text_.push_back('\n');
    }
  } else if (name == "img" || name == "image") {
    const std::string alt(Trim(Attribute(node, "alt")));
    if (!alt.empty() && captioned_figures_ == 0) Text("[" + alt + "]", &node);
  } else if (name == "a" && (HasWord(Attribute(node, "epub:type"), "noteref") ||
                              HasWord(Attribute(node, "role"), "doc-noteref") ||
                              HasWord(Attribute(node, "class"), "footnote-ref"))) {
    // A note's reference, often a superscript number: in brackets, the way
    // plain text marks one, so that it reads as a mark and not as a power.
    const std::string number(Trim(CollapsedText(node)));
    if (!number.empty()) {
      // In a Unicode book the mark is a link to its note ("^" says so).
      const bool linked = StartLink("^" + Attribute(node, "href"));
      Text("[" + number + "]", &node);
      if (linked) text_ += kLinkEnd;
    }
  } else if (name == "a") {
    const std::string href = Attribute(node, "href");
    const bool linked = !href.empty() && StartLink(href);
    const size_t start = text_.size();
    Children(node);
    if (linked) text_ += kLinkEnd;
    // A reader cannot follow a link: one to the outside world shows its
    // address; a link inside the book (a note, a chapter) its text only.
    const bool outside = href.find("://") != std::string::npos || href.rfind("mailto:", 0) == 0;
    if (outside) {
      const std::string shown(Trim(StripColourCodes(StripLinkMarks(text_.substr(std::min(start, text_.size()))))));
      const std::string address = Convert(href, false, &node);
      if (shown != address && "mailto:" + shown != address) Text(" <" + href + ">", &node);
    }
  } else if (name == "sup") {
    const size_t start = text_.size();
    Children(node);
    if (start < text_.size()) text_.replace(start, std::string::npos, WriteSuperscript(text_.substr(start), blocks_.encoding()));
  } else {
    Children(node);
  }
}

bool HtmlLayout::StartLink(std::string target) {
  // A table cell's text is measured and laid out on its own, and keeps no
  // links; the code page 437 layouts keep none at all.
  if (blocks_.encoding() != BookEncoding::kUtf8 || cell_depth_ > 0) return false;
  if (text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
  text_ += kLinkStart;
  targets_.push_back(std::move(target));
  return true;
}

void HtmlLayout::Text(std::string_view utf8, const HtmlNode* from) {
  std::string book = Convert(utf8, false, from);
  if (book.empty()) return;
  // A paragraph that starts inside emphasis starts in it.
  if (text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
  text_ += book;
}

void HtmlLayout::Open(char code) {
  if (text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
  emphasis_.push_back(code);
  text_.push_back(code);
}

// The stored line knows one colour at a time: closing the inner emphasis
// opens the outer one again.
void HtmlLayout::Close() {
  if (emphasis_.empty()) return;
  if (!text_.empty()) text_.push_back(CloserOf(emphasis_.back()));
  emphasis_.pop_back();
  if (!text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
}

void HtmlLayout::FlushParagraph() {
  if (text_.empty()) return;
  std::string text;
  text.swap(text_);
  std::vector<std::string> targets;
  targets.swap(targets_);
  if (Trim(StripColourCodes(StripLinkMarks(text)), " \n").empty()) return;
  // Blanks and line breaks at the very start or end of a paragraph, inside
  // its emphasis or not, break nothing.
  auto blank = [](char c) { return c == '\n' || c == ' '; };
  for (size_t i = 0; i < text.size() && (blank(text[i]) || IsColourCode(uint8_t(text[i])));)
    if (blank(text[i])) text.erase(i, 1); else ++i;
  for (size_t i = text.size(); i > 0 && (blank(text[i - 1]) || IsColourCode(uint8_t(text[i - 1])));) {
    --i;
    if (blank(text[i])) text.erase(i, 1);
  }
  blocks_.Paragraph(text, line_, std::move(targets));
  if (!item_text_) blocks_.Gap();
}

void HtmlLayout::LayOutHeading(const HtmlNode& node, int level) {
  FlushParagraph();
  const std::vector<char> outer = emphasis_;
  emphasis_.clear();
  Children(node);
  std::string text(StripColourCodes(blocks_.encoding() == BookEncoding::kUtf8 ? StripLinkMarks(text_) : text_));
  text_.clear();
  targets_.clear();
  emphasis_ = outer;
  for (char& c : text)
    if (c == '\n') c = ' ';
  text = std::string(Trim(text));
  if (text.empty()) return;
  const int first_line = blocks_.Heading(text, level, line_);
  headings_.push_back(Heading{level, text, first_line, node.line, node.column});
}

void HtmlLayout::LayOutList(const HtmlNode& node, bool ordered) {
  FlushParagraph();
  long start = 1;
  char numbering = '1';
  if (ordered) {
    const std::string s = Attribute(node, "start");
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (!s.empty() && end && *end == '\0' && n >= 0 && n < 1000000) start = n;
    // The list's type, or the same in its style.
    std::string type = Attribute(node, "type");
    if (type.empty()) {
      const std::string style = Lower(Attribute(node, "style"));
      type = style.find("lower-alpha") != std::string::npos || style.find("lower-latin") != std::string::npos ? "a"
             : style.find("upper-alpha") != std::string::npos || style.find("upper-latin") != std::string::npos ? "A"
             : style.find("lower-roman") != std::string::npos                                                   ? "i"
             : style.find("upper-roman") != std::string::npos                                                   ? "I"
                                                                                                                  : "";
    }
    if (type == "a" || type == "A" || type == "i" || type == "I") numbering = type[0];
  }
  blocks_.OpenList(ordered, start, '.', numbering);
  // A list straight inside a list item runs on from the item's text.
  const bool in_item = item_text_;
  item_text_ = false;
  Children(node);
  FlushParagraph();
  item_text_ = in_item;
  blocks_.CloseList();
  if (!in_item) blocks_.Gap();
}

void HtmlLayout::LayOutItem(const HtmlNode& node) {
  FlushParagraph();
  blocks_.OpenItem();
  const bool saved = item_text_;
  item_text_ = true;
  Children(node);
  FlushParagraph();
  item_text_ = saved;
  blocks_.CloseContainer();
}

void HtmlLayout::LayOutPre(const HtmlNode& node) {
  FlushParagraph();
  std::string raw;
  AppendRawText(node, raw);
  std::string book = Convert(raw, true, &node);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= book.size()) {
    size_t end = book.find('\n', start);
    if (end == std::string::npos) end = book.size();
    lines.push_back(ExpandTabs(book.substr(start, end - start), blocks_.encoding()));
    start = end + 1;
  }
  // A line break right after <pre> is not part of its text.
  if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  if (lines.empty()) return;
  for (const std::string& line : lines) blocks_.CodeLine(line, line_, kCodeIndent);
  blocks_.Gap();
}

std::string HtmlLayout::CellText(const HtmlNode& cell) {
  std::string saved_text;
  saved_text.swap(text_);
  std::vector<char> saved_emphasis;
  saved_emphasis.swap(emphasis_);
  ++cell_depth_;
  Children(cell);
  --cell_depth_;
  std::string text;
  text.swap(text_);
  if (blocks_.encoding() == BookEncoding::kUtf8) text = StripLinkMarks(text);
  text_ = std::move(saved_text);
  emphasis_ = std::move(saved_emphasis);
  for (char& c : text)
    if (c == '\n') c = ' ';
  return std::string(Trim(text));
}

void HtmlLayout::CollectRows(const HtmlNode& node, bool head, std::vector<std::vector<std::string>>& rows,
                             std::vector<bool>& head_rows, std::vector<std::string>& align) {
  for (const HtmlNode& n : node.children) {
    if (n.kind != HtmlNode::Kind::kElement) continue;
    if (n.name == "thead") {
      CollectRows(n, true, rows, head_rows, align);
    } else if (n.name == "tbody" || n.name == "tfoot") {
      CollectRows(n, false, rows, head_rows, align);
    } else if (n.name == "tr") {
      std::vector<std::string> row;
      bool all_th = true;
      for (const HtmlNode& c : n.children) {
        if (c.kind != HtmlNode::Kind::kElement || (c.name != "td" && c.name != "th")) continue;
        all_th = all_th && c.name == "th";
        // A column takes the alignment its first cell that states one
        // states, by the attribute or (EPUB 3, where that is gone) its style.
        const size_t column = row.size();
        if (align.size() <= column) align.resize(column + 1);
        if (align[column].empty()) align[column] = CellAlignment(c);
        row.push_back(CellText(c));
      }
      if (row.empty()) continue;
      rows.push_back(std::move(row));
      head_rows.push_back(head || all_th);
    }
  }
}

void HtmlLayout::LayOutTableElement(const HtmlNode& node) {
  FlushParagraph();
  const HtmlNode* caption = nullptr;
  for (const HtmlNode& child : node.children)
    if ((caption = FindElement(child, "caption"))) break;
  if (caption) {
    const std::string text = CellText(*caption);
    if (!Trim(StripColourCodes(text)).empty()) blocks_.Paragraph(text, line_);
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> head_rows;
  std::vector<std::string> align;
  CollectRows(node, false, rows, head_rows, align);
  if (rows.empty()) return;
  TableLayoutInput table;
  size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  align.resize(columns);
  for (const std::string& a : align)
    table.align.push_back(a == "center" ? CellAlign::kCentre : a == "right" ? CellAlign::kRight : CellAlign::kLeft);
  for (auto& row : rows) row.resize(columns);
  table.rows = std::move(rows);
  table.header_rows = 0;
  while (size_t(table.header_rows) < head_rows.size() && head_rows[size_t(table.header_rows)]) ++table.header_rows;
  blocks_.Table(table, line_);
}

std::string HtmlLayout::Convert(std::string_view utf8, bool keep_lines, const HtmlNode* from) {
  // The manuscript's own places; a document's mean nothing in its messages.
  const bool manuscript = source_ == HtmlSource::kManuscript;
  const int line = manuscript ? (from ? from->line : line_) : 0;
  const int column = manuscript && from ? from->column : 0;
  const BookEncoding encoding = blocks_.encoding();
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const size_t len = DecodeUtf8(utf8, i, c);
    if (len == 0) {
      // A parser hands over UTF-8 only, and a stray byte is not worth a
      // stop; an author's text in another encoding is, as everywhere else.
      if (manuscript) {
        unknown_.InvalidUtf8(uint8_t(utf8[i]), line, column);
        out.push_back('?');
      }
      ++i;
      continue;
    }
    // The text up to the next character that takes a form of its own.
    size_t end = i + len;
    if (c != '\n' && c != '\t' && c != '\r' && c != '\f') {
      for (char32_t d = 0; end < utf8.size();) {
        const size_t n = DecodeUtf8(utf8, end, d);
        if (n == 0 || d < 0x20 || d == 0x7F) break;
        end += n;
      }
    }
    const std::string_view piece = utf8.substr(i, end - i);
    i = end;
    if (c == '\n' && !keep_lines && encoding == BookEncoding::kUtf8) {
      // A line end in the source between two ideographs parts nothing.
      size_t next = i;
      while (next < utf8.size() && (utf8[next] == ' ' || utf8[next] == '\t' || utf8[next] == '\n')) ++next;
      std::string_view before = out;
      while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
      if (LineEndJoins(LastCharacter(before), FirstCharacter(utf8.substr(next)))) {
        out.resize(before.size());
        i = next;
        continue;
      }
    }
    if (c == '\n' || c == '\t') {
      out.push_back(keep_lines ? char(c) : ' ');
    } else if (c == '\r') {
      if (!keep_lines) out.push_back(' ');
    } else if (c == '\f') {
      out.push_back(keep_lines ? '\n' : ' ');
    } else {
      std::vector<TextIssue> issues;
      AppendBookText(piece, TextUse::kPlainLine, encoding, out, &issues);
      for (const TextIssue& issue : issues) unknown_.Report(issue, line, column);
    }
  }
  return out;
}

}  // namespace bindery
