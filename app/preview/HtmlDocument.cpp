#include "app/preview/HtmlDocument.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "app/preview/SameChars.h"
#include "classlib/SysUtils.h"

namespace preview {

namespace {

bool HtmlDocumentIsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool OneOf(std::string_view tag, std::initializer_list<std::string_view> tags) {
  for (std::string_view t : tags)
    if (SameChars(tag, t)) return true;
  return false;
}

// Elements that have no content and no end tag.
bool IsVoid(const std::string& tag) {
  return OneOf(tag, {"br", "img", "input", "hr", "meta", "link", "base", "area", "col", "param", "basefont",
                     "wbr", "embed"});
}

// Elements that end an open p.
bool ClosesParagraph(const std::string& tag) {
  return OneOf(tag, {"p", "div", "ul", "ol", "dl", "table", "h1", "h2", "h3", "h4", "h5", "h6", "pre",
                     "blockquote", "form", "hr", "center", "address", "dir", "menu", "fieldset"});
}

void AppendPageChar(std::string& out, unsigned long cp) {
  // The page is shown with the system's single-byte code page: Latin-1 goes as its byte, the rest
  // as a question mark would; keep what fits and spell the common typographic marks plainly.
  if (cp == 0) return;
  if (cp < 256) {
    out += static_cast<char>(cp);
    return;
  }
  switch (cp) {
    case 0x2013: out += '-'; return;
    case 0x2014: out += "--"; return;
    case 0x2018: case 0x2019: out += '\''; return;
    case 0x201C: case 0x201D: out += '"'; return;
    case 0x2022: out += static_cast<char>(0xB7); return;
    case 0x2026: out += "..."; return;
    case 0x20AC: out += static_cast<char>(0x80); return;
    case 0x2122: out += static_cast<char>(0x99); return;
    default: out += '?';
  }
}

struct NamedEntity {
  const char* name;
  unsigned long cp;
};
const NamedEntity kEntities[] = {
    {"amp", '&'},    {"lt", '<'},     {"gt", '>'},     {"quot", '"'},   {"apos", '\''},  {"nbsp", 0xA0},
    {"copy", 0xA9},  {"reg", 0xAE},   {"trade", 0x2122}, {"laquo", 0xAB}, {"raquo", 0xBB}, {"middot", 0xB7},
    {"deg", 0xB0},   {"plusmn", 0xB1}, {"times", 0xD7}, {"divide", 0xF7}, {"sect", 0xA7},  {"para", 0xB6},
    {"hellip", 0x2026}, {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022}, {"euro", 0x20AC}, {"pound", 0xA3}, {"yen", 0xA5},
    {"cent", 0xA2},  {"iexcl", 0xA1}, {"iquest", 0xBF}, {"shy", 0xAD},  {"auml", 0xE4},  {"ouml", 0xF6},
    {"uuml", 0xFC},  {"Auml", 0xC4},  {"Ouml", 0xD6},  {"Uuml", 0xDC},  {"szlig", 0xDF}, {"eacute", 0xE9},
    {"egrave", 0xE8}, {"agrave", 0xE0}, {"aacute", 0xE1}, {"ccedil", 0xE7}, {"ntilde", 0xF1},
};

}  // namespace

std::string DecodeEntities(std::string text) {
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t semi = text.find(';', i + 1);
    if (semi != std::string::npos && semi - i <= 10) {
      std::string name = text.substr(i + 1, semi - i - 1);
      if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        bool ok = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
          return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
        if (ok) {
          unsigned long cp = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
          AppendPageChar(out, cp);
          i = semi + 1;
          continue;
        }
      } else {
        // An empty name ("&;") is no entity: it stays as written.
        const auto known = std::find_if(std::begin(kEntities), std::end(kEntities),
                                        [&](const NamedEntity& e) { return name == e.name; });
        if (known != std::end(kEntities)) {
          AppendPageChar(out, known->cp);
          i = semi + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

// ---- THtmlNode ----

THtmlNode::THtmlNode(TNodeKind kind, std::string tagOrText, std::vector<std::pair<std::string, std::string>> attributes)
    : kind_(kind), value_(std::move(tagOrText)), attributes_(std::move(attributes)) {}

const std::string* THtmlNode::FindAttribute(std::string_view name) const {
  for (const auto& a : attributes_)
    if (SameChars(a.first, name)) return &a.second;
  return nullptr;
}

std::string THtmlNode::Attribute(std::string_view name) const {
  const std::string* value = FindAttribute(name);
  return value ? *value : std::string();
}

void THtmlNode::SetAttribute(std::string name, std::string value) {
  for (auto& a : attributes_) {
    if (a.first == name) {
      a.second = std::move(value);
      return;
    }
  }
  attributes_.emplace_back(std::move(name), std::move(value));
}

std::vector<std::string> THtmlNode::Classes() const {
  std::vector<std::string> classes;
  const std::string value = Attribute("class");
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && HtmlDocumentIsSpace(value[i])) ++i;
    size_t start = i;
    while (i < value.size() && !HtmlDocumentIsSpace(value[i])) ++i;
    if (i > start) classes.push_back(value.substr(start, i - start));
  }
  return classes;
}

bool THtmlNode::HasClass(std::string_view name) const {
  const std::string* value = FindAttribute("class");
  if (!value || name.empty()) return false;
  const std::string_view v = *value;
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && HtmlDocumentIsSpace(v[i])) ++i;
    const size_t start = i;
    while (i < v.size() && !HtmlDocumentIsSpace(v[i])) ++i;
    if (v.substr(start, i - start) == name) return true;
  }
  return false;
}

THtmlNode* THtmlNode::Append(std::unique_ptr<THtmlNode> child) {
  child->parent_ = this;
  child->previousElement_ = lastElement_;
  if (child->IsElement()) lastElement_ = child.get();
  children_.push_back(std::move(child));
  return children_.back().get();
}

// ---- THtmlDocument ----

namespace {

// The deepest an element stands in the tree (the html element at 1): an element the markup nests
// deeper goes beside the deepest one instead, as browsers do, so that styling, laying out, painting
// and letting go of a page of any markup stay within the stack.
constexpr size_t kDeepestElement = 512;

// Names whose open elements the reader asks after, numbered from the start (the document itself at
// 0); every other name is given the next number when an element first has it.
enum : size_t {
  kTagP = 1, kTagLi, kTagDd, kTagDt, kTagOption, kTagTd, kTagTh, kTagTr, kTagTable, kTagUl, kTagOl, kTagDiv,
  kTagBlockquote, kTagForm, kTagDl, kTagSelect, kTagsKnown
};
constexpr std::string_view kKnownTags[kTagsKnown] = {"",   "p",  "li", "dd",    "dt", "option",     "td",   "th", "tr",
                                                     "table", "ul", "ol", "div", "blockquote", "form", "dl", "select"};

class TreeBuilder {
public:
  TreeBuilder(THtmlNode& root, std::string& title, std::string& baseHref, std::vector<std::string>& styles)
      : root_(root), title_(title), baseHref_(baseHref), styles_(styles) {
    html_ = root_.Append(std::make_unique<THtmlNode>(TNodeKind::nkElement, "html"));
    head_ = html_->Append(std::make_unique<THtmlNode>(TNodeKind::nkElement, "head"));
    body_ = html_->Append(std::make_unique<THtmlNode>(TNodeKind::nkElement, "body"));
    for (size_t id = 0; id < kTagsKnown; ++id) ids_.emplace(kKnownTags[id], id);
    top_.assign(kTagsKnown, 0);
    stack_.push_back({&root_, 0, 0, 0});
  }

  void Run(const std::string& html) {
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
      if (html[i] == '<' && i + 1 < n) {
        char next = html[i + 1];
        if (html.compare(i, 4, "<!--") == 0) {
          size_t end = html.find("-->", i + 4);
          i = end == std::string::npos ? n : end + 3;
          continue;
        }
        if (next == '!' || next == '?') {  // doctype, processing instruction
          size_t end = html.find('>', i);
          i = end == std::string::npos ? n : end + 1;
          continue;
        }
        if (next == '/' || std::isalpha(static_cast<unsigned char>(next))) {
          i = Tag(html, i);
          continue;
        }
      }
      size_t end = html.find('<', i + 1);
      if (end == std::string::npos) end = n;
      TextRun(html.substr(i, end - i));
      i = end;
    }
  }

private:
  // Reads one start or end tag at i; returns the position after it.
  size_t Tag(const std::string& html, size_t i) {
    const size_t n = html.size();
    bool closing = html[i + 1] == '/';
    size_t p = i + (closing ? 2 : 1);
    size_t nameStart = p;
    while (p < n && !HtmlDocumentIsSpace(html[p]) && html[p] != '>' && html[p] != '/') ++p;
    std::string name = LowerCase(html.substr(nameStart, p - nameStart));
    std::vector<std::pair<std::string, std::string>> attributes;
    // Attributes: name, name=value, name="value", name='value'.
    for (;;) {
      while (p < n && (HtmlDocumentIsSpace(html[p]) || html[p] == '/')) ++p;
      if (p >= n || html[p] == '>') break;
      size_t a = p;
      while (p < n && !HtmlDocumentIsSpace(html[p]) && html[p] != '>' && html[p] != '=' && html[p] != '/') ++p;
      std::string attr = LowerCase(html.substr(a, p - a));
      while (p < n && HtmlDocumentIsSpace(html[p])) ++p;
      std::string value;
      if (p < n && html[p] == '=') {
        ++p;
        while (p < n && HtmlDocumentIsSpace(html[p])) ++p;
        if (p < n && (html[p] == '"' || html[p] == '\'')) {
          char quote = html[p++];
          size_t end = html.find(quote, p);
          if (end == std::string::npos) end = n;
          value = html.substr(p, end - p);
          p = end < n ? end + 1 : n;
        } else {
          size_t v = p;
          while (p < n && !HtmlDocumentIsSpace(html[p]) && html[p] != '>') ++p;
          value = html.substr(v, p - v);
        }
      }
      if (!attr.empty() && std::none_of(attributes.begin(), attributes.end(), [&](const auto& x) { return x.first == attr; }))
        attributes.emplace_back(std::move(attr), DecodeEntities(std::move(value)));
      if (a == p) ++p;  // a stray character: step over it
    }
    size_t after = p < n ? p + 1 : n;
    if (name.empty()) return after;
    if (closing) {
      EndTag(name);
      return after;
    }
    // Raw text: the contents of style, script, title and textarea are not markup.
    if (OneOf(name, {"style", "script", "title", "textarea", "xmp"})) {
      std::string endTag = "</" + name;
      size_t end = after;
      for (;;) {
        end = html.find("</", end);
        if (end == std::string::npos) break;
        if (LowerCase(html.substr(end, endTag.size())) == endTag) break;
        end += 2;
      }
      std::string raw = html.substr(after, (end == std::string::npos ? n : end) - after);
      size_t close = end == std::string::npos ? n : html.find('>', end);
      size_t next = close == std::string::npos ? n : close + 1;
      if (name == "style") {
        styles_.push_back(std::move(raw));
        StartTag(name, std::move(attributes));
        EndTag(name);
      } else if (name == "title") {
        if (title_.empty()) title_ = DecodeEntities(raw);
        StartTag(name, std::move(attributes));
        EndTag(name);
      } else if (name == "textarea" || name == "xmp") {
        THtmlNode* e = StartTag(name, std::move(attributes));
        e->Append(std::make_unique<THtmlNode>(TNodeKind::nkText, name == "xmp" ? raw : DecodeEntities(raw)));
        EndTag(name);
      }
      return next;  // script: dropped whole
    }
    if (name == "base" && baseHref_.empty()) {
      for (const auto& a : attributes)
        if (a.first == "href") baseHref_ = a.second;
    }
    StartTag(name, std::move(attributes));
    if (IsVoid(name)) PopTo(stack_.size() - 1);
    return after;
  }

  THtmlNode* Current() const { return stack_.back().node; }

  // The number of a name; 0 (the document's, which no element has) when no element had it yet.
  size_t TagId(std::string_view tag) const {
    const auto found = ids_.find(tag);
    return found == ids_.end() ? 0 : found->second;
  }

  // Whether an element of this name is open and none of stopAt stands above it. Markup may leave
  // any number of elements open: the last one of each name is known at once, never walked to.
  bool IsOpen(size_t tag, std::initializer_list<size_t> stopAt = {}) const {
    const size_t at = top_[tag];
    if (at == 0) return false;
    for (size_t s : stopAt)
      if (top_[s] > at) return false;
    return true;
  }

  void CloseUpTo(size_t tag) {
    if (const size_t at = top_[tag]) PopTo(at);
  }

  // Opens an element that stands at this depth in the tree.
  void Push(THtmlNode* node, size_t depth) {
    // A new name is keyed by a view of the element's own tag: the tree keeps it while it is read.
    const size_t id = ids_.try_emplace(node->Tag(), top_.size()).first->second;
    if (id == top_.size()) top_.push_back(0);
    stack_.push_back({node, top_[id], depth, id});
    top_[id] = stack_.size() - 1;
  }

  // Closes every element from the k-th on.
  void PopTo(size_t k) {
    while (stack_.size() > k) {
      top_[stack_.back().tag] = stack_.back().below;
      stack_.pop_back();
    }
  }

  // The document's own elements open, the head or the body last.
  void OpenOnly(THtmlNode* last) {
    PopTo(1);
    Push(html_, 1);
    if (last) Push(last, 2);
  }

  THtmlNode* StartTag(const std::string& tagName, std::vector<std::pair<std::string, std::string>> attributes) {
    const std::string_view name = tagName;
    // What the start tag implicitly ends.
    if (ClosesParagraph(tagName) && IsOpen(kTagP, {kTagTable, kTagTd, kTagTh, kTagLi, kTagDiv, kTagBlockquote, kTagForm}))
      CloseUpTo(kTagP);
    if (name == "li" && IsOpen(kTagLi, {kTagUl, kTagOl, kTagTable})) CloseUpTo(kTagLi);
    if ((name == "dt" || name == "dd") && IsOpen(kTagDd, {kTagDl})) CloseUpTo(kTagDd);
    if ((name == "dt" || name == "dd") && IsOpen(kTagDt, {kTagDl})) CloseUpTo(kTagDt);
    if (name == "option" && IsOpen(kTagOption, {kTagSelect})) CloseUpTo(kTagOption);
    if ((name == "td" || name == "th") && IsOpen(kTagTd, {kTagTable, kTagTr})) CloseUpTo(kTagTd);
    if ((name == "td" || name == "th") && IsOpen(kTagTh, {kTagTable, kTagTr})) CloseUpTo(kTagTh);
    if (name == "tr") {
      if (IsOpen(kTagTd, {kTagTable})) CloseUpTo(kTagTd);
      if (IsOpen(kTagTh, {kTagTable})) CloseUpTo(kTagTh);
      if (IsOpen(kTagTr, {kTagTable})) CloseUpTo(kTagTr);
    }
    if (name == "html" || name == "body") {
      // The document's own html and body exist from the start: their tags only add attributes.
      THtmlNode* target = name == "html" ? html_ : body_;
      for (auto& a : attributes)
        if (!target->HasAttribute(a.first)) target->SetAttribute(a.first, a.second);
      if (name == "body") InBody();
      return target;
    }
    if (name == "head") {
      OpenOnly(head_);
      return head_;
    }
    bool headOnly = name == "title" || name == "style" || name == "meta" || name == "link" || name == "base" || name == "script";
    if (InHead()) {
      if (!headOnly) InBody();
    }
    // The reading of the tag gave each name once: the list is the element's as it is.
    auto node = std::make_unique<THtmlNode>(TNodeKind::nkElement, tagName, std::move(attributes));
    THtmlNode* into = InHead() ? head_ : Current();
    size_t depth = into == head_ ? 2 : stack_.back().depth;
    if (depth >= kDeepestElement) into = into->Parent(), --depth;
    THtmlNode* added = into->Append(std::move(node));
    Push(added, depth + 1);
    return added;
  }

  // Before the body's content: the head (or nothing yet) is current.
  bool InHead() const { return Current() == &root_ || Current() == html_ || Current() == head_; }
  void InBody() {
    if (InHead()) OpenOnly(body_);
  }

  void EndTag(std::string_view name) {
    if (name == "head") {
      if (InHead()) OpenOnly(nullptr);
      return;
    }
    if (name == "html" || name == "body") return;  // what follows still belongs inside
    if (name == "br") {  // "</br>" is read as "<br>"
      StartTag("br", {});
      PopTo(stack_.size() - 1);
      return;
    }
    if (name == "p" && !IsOpen(kTagP)) {  // "</p>" without a paragraph makes an empty one
      StartTag("p", {});
      PopTo(stack_.size() - 1);
      return;
    }
    if (const size_t tag = TagId(name)) CloseUpTo(tag);
  }

  void TextRun(std::string raw) {
    std::string text = DecodeEntities(std::move(raw));
    if (InHead()) {
      // Only blanks are allowed before the body: anything else opens it.
      if (std::all_of(text.begin(), text.end(), HtmlDocumentIsSpace)) return;
      InBody();
    }
    const std::string_view tag = Current()->Tag();  // most differ in length, which a view checks first
    if ((tag == "table" || tag == "tr" || tag == "ul" || tag == "ol" || tag == "select") &&
        std::all_of(text.begin(), text.end(), HtmlDocumentIsSpace))
      return;
    Current()->Append(std::make_unique<THtmlNode>(TNodeKind::nkText, std::move(text)));
  }

  THtmlNode& root_;
  std::string& title_;
  std::string& baseHref_;
  std::vector<std::string>& styles_;
  THtmlNode* html_ = nullptr;
  THtmlNode* head_ = nullptr;
  THtmlNode* body_ = nullptr;
  // The open elements, the document at 0: each with the place of the one of its name below it (0
  // when none), its depth in the tree (the html element at 1) and its name's number.
  struct TOpenElement {
    THtmlNode* node;
    size_t below, depth, tag;
  };
  std::vector<TOpenElement> stack_;
  // Names are short: hashed and compared here, byte by byte, without a call.
  struct TTagHash {
    size_t operator()(std::string_view s) const {
      size_t h = 2166136261u;
      for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
      return h;
    }
  };
  struct TSameTag {
    bool operator()(std::string_view a, std::string_view b) const { return SameChars(a, b); }
  };
  std::unordered_map<std::string_view, size_t, TTagHash, TSameTag> ids_;
  // By name's number: the place of the last open element of that name; 0 when none is open.
  std::vector<size_t> top_;
};

}  // namespace

THtmlDocument::THtmlDocument() : root_(std::make_unique<THtmlNode>(TNodeKind::nkDocument, "")) {}

void THtmlDocument::Parse(const std::string& html) {
  root_ = std::make_unique<THtmlNode>(TNodeKind::nkDocument, "");
  title_.clear();
  baseHref_.clear();
  styles_.clear();
  TreeBuilder builder(*root_, title_, baseHref_, styles_);
  builder.Run(html);
}

THtmlNode* THtmlDocument::HtmlElement() const {
  for (const auto& c : root_->Children())
    if (c->IsElement() && c->Tag() == "html") return c.get();
  return nullptr;
}

THtmlNode* THtmlDocument::Body() const {
  THtmlNode* html = HtmlElement();
  if (!html) return nullptr;
  for (const auto& c : html->Children())
    if (c->IsElement() && c->Tag() == "body") return c.get();
  return nullptr;
}

}  // namespace preview
