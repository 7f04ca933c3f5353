/*
 * Checks the HTML parser and the helpers that read its tree. Most parser cases go through Shape,
 * which writes a tree as one string, so a whole structure is compared at once and a mismatch can
 * be read directly. Places, the depth limit and the text and attribute helpers are checked on the
 * nodes themselves.
 */
#include "builder/readers/html/html_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace bindery {
namespace {

// A tree written out: elements with their attributes and an end tag for
// each, text in quotes, page breaks as {page}.
std::string Shape(const HtmlNode& node) {
  // Text and page breaks are leaves and return here; only an element goes on to its children.
  switch (node.kind) {
    case HtmlNode::Kind::kText: return "'" + node.text + "'";
    case HtmlNode::Kind::kPageBreak: return "{page}";
    case HtmlNode::Kind::kElement: break;
  }
  std::string inside;
  for (const HtmlNode& child : node.children) inside += Shape(child);
  // The parser's root has no name, so only what it holds is written.
  if (node.name.empty()) return inside;
  std::string s = "<" + node.name;
  for (const auto& [name, value] : node.attributes) s += " " + name + "=" + value;
  return s + ">" + inside + "</" + node.name + ">";
}

// The end tags an author may leave out are put where HTML puts them, and
// what cannot be markup stays text.
TEST(ParseHtml, ClosesWhatHtmlClosesAndKeepsTheRestAsWritten) {
  struct Case {
    const char* name;
    std::string html;
    std::string shape;
  };
  // Quotes show where one text node ends and the next starts: a stray end tag is ignored but still
  // splits the text, so "a</b>c" gives 'a''c'. Void elements appear with an end tag only because
  // Shape writes one for each element.
  const Case cases[] = {
      {"Paragraphs", "<p>a<p>b<div>c</div>", "<p>'a'</p><p>'b'</p><div>'c'</div>"},
      {"Items", "<ul><li>a<li>b<ul><li>c</ul></ul>", "<ul><li>'a'</li><li>'b'<ul><li>'c'</li></ul></li></ul>"},
      {"Terms", "<dl><dt>a<dd>b<dt>c</dl>", "<dl><dt>'a'</dt><dd>'b'</dd><dt>'c'</dt></dl>"},
      {"Cells", "<table><tr><th>a<td>b<tr><td>c</table>",
       "<table><tr><th>'a'</th><td>'b'</td></tr><tr><td>'c'</td></tr></table>"},
      {"Sections", "<table><thead><tr><td>a<tbody><tr><td>b</table>",
       "<table><thead><tr><td>'a'</td></tr></thead><tbody><tr><td>'b'</td></tr></tbody></table>"},
      {"ParagraphInACell", "<p><table><tr><td><p>a<p>b</table>",
       "<p></p><table><tr><td><p>'a'</p><p>'b'</p></td></tr></table>"},
      {"VoidElements", "a<br>b<img SRC=x.png alt='A &amp; B'/>c<hr>",
       "'a'<br></br>'b'<img src=x.png alt=A & B></img>'c'<hr></hr>"},
      {"OpenAtTheEnd", "<div><em>a", "<div><em>'a'</em></div>"},
      {"StrayEndTag", "a</b>c</p>", "'a''c'"},
      {"EndTagClosesWhatItHolds", "<div><b>a</div>b", "<div><b>'a'</b></div>'b'"},
      {"NamesInLowerCaseWithoutPrefix", "<DIV Class=\"x\" id=y><epub:Note>a</epub:Note></DIV>",
       "<div class=x id=y><note>'a'</note></div>"},
      {"Entities", "x &amp; &#233; &#x2014; &bogus; &amp", "'x & \xC3\xA9 \xE2\x80\x94 &bogus; &amp'"},
      {"TextThatIsNoMarkup", "a < b <3 c", "'a < b <3 c'"},
      {"Comments", "a<!-- note -->b<!-- Page -->c<!--open", "'a''b'{page}'c'"},
      {"Declarations", "<!DOCTYPE html><?xml version=\"1.0\"?>a<![CDATA[<b>]]>", "'a''<b>'"},
      {"ScriptIsText", "<script>if (a<b) x = '</p>';</script>c", "<script>'if (a<b) x = '</p>';'</script>'c'"},
      {"RawTextEndsAtItsOwnTag", "<style>p { }</STYLE>a", "<style>'p { }'</style>'a'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shape(ParseHtml(c.html)), c.shape);
  }
}

// Each node has the place that its offset in the text has in the file.
TEST(ParseHtml, NodesKnowTheirPlaces) {
  const std::string html = "<p>one\n<b>two</b></p>\n<!-- page -->";
  auto place_of = [&](size_t at) {
    int line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
      // The column goes to 0 so that the increment below makes it 1 for the character after the
      // line feed.
      if (html[i] == '\n') ++line, column = 0;
      ++column;
    }
    return std::pair<int, int>{line + 10, column};
  };
  const HtmlNode root = ParseHtml(html, place_of);
  // The paragraph, the line feed after it as a text node, and the page break.
  ASSERT_EQ(root.children.size(), 3u);
  const HtmlNode& p = root.children[0];
  EXPECT_EQ(std::make_pair(p.line, p.column), std::make_pair(11, 1));
  ASSERT_EQ(p.children.size(), 2u);
  EXPECT_EQ(std::make_pair(p.children[0].line, p.children[0].column), std::make_pair(11, 4));
  EXPECT_EQ(std::make_pair(p.children[1].line, p.children[1].column), std::make_pair(12, 1));
  EXPECT_EQ(root.children[2].kind, HtmlNode::Kind::kPageBreak);
  EXPECT_EQ(root.children[2].line, 13);
}

// However deep the markup nests, the tree does not, so that walking it
// cannot run out of stack; the text is all there.
TEST(ParseHtml, NestsNoDeeperThanItsLimit) {
  std::string html;
  // Past the limit each <div> is still added but not opened, so the rest become empty siblings
  // inside the deepest open one.
  for (int k = 0; k < 100000; ++k) html += "<div>";
  html += "deep";
  const HtmlNode root = ParseHtml(html);
  int depth = 0;
  // The last child leads to the text, which comes after all those siblings. The walk counts 256
  // nested elements and the text, 257 steps; the bounds below leave some room around that.
  for (const HtmlNode* n = &root; !n->children.empty(); n = &n->children.back()) ++depth;
  EXPECT_LE(depth, 260);
  EXPECT_GE(depth, 200);
  EXPECT_EQ(CollapsedText(root), "deep");
}

TEST(HtmlTree, TextAndAttributes) {
  // The attribute keeps its "epub:" prefix, unlike an element's name, and values come quoted and
  // bare.
  const HtmlNode root = ParseHtml(
      "<div epub:type='chapter note' role=doc-x><p>a<br>b <span epub:type=pagebreak>12</span> c</p>"
      "<script>x</script>  <p>d\te</p></div>");
  const HtmlNode* div = FindElement(root, "div");
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(Attribute(*div, "epub:type"), "chapter note");
  EXPECT_EQ(Attribute(*div, "id"), "");
  EXPECT_TRUE(HasWord(Attribute(*div, "epub:type"), "note"));
  // A word must match whole; "chap" only begins "chapter".
  EXPECT_FALSE(HasWord(Attribute(*div, "epub:type"), "chap"));
  // The page number stays in the tree; it is AppendRawText that passes over it.
  EXPECT_EQ(FindElement(root, "span")->children[0].text, "12");
  EXPECT_TRUE(HoldsNoText(*FindElement(root, "span")));
  EXPECT_TRUE(HoldsNoText(*FindElement(root, "script")));
  EXPECT_FALSE(HoldsNoText(*div));
  std::string raw;
  AppendRawText(root, raw);
  // Skipping the span leaves the blanks on both sides of it, and skipping the script leaves the
  // two before the next paragraph; CollapsedText then makes each run one blank, line feed and tab
  // included.
  EXPECT_EQ(raw, "a\nb  c  d\te");
  EXPECT_EQ(CollapsedText(root), "a b c d e");
}

}  // namespace
}  // namespace bindery
