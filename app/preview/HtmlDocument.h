// The document tree of the preview engine: a tolerant reader of the HTML that the program's preview
// pages are made of. Unknown tags become inline containers, stray end tags are dropped, elements that
// the markup leaves open are closed where HTML closes them (p, li, td, tr, option), and entities are
// decoded. Elements nested past a few hundred levels go beside the deepest one. Never throws on bad
// input.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace preview {

enum class TNodeKind { nkDocument, nkElement, nkText };

class THtmlNode {
public:
  // attributes: each name once.
  THtmlNode(TNodeKind kind, std::string tagOrText, std::vector<std::pair<std::string, std::string>> attributes = {});

  TNodeKind Kind() const { return kind_; }
  bool IsElement() const { return kind_ == TNodeKind::nkElement; }
  bool IsText() const { return kind_ == TNodeKind::nkText; }
  // Lower-case tag name of an element.
  const std::string& Tag() const { return value_; }
  // Decoded characters of a text node.
  const std::string& Text() const { return value_; }

  // Attributes: names lower-case, values decoded.
  const std::vector<std::pair<std::string, std::string>>& Attributes() const { return attributes_; }
  bool HasAttribute(std::string_view name) const { return FindAttribute(name) != nullptr; }
  std::string Attribute(std::string_view name) const;
  // The value of an attribute without a copy of it; null when the element has none.
  const std::string* FindAttribute(std::string_view name) const;
  void SetAttribute(std::string name, std::string value);
  // The class attribute split at blanks.
  std::vector<std::string> Classes() const;
  // Whether one of the classes is this one (nothing is copied: the styles ask it of every rule tried).
  bool HasClass(std::string_view name) const;

  THtmlNode* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<THtmlNode>>& Children() const { return children_; }
  THtmlNode* Append(std::unique_ptr<THtmlNode> child);
  // The element before this one among the parent's children (text between them skipped). Kept as
  // the children are added: the styles ask it of every element a "+" or :first-child rule is tried
  // on, and a page's body holds thousands of samples.
  const THtmlNode* PreviousElement() const { return previousElement_; }

private:
  TNodeKind kind_;
  std::string value_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  THtmlNode* parent_ = nullptr;
  const THtmlNode* previousElement_ = nullptr;
  const THtmlNode* lastElement_ = nullptr;  // the last element among the children
  std::vector<std::unique_ptr<THtmlNode>> children_;
};

class THtmlDocument {
public:
  THtmlDocument();
  // Replaces the tree by the one read from the markup.
  void Parse(const std::string& html);

  THtmlNode& Root() { return *root_; }
  const THtmlNode& Root() const { return *root_; }
  // The html element (made when the markup has none).
  THtmlNode* HtmlElement() const;
  THtmlNode* Body() const;
  const std::string& Title() const { return title_; }
  // The contents of every style element, in document order.
  const std::vector<std::string>& StyleTexts() const { return styles_; }
  // The same handed over: the document keeps none of them after (a page of a big sheet holds it
  // whole in its style element, and once the styles are read from it no one needs it again).
  std::vector<std::string> TakeStyleTexts() { return std::exchange(styles_, {}); }
  // The href of the first base element; empty when none.
  const std::string& BaseHref() const { return baseHref_; }

private:
  std::unique_ptr<THtmlNode> root_;
  std::string title_, baseHref_;
  std::vector<std::string> styles_;
};

// "&lt;", "&#60;", "&#x3C;" and the common named entities; an unknown entity stays as written. A
// text without any is given back as it came, not copied.
std::string DecodeEntities(std::string text);

}  // namespace preview
