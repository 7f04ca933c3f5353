#include "builder/readers/epub/xhtml_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>

#include "builder/readers/html/html_text.h"
#include "builder/text/ascii_text.h"
#include "builder/text/charset.h"
#include "platform/cp437.h"

namespace bindery {

namespace {

const char kOpsNamespace[] = "http://www.idpf.org/2007/ops";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::string TakeProp(xmlChar* value) {
  std::string s = S(value);
  xmlFree(value);
  return s;
}

// An entity the XML parser left as a reference (a document that names an
// external DTD it never loads): HTML's own entities are known by name.
std::string EntityText(const xmlNode* node) {
  std::string utf8;
  if (char32_t c = DecodeEntity("&" + S(node->name) + ";")) AppendUtf8(utf8, c);
  return utf8;
}

int LineOf(const xmlNode* node) { return int(std::min(xmlGetLineNo(node), long(INT_MAX))); }

void AppendChildren(const xmlNode* node, HtmlNode& out) {
  for (const xmlNode* n = node->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE || n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE ||
        n->type == XML_ENTITY_REF_NODE)
      out.children.push_back(HtmlTree(n));
  }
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

// The document without its DOCTYPE declaration, for the HTML parser: that
// parser knows no internal subset ("[ <!ENTITY ...> ]"), and would show its
// end as text at the top of the chapter. Nothing in the declaration is
// used either way (no entity is expanded, no DTD loaded).
std::string WithoutDoctype(std::string_view bytes) {
  const size_t limit = std::min(bytes.find("<html"), bytes.find("<HTML"));
  size_t at = std::string_view::npos;
  for (std::string_view name : {"<!DOCTYPE", "<!doctype", "<!Doctype"}) at = std::min(at, bytes.find(name));
  if (at == std::string_view::npos || (limit != std::string_view::npos && at > limit)) return std::string(bytes);
  size_t end = bytes.find_first_of("[>", at);
  if (end != std::string_view::npos && bytes[end] == '[') {
    end = bytes.find(']', end);
    if (end != std::string_view::npos) end = bytes.find('>', end);
  }
  if (end == std::string_view::npos) return std::string(bytes);
  return std::string(bytes.substr(0, at)) + std::string(bytes.substr(end + 1));
}

XmlDocument ParseXhtml(std::string_view xml_bytes) {
  if (XmlDocument doc = ParseXml(xml_bytes)) return doc;
  const std::string bytes = WithoutDoctype(xml_bytes);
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

const xmlNode* FindElement(const xmlNode* node, std::string_view name) {
  for (const xmlNode* n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (LocalName(n) == name) return n;
    if (const xmlNode* found = FindElement(n->children, name)) return found;
  }
  return nullptr;
}

HtmlNode HtmlTree(const xmlNode* node) {
  HtmlNode out;
  out.line = LineOf(node);
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      out.kind = HtmlNode::Kind::kText;
      out.text = S(node->content);
      return out;
    case XML_ENTITY_REF_NODE:
      out.kind = HtmlNode::Kind::kText;
      out.text = EntityText(node);
      return out;
    case XML_ELEMENT_NODE: break;
    default:  // a document: its elements
      out.line = 0;
      AppendChildren(node, out);
      return out;
  }
  out.name = LocalName(node);
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (a->ns || !a->name) continue;
    // The value as xmlGetNoNsProp gives it, from the attribute at hand.
    out.attributes.emplace_back(S(a->name), TakeProp(xmlNodeListGetString(node->doc, a->children, 1)));
  }
  if (std::string type = EpubType(node); !type.empty()) {
    auto it = std::find_if(out.attributes.begin(), out.attributes.end(),
                           [](const auto& a) { return a.first == "epub:type"; });
    if (it != out.attributes.end()) {
      it->second = type;
    } else {
      out.attributes.emplace_back("epub:type", type);
    }
  }
  AppendChildren(node, out);
  return out;
}

std::string CollapsedText(const xmlNode* node) { return CollapsedText(HtmlTree(node)); }

}  // namespace bindery
