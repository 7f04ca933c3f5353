#include "builder/readers/epub/xhtml_reader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "book/book_image.h"
#include "builder/readers/html/html_text.h"
#include "builder/text/ascii_text.h"
#include "builder/text/book_text.h"
#include "builder/text/table.h"
#include "builder/text/wrap.h"
#include "platform/cp437.h"

namespace bindery {

namespace {

const char kOpsNamespace[] = "http://www.idpf.org/2007/ops";
constexpr int kTabStop = 8;
constexpr int kMaxHeadingLevel = 6;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::string TakeProp(xmlChar* value) {
  std::string s = S(value);
  xmlFree(value);
  return s;
}

// Elements whose content is never text for a reader: the head with its
// title and style sheets, scripts, and pictures drawn in markup.
bool IsDropped(const std::string& name) {
  return name == "head" || name == "script" || name == "style" || name == "template" || name == "svg";
}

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

bool IsPageBreak(const xmlNode* node) {
  return HasWord(EpubType(node), "pagebreak") || HasWord(Attribute(node, "role"), "doc-pagebreak");
}

// A stored tab would always take 8 columns; in a code block it meant the
// next tab stop. Every book byte takes one column.
std::string ExpandTabs(const std::string& s) {
  if (s.find('\t') == std::string::npos) return s;
  std::string out;
  for (char c : s) {
    if (c == '\t') {
      out.append(size_t(kTabStop - int(out.size()) % kTabStop), ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// An entity the XML parser left as a reference (a document that names an
// external DTD it never loads): HTML's own entities are known by name.
std::string EntityText(const xmlNode* node) {
  std::string utf8;
  if (char32_t c = DecodeEntity("&" + S(node->name) + ";")) AppendUtf8(utf8, c);
  return utf8;
}

// The raw text below node, tags dropped (UTF-8).
void AppendRawText(const xmlNode* node, std::string& out) {
  for (const xmlNode* n = node->children; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      out += S(n->content);
    } else if (n->type == XML_ENTITY_REF_NODE) {
      out += EntityText(n);
    } else if (n->type == XML_ELEMENT_NODE) {
      const std::string name = LocalName(n);
      if (IsDropped(name) || IsPageBreak(n)) continue;
      if (name == "br") {
        out += '\n';
      } else {
        AppendRawText(n, out);
      }
    }
  }
}

// A character that is a letter of some script, roughly: ASCII letters and
// everything from Latin-1's letters on, except the ranges of punctuation,
// symbols and marks that every script shares.
bool IsLetter(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x0300 && c <= 0x036F) return false;  // combining marks
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, boxes
  if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
  if (c >= 0xFE00 && c <= 0xFE0F) return false;  // variation selectors
  if (c == 0xFEFF) return false;
  return true;
}

}  // namespace

XmlDocument ParseXml(std::string_view bytes) {
  if (bytes.size() > size_t(INT_MAX)) return nullptr;
  // No XML_PARSE_NOENT (entities stay references, never expanded) and no
  // XML_PARSE_DTDLOAD: a document cannot make the parser read a file or
  // the network, nor grow by entities.
  return XmlDocument(xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
}

XmlDocument ParseXhtml(std::string_view bytes) {
  if (XmlDocument doc = ParseXml(bytes)) return doc;
  if (bytes.size() > size_t(INT_MAX)) return nullptr;
  // EPUB content documents are UTF-8; the HTML parser would otherwise
  // take a document without a declared encoding for Latin-1.
  return XmlDocument(htmlReadMemory(bytes.data(), int(bytes.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_RECOVER));
}

std::string LocalName(const xmlNode* node) {
  std::string name = Lower(S(node->name));
  // The HTML parser keeps a prefix as part of the name.
  if (size_t colon = name.find(':'); colon != std::string::npos) name.erase(0, colon + 1);
  return name;
}

std::string Attribute(const xmlNode* node, const char* name) {
  return TakeProp(xmlGetNoNsProp(node, X(name)));
}

std::string EpubType(const xmlNode* node) {
  std::string type = TakeProp(xmlGetNsProp(node, X("type"), X(kOpsNamespace)));
  return type.empty() ? Attribute(node, "epub:type") : type;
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

std::string CollapsedText(const xmlNode* node) {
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

const xmlNode* FindElement(const xmlNode* node, std::string_view name) {
  for (const xmlNode* n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (LocalName(n) == name) return n;
    if (const xmlNode* found = FindElement(n->children, name)) return found;
  }
  return nullptr;
}

void CountLetters(const xmlNode* node, LetterCount& count) {
  std::string raw;
  AppendRawText(node, raw);
  std::string form;
  for (size_t i = 0; i < raw.size();) {
    char32_t c = 0;
    const size_t len = DecodeUtf8(raw, i, c);
    if (len == 0) {
      ++i;
      continue;
    }
    i += len;
    if (!IsLetter(c)) continue;
    ++count.letters;
    form.clear();
    if (!AppendBookChar(c, TextUse::kPlainLine, form)) {
      if (count.without_form++ == 0) count.first_without_form = c;
    }
  }
}

XhtmlLayout::XhtmlLayout(Manuscript& out, UnknownCharacterReport& unknown, std::vector<Diagnostic>& diagnostics,
                         std::string file)
    : out_(out), unknown_(unknown), diagnostics_(diagnostics), file_(std::move(file)) {
  const BookSettings& s = out.settings;
  width_ = s.text_width > 0 ? s.text_width : DefaultTextWidth(s.left_margin);
  screen_room_ = std::max(width_, kScreenWidth - s.left_margin);
}

void XhtmlLayout::LayOutDocument(const xmlDoc* doc, const std::string& name, const std::set<std::string>& wanted,
                                 std::map<std::string, int>& anchors) {
  document_ = file_ + "(" + name + ")";
  wanted_ = &wanted;
  anchors_ = &anchors;
  emphasis_.clear();
  document_start_ = !out_.lines.empty();
  pending_anchors_.push_back({&anchors, ""});
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) return;
  const xmlNode* body = FindElement(root, "body");
  Walk(body ? body : root);
  FlushParagraph();
  pending_blank_ = true;
}

void XhtmlLayout::Finish() {
  FlushParagraph();
  pending_anchors_.clear();
}

void XhtmlLayout::Walk(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: Element(node); break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: Text(S(node->content)); break;
    case XML_ENTITY_REF_NODE: Text(EntityText(node)); break;
    default: break;
  }
}

void XhtmlLayout::Children(const xmlNode* node) {
  for (const xmlNode* n = node->children; n; n = n->next) Walk(n);
}

void XhtmlLayout::Element(const xmlNode* node) {
  const std::string name = LocalName(node);
  if (IsDropped(name) || IsPageBreak(node)) return;
  line_ = int(std::min(xmlGetLineNo(node), long(INT_MAX)));
  for (const char* key : {"id", "name"}) {
    const std::string id = Attribute(node, key);
    if (!id.empty() && wanted_->count(id) && !anchors_->count(id)) pending_anchors_.push_back({anchors_, id});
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
    FlushBlank();
    frames_.push_back(Frame{kQuotePrefix, kQuotePrefix});
    const bool saved = item_text_;
    item_text_ = false;
    Children(node);
    FlushParagraph();
    item_text_ = saved;
    frames_.pop_back();
    pending_blank_ = true;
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
    EmitLine(std::string(size_t(Room()), kRuleChar));
    pending_blank_ = true;
  } else if (name == "dd") {
    FlushParagraph();
    frames_.push_back(Frame{std::string(kCodeIndent, ' '), std::string(kCodeIndent, ' ')});
    Children(node);
    FlushParagraph();
    frames_.pop_back();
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
  } else if (name == "u" || name == "ins") {
    Open(kUnderlineOn);
    Children(node);
    Close();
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
    if (!alt.empty()) Text("[" + alt + "]");
  } else if (name == "a") {
    const std::string href = Attribute(node, "href");
    const size_t start = text_.size();
    Children(node);
    // A reader cannot follow a link: one to the outside world shows its
    // address; a link inside the book (a note, a chapter) its text only.
    const bool outside = href.find("://") != std::string::npos || href.rfind("mailto:", 0) == 0;
    if (outside) {
      const std::string shown(Trim(StripColourCodes(text_.substr(std::min(start, text_.size())))));
      const std::string address = Convert(href, false);
      if (shown != address && "mailto:" + shown != address) Text(" <" + href + ">");
    }
  } else if (name == "sup") {
    const size_t start = text_.size();
    Children(node);
    if (start < text_.size()) text_.replace(start, std::string::npos, WriteSuperscript(text_.substr(start)));
  } else {
    Children(node);
  }
}

void XhtmlLayout::Text(std::string_view utf8) {
  std::string book = Convert(utf8, false);
  if (book.empty()) return;
  // A paragraph that starts inside emphasis starts in it.
  if (text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
  text_ += book;
}

void XhtmlLayout::Open(char code) {
  if (text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
  emphasis_.push_back(code);
  text_.push_back(code);
}

// The stored line knows one colour at a time: closing the inner emphasis
// opens the outer one again.
void XhtmlLayout::Close() {
  if (emphasis_.empty()) return;
  if (!text_.empty()) text_.push_back(CloserOf(emphasis_.back()));
  emphasis_.pop_back();
  if (!text_.empty() && !emphasis_.empty()) text_.push_back(emphasis_.back());
}

void XhtmlLayout::FlushParagraph() {
  if (text_.empty()) return;
  std::string text;
  text.swap(text_);
  if (Trim(StripColourCodes(text), " \n").empty()) return;
  // Blanks and line breaks at the very start or end of a paragraph, inside
  // its emphasis or not, break nothing.
  auto blank = [](char c) { return c == '\n' || c == ' '; };
  for (size_t i = 0; i < text.size() && (blank(text[i]) || IsColourCode(uint8_t(text[i])));)
    if (blank(text[i])) text.erase(i, 1); else ++i;
  for (size_t i = text.size(); i > 0 && (blank(text[i - 1]) || IsColourCode(uint8_t(text[i - 1])));) {
    --i;
    if (blank(text[i])) text.erase(i, 1);
  }
  for (const std::string& line : WrapText(text, Room())) EmitLine(line);
  if (!item_text_) pending_blank_ = true;
}

void XhtmlLayout::LayOutHeading(const xmlNode* node, int level) {
  FlushParagraph();
  const std::vector<char> outer = emphasis_;
  emphasis_.clear();
  Children(node);
  std::string text(StripColourCodes(text_));
  text_.clear();
  emphasis_ = outer;
  for (char& c : text)
    if (c == '\n') c = ' ';
  text = std::string(Trim(text));
  if (text.empty()) return;
  // The heading starts at its own line, not at the gap above it.
  FlushBlank();
  headings_.push_back(Heading{level, text, int(out_.lines.size())});
  int widest = 0;
  for (const std::string& line : WrapText(kStrongOn + text + kStrongOff, Room())) {
    EmitLine(line);
    widest = std::max(widest, VisibleWidth(line));
  }
  if (level <= 2) EmitLine(std::string(size_t(widest), level == 1 ? kSectionRuleChar : kRuleChar));
  pending_blank_ = true;
}

void XhtmlLayout::LayOutList(const xmlNode* node, bool ordered) {
  FlushParagraph();
  long start = 1;
  if (ordered) {
    const std::string s = Attribute(node, "start");
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (!s.empty() && end && *end == '\0' && n >= 0 && n < 1000000) start = n;
  }
  lists_.push_back(ListInfo{ordered, start});
  // A list straight inside a list item runs on from the item's text.
  const bool in_item = item_text_;
  item_text_ = false;
  Children(node);
  FlushParagraph();
  item_text_ = in_item;
  lists_.pop_back();
  if (!in_item) pending_blank_ = true;
}

void XhtmlLayout::LayOutItem(const xmlNode* node) {
  FlushParagraph();
  std::string marker;
  if (!lists_.empty() && lists_.back().ordered) {
    marker = " " + std::to_string(lists_.back().next) + ". ";
    while (marker.size() < 5) marker += ' ';
  } else {
    size_t depth = 0;
    for (const ListInfo& l : lists_) depth += l.ordered ? 0 : 1;
    marker = std::string(" ") + kBullets[std::clamp(depth, size_t(1), sizeof kBullets) - 1] + " ";
  }
  if (!lists_.empty()) ++lists_.back().next;
  frames_.push_back(Frame{marker, std::string(marker.size(), ' ')});
  const bool saved = item_text_;
  item_text_ = true;
  Children(node);
  FlushParagraph();
  item_text_ = saved;
  frames_.pop_back();
}

void XhtmlLayout::LayOutPre(const xmlNode* node) {
  FlushParagraph();
  std::string raw;
  AppendRawText(node, raw);
  std::string book = Convert(raw, true);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= book.size()) {
    size_t end = book.find('\n', start);
    if (end == std::string::npos) end = book.size();
    lines.push_back(ExpandTabs(book.substr(start, end - start)));
    start = end + 1;
  }
  // A line break right after <pre> is not part of its text.
  if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  if (lines.empty()) return;
  FlushBlank();
  for (const std::string& line : lines) EmitLine(std::string(kCodeIndent, ' ') + line);
  pending_blank_ = true;
}

std::string XhtmlLayout::CellText(const xmlNode* cell) {
  std::string saved_text;
  saved_text.swap(text_);
  std::vector<char> saved_emphasis;
  saved_emphasis.swap(emphasis_);
  ++cell_depth_;
  Children(cell);
  --cell_depth_;
  std::string text;
  text.swap(text_);
  text_ = std::move(saved_text);
  emphasis_ = std::move(saved_emphasis);
  for (char& c : text)
    if (c == '\n') c = ' ';
  return std::string(Trim(text));
}

void XhtmlLayout::CollectRows(const xmlNode* node, bool head, std::vector<std::vector<std::string>>& rows,
                              std::vector<bool>& head_rows, std::vector<std::string>& align) {
  for (const xmlNode* n = node->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = LocalName(n);
    if (name == "thead") {
      CollectRows(n, true, rows, head_rows, align);
    } else if (name == "tbody" || name == "tfoot") {
      CollectRows(n, false, rows, head_rows, align);
    } else if (name == "tr") {
      std::vector<std::string> row;
      bool all_th = true;
      for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const std::string cell = LocalName(c);
        if (cell != "td" && cell != "th") continue;
        all_th = all_th && cell == "th";
        if (rows.empty()) align.push_back(Lower(Attribute(c, "align")));
        row.push_back(CellText(c));
      }
      if (row.empty()) continue;
      rows.push_back(std::move(row));
      head_rows.push_back(head || all_th);
    }
  }
}

void XhtmlLayout::LayOutTableElement(const xmlNode* node) {
  FlushParagraph();
  if (const xmlNode* caption = FindElement(node->children, "caption")) {
    const std::string text = CellText(caption);
    if (!Trim(StripColourCodes(text)).empty()) {
      FlushBlank();
      for (const std::string& line : WrapText(text, Room())) EmitLine(line);
    }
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
  // A table may use the whole screen right of the margin, beyond the text width.
  for (const std::string& line : LayOutTable(table, Room() + screen_room_ - width_)) EmitLine(line);
  pending_blank_ = true;
}

int XhtmlLayout::Room() const {
  int used = 0;
  for (const Frame& f : frames_) used += VisibleWidth(f.rest);
  return std::max(kMinTextWidth, width_ - used);
}

std::string XhtmlLayout::BlankPrefix() const {
  std::string prefix;
  for (const Frame& f : frames_) prefix += f.rest;
  while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
  return prefix;
}

void XhtmlLayout::FlushBlank() {
  if (pending_blank_ && !out_.lines.empty()) {
    ManuscriptLine blank;
    blank.text = BlankPrefix();
    blank.source_line = out_.lines.back().source_line;
    out_.lines.push_back(blank);
  }
  pending_blank_ = false;
}

void XhtmlLayout::Push(ManuscriptLine line) {
  FlushBlank();
  // Each document after the first starts a printed page, as it starts a
  // page in any EPUB reader.
  if (document_start_) line.page_break = true;
  document_start_ = false;
  for (auto& [anchors, id] : pending_anchors_) anchors->emplace(id, int(out_.lines.size()));
  pending_anchors_.clear();
  out_.lines.push_back(std::move(line));
}

void XhtmlLayout::EmitLine(const std::string& text) {
  std::string line;
  for (Frame& f : frames_) {
    line += f.used ? f.rest : f.first;
    f.used = true;
  }
  line += text;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Text that happens to start like a program entry or a screen-only line
  // would be run or hidden.
  if (line.rfind(kProgramMarker, 0) == 0 || line.rfind(kScreenOnlyMarker, 0) == 0) line.insert(line.begin(), ' ');
  if (line.size() > size_t(kMaxLineLength)) {
    diagnostics_.push_back(Diagnostic{document_, line_, 0,
                                      "a line is " + std::to_string(line.size()) +
                                          " characters long; the book keeps the first " +
                                          std::to_string(kMaxLineLength),
                                      true});
    line.resize(size_t(kMaxLineLength));
  }
  ManuscriptLine ml;
  ml.text = std::move(line);
  ml.source_line = line_;
  Push(std::move(ml));
}

std::string XhtmlLayout::Convert(std::string_view utf8, bool keep_lines) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const size_t len = DecodeUtf8(utf8, i, c);
    if (len == 0) {
      // The parsers hand over UTF-8 only; a stray byte is not worth a stop.
      ++i;
      continue;
    }
    i += len;
    if (c == '\n' || c == '\t') {
      out.push_back(keep_lines ? char(c) : ' ');
    } else if (c == '\r') {
      if (!keep_lines) out.push_back(' ');
    } else if (c == '\f') {
      out.push_back(keep_lines ? '\n' : ' ');
    } else if (!AppendBookChar(c, TextUse::kPlainLine, out)) {
      unknown_.NoForm(c, 0, 0);
    }
  }
  return out;
}

}  // namespace bindery
