// Styles of the preview engine: the page's style sheets read with the program's CSS model, matched
// against the document (type, class, id, descendant, child, adjacent and later-sibling selectors,
// :link and :visited, :first-child, :root, :is() and :where()), cascaded by importance, specificity
// and order, inherited, and computed to pixels.
// Custom properties ("--name: value") cascade and inherit like the others, and var() references in
// a value are replaced by them before the value is read.
// What the engine does not know is ignored without error.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/preview/HtmlDocument.h"
#include "core/SysColors.h"

namespace preview {

enum class TDisplay { dNone, dInline, dBlock, dListItem, dTable, dTableRow, dTableCell, dInlineBlock };
enum class TTextAlign { taLeft, taRight, taCenter, taJustify };
enum class TTextTransform { ttNone, ttUppercase, ttLowercase, ttCapitalize };
enum class TWhiteSpace { wsNormal, wsPre, wsNowrap };
enum class TBorderStyle { bsNone, bsSolid, bsDashed, bsDotted, bsDouble, bsGroove, bsRidge, bsInset, bsOutset };
enum class TListStyle { lsDisc, lsCircle, lsSquare, lsDecimal, lsLowerAlpha, lsUpperAlpha, lsLowerRoman,
                        lsUpperRoman, lsNone };
enum TTextDecoration : unsigned { tdUnderline = 1, tdOverline = 2, tdLineThrough = 4 };

// A length as the cascade leaves it: pixels, a percentage of the containing block's width (plus
// Offset pixels, as calc(100% - 2rem) gives), or auto.
struct TLength {
  enum TUnit { luPx, luPercent, luAuto } Unit = luPx;
  float Value = 0;
  float Offset = 0;  // pixels added to a percentage
  static TLength Px(float v) { return {luPx, v, 0}; }
  static TLength Auto() { return {luAuto, 0, 0}; }
  // Pixels of a percentage of base (a font size); the pixels themselves otherwise.
  float Of(float base) const { return Unit == luPercent ? base * Value / 100 + Offset : Value; }
  bool IsAuto() const { return Unit == luAuto; }
  // Pixels against a containing width; auto gives fallback.
  int Resolve(int containing, int fallback = 0) const;
};

struct TBorderSide {
  float Width = 0;  // pixels; 0 when the style is none
  TBorderStyle Style = TBorderStyle::bsNone;
  TColor Color = clNone;  // clNone: the element's colour
  std::uint8_t ColorAlpha = 255;  // until the style's colours are resolved (see ResolveColors)
  int Used() const { return Style == TBorderStyle::bsNone ? 0 : static_cast<int>(Width + 0.5f); }
};

struct TPreviewFont {
  std::string Family = "Times New Roman";  // the first family of the list that the system has
  // As the sheet lists them, generic names mapped; none when no rule set them. Shared: every element
  // inherits its parent's font, and the list is read, never changed.
  std::shared_ptr<const std::vector<std::string>> Families;
  float Size = 16;  // pixels
  int Weight = 400;
  bool Italic = false;
  // The families, an empty list when none were set.
  const std::vector<std::string>& FamilyList() const {
    static const std::vector<std::string> none;
    return Families ? *Families : none;
  }
  bool operator==(const TPreviewFont& o) const {
    return (Families == o.Families || FamilyList() == o.FamilyList()) && Size == o.Size && Weight == o.Weight &&
           Italic == o.Italic;
  }
};

// The custom properties of an element by name (case kept), with their values once var() references
// in them were replaced. An element that declares none shares its parent's table; one that does has
// a table of its own declarations over its parent's, so that the hundreds a framework declares on the
// root are not copied into every element that sets one.
struct TCustomNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct TCustomProperties {
  using TValue = std::shared_ptr<const std::string>;
  // The value of a name; null when there is none.
  TValue Find(std::string_view name) const;
  std::shared_ptr<const TCustomProperties> Inherited;
  std::unordered_map<std::string, TValue, TCustomNameHash, std::equal_to<>> Own;  // null: hides an inherited one
  int Layers = 1;  // tables down the chain, this one included
};

struct TComputedStyle {
  TDisplay Display = TDisplay::dInline;
  TColor Color = 0;
  TColor Background = clNone;  // clNone: transparent
  TPreviewFont Font;
  TTextAlign TextAlign = TTextAlign::taLeft;
  unsigned Decoration = 0;  // the decorations drawn on this element's text, those of its ancestors too
  TTextTransform Transform = TTextTransform::ttNone;
  float LineHeight = 0;       // pixels; 0: normal
  float LineHeightScale = 0;  // a plain number: its children use it times their own font size
  float LetterSpacing = 0, WordSpacing = 0;
  TLength Margin[4], Padding[4];  // top, right, bottom, left
  TBorderSide Border[4];
  TLength Width = TLength::Auto(), Height = TLength::Auto();
  TListStyle ListStyle = TListStyle::lsDisc;
  TWhiteSpace WhiteSpace = TWhiteSpace::wsNormal;
  std::shared_ptr<const TCustomProperties> Custom;  // null when there is none
  // Translucent colours are blended when the style is computed, with what the element is drawn on:
  // its own background, else Behind, the nearest background of its ancestors (the page's white when
  // none has one). Until then the declared opacity of the colours is kept here.
  TColor Behind = clWhite;
  std::uint8_t ColorAlpha = 255, BackgroundAlpha = 255;
  bool BackgroundIsColor = false;  // background-color: currentColor
};

// Blends the translucent colours of a style once all its declarations are applied (parent: the style
// of the element it is drawn on); the style then holds plain colours only.
void ResolveColors(TComputedStyle& style, const TComputedStyle& parent);

// What relative lengths are measured against: the root element's font size (rem) and the size of the
// view (vw, vh). The styles being computed set it; outside that it holds the defaults.
struct TUnitBasis {
  float RootFontSize = 16;
  float ViewWidth = 1024, ViewHeight = 768;
};
const TUnitBasis& UnitBasis();
// Sets the basis for as long as it lives, then puts the one before back.
class TUnitBasisScope {
public:
  explicit TUnitBasisScope(const TUnitBasis& basis);
  ~TUnitBasisScope();
  TUnitBasisScope(const TUnitBasisScope&) = delete;
  TUnitBasisScope& operator=(const TUnitBasisScope&) = delete;
private:
  TUnitBasis saved_;
};

// A custom property's value for the element; null when it has none (or it turned out invalid).
const std::string* CustomPropertyValue(const TComputedStyle& style, std::string_view name);

struct TSelectorPart;
// Compound parts joined by combinators, the one the element itself must match last.
using TComplexSelector = std::vector<TSelectorPart>;
// An :is() or :where() list: the element matches it when it matches one member from itself outward.
struct TSelectorList {
  std::vector<TComplexSelector> Members;
  // By member: the tags, ids and classes ("p", "#id", ".class") the ancestors of its element must
  // have between them.
  std::vector<std::vector<std::string>> Needs;
  // A member holds a combinator, itself or in a list inside it: matching it walks the page, so it
  // is matched once an element and kept (TSelectorMemo).
  bool Complex = false;
};

// One rule of a sheet, with its selector read into compound parts.
struct TSelectorPart {
  std::string Type;  // lower-case; empty or "*" for any
  std::string Id;
  std::vector<std::string> Classes;
  bool Link = false, Visited = false, FirstChild = false;
  bool Root = false;  // :root, the document's root element
  bool Never = false;  // a pseudo-class or attribute test the engine does not know: matches nothing
  char Combinator = 0;  // how it joins the part before it: ' ', '>', '+', '~' (0 for the first)
  // :is() and :where() lists: the element matches one member of each.
  std::vector<TSelectorList> AnyOf;
};

struct TStyleRule {
  std::vector<TSelectorPart> Parts;
  int Specificity = 0;  // ids * 10000 + classes * 100 + types
  int Order = 0;
  bool UserAgent = false;
  int Media = -1;  // the @media block the rule stands in (TStyleSheetSet::MediaBlocks), -1 for none
  int Layer = -1;  // the cascade layer the rule stands in (TStyleSheetSet::Layers), -1 for none
  std::vector<std::pair<std::string, std::string>> Declarations;  // name lower-case, value trimmed
  std::vector<bool> Important;
  std::vector<int> PropertyIds;  // a number per property name, for the cascade
  struct TCustomDeclaration {
    std::string Name;  // as written: custom property names are case-sensitive
    std::shared_ptr<const std::string> Value;  // trimmed, var() references still in it
    bool Important = false;
  };
  std::shared_ptr<const std::vector<TCustomDeclaration>> Custom;  // shared by the selectors of a group; may be null
};

// Reads a selector; false when the engine cannot read it.
bool ParseSelector(const std::string& text, std::vector<TSelectorPart>& parts, int& specificity);
// What the complex :is() and :where() lists gave at each element, while the elements of one
// document are matched: a list is then matched once an element, however many rules, ancestors and
// lists around it try it there (nested lists of descendants would otherwise walk the page once for
// each ancestor of each level). Valid as long as the document and the rules are.
struct TSelectorMemo {
  struct THash {
    size_t operator()(const std::pair<const TSelectorList*, const THtmlNode*>& k) const {
      return std::hash<const void*>{}(k.first) * 31 + std::hash<const void*>{}(k.second);
    }
  };
  std::unordered_map<std::pair<const TSelectorList*, const THtmlNode*>, char, THash> Known;  // how it matched
  // The features of the ancestors of the element whose rules are matched ("p", "#id", ".class", with
  // their counts), when known: a list is matched there or at elements whose ancestors are among
  // them, so a member whose element needs an ancestor that is not there is passed over.
  const std::unordered_map<std::string, int>* Ancestors = nullptr;
};
bool SelectorMatches(const std::vector<TSelectorPart>& parts, const THtmlNode& element, TSelectorMemo& memo);
// The same with a memo of its own.
bool SelectorMatches(const std::vector<TSelectorPart>& parts, const THtmlNode& element);

class TStyleSheetSet {
public:
  // The engine's own sheet of HTML defaults comes first.
  TStyleSheetSet();
  // Adds the rules of a sheet text (comments and @import handled, the rules of @media blocks kept
  // with their queries, those of @layer blocks in their layers; the rules of an @supports block
  // where the engine reads what it asks for (what it cannot judge holds), those of an @container
  // block always, as the engine knows no container's size; other at-rules skipped). Nested rules
  // are read flattened (ReadFlatRules):
  // each with its selector, its parents' put in, and its own declarations; an @media block inside
  // a rule holds that rule's declarations under its queries. A rule that can never win is not kept: one whose
  // selector, in the same @media conditions, comes again later with every property it declares
  // (as important or not as it is) loses to that one wherever it matches.
  void AddSheet(const std::string& text, bool userAgent = false);
  // The same of a text the caller lets go: it is read in place, not copied.
  void AddSheet(std::string&& text, bool userAgent = false);
  // The sheets added from now on are for this document only: a rule that no element of it can
  // match (one of its parts asks for a tag, class or id that no element has, or for what the engine
  // never matches) is not kept. A page that shows a few samples of a huge sheet so holds the rules
  // of those samples, not the whole sheet's.
  void LimitTo(const THtmlDocument& document);
  const std::vector<TStyleRule>& Rules() const { return rules_; }
  // The @media blocks of the sheets, in their order: the query list of the head and the block the
  // block stands in (-1 for none).
  struct TMediaBlock {
    std::string Queries;
    int Parent = -1;
  };
  const std::vector<TMediaBlock>& MediaBlocks() const { return media_; }
  // The cascade layers of the sheets ("@layer base" and "@layer a, b;"), in the order first named:
  // a layer's rules lose to those outside any layer and to a later-named layer's, and its own to
  // those of the layers inside it; important declarations the other way round. Name: the layer's
  // own name ("b" of "a.b"), empty for one without a name.
  struct TLayer {
    std::string Name;
    int Parent = -1;  // the layer it stands in, -1 for none
  };
  const std::vector<TLayer>& Layers() const { return layers_; }
  // Whether a rule applies to a view of the size set (its @media blocks, nested ones too, match a
  // screen of that size); rules outside @media always do.
  bool RuleApplies(const TStyleRule& rule) const;
  // Whether a view of another size would match other @media blocks (the styles must then be
  // computed again for it).
  bool MediaChangesFor(int width, int height) const;

  // Computes the style of every element of the document (an element's style before its children's).
  void ComputeStyles(const THtmlDocument& document);
  // The size of the view vw and vh are of (taken when the styles are computed).
  void SetViewSize(int width, int height) { viewWidth_ = width; viewHeight_ = height; }
  const TComputedStyle* StyleOf(const THtmlNode& element) const;

private:
  void ComputeElement(const THtmlNode& element, const TComputedStyle& parent);
  void BuildIndex();
  std::vector<char> MediaMatches(int width, int height) const;
  // Whether a rule read from a sheet could match an element of the document LimitTo was given.
  bool MayMatch(const std::vector<TSelectorPart>& parts) const;
  std::vector<TStyleRule> rules_;
  std::vector<TMediaBlock> media_;
  std::vector<TLayer> layers_;
  std::unordered_map<std::string, int> layerIds_;  // by the parent's number and the name
  // The layer named name in the layer parent (-1: none), added when there is none yet.
  int LayerNamed(int parent, const std::string& name);
  // How strong each layer's normal declarations are (from 0, the weakest); the rules outside any
  // layer are the strongest, at the count of layers. Made when the styles are computed.
  std::vector<int> layerRank_;
  int LayerRank(int layer) const {
    return layer < 0 ? static_cast<int>(layerRank_.size()) : layerRank_[static_cast<size_t>(layer)];
  }
  // What the elements of the document the rules are limited to have (LimitTo).
  struct TDocumentFeatures {
    std::unordered_set<std::string> Tags, Classes, Ids;
  };
  std::unique_ptr<TDocumentFeatures> limit_;
  std::vector<char> mediaMatches_;  // by block, for the view size set
  int nextOrder_ = 0;
  int viewWidth_ = 0, viewHeight_ = 0;  // 0: not known
  // Rules by the key of their last part ("#id", ".class", "tag" or "*"), so an element is matched
  // only against rules that can apply to it. Within a key, a rule that needs an ancestor with an id
  // or a class ("#nav a", ".menu > li") is kept by that id or class: an element is matched only
  // against those of its own ancestors (a sheet of thousands of "#nav-N a" rules would otherwise
  // match every link against every one of them).
  // Each rule with what its element's ancestors must have between them (the tags, ids and classes
  // of its parts joined to the last by descendant and child combinators): a rule is tried on an
  // element only when they do, so that a rule such as "ul ol ul" is not followed up to the root at
  // every list of a page hundreds of lists deep.
  struct TIndexedRule {
    const TStyleRule* Rule = nullptr;
    std::vector<std::string> Ancestors;
  };
  struct TRuleBucket {
    std::vector<TIndexedRule> Any;
    std::unordered_map<std::string, std::vector<TIndexedRule>> ByAncestor;
  };
  std::unordered_map<std::string, TRuleBucket, TCustomNameHash, std::equal_to<>> index_;
  // The computed styles, made in blocks of many (a page has thousands of elements, and a deque
  // would make a block of each) and found by element.
  TComputedStyle& NewStyle();
  std::vector<std::unique_ptr<TComputedStyle[]>> styleBlocks_;
  size_t stylesMade_ = 0;
  // An entry for each element: taken from a pool of this set's own, not one by one from the heap
  // (the system's heap is slow to ask under Wine). The pool goes with the set.
  std::pmr::unsynchronized_pool_resource stylePool_;
  std::pmr::unordered_map<const THtmlNode*, const TComputedStyle*> styles_{&stylePool_};
  // What the computing of one element works in, kept from element to element (each is done with
  // it before its children are computed).
  struct TWinner {
    int Sequence = -1;
    const std::pair<std::string, std::string>* Decl = nullptr;
  };
  struct TElementScratch {
    std::vector<const TStyleRule*> Matched;
    std::vector<const TStyleRule*> MatchedImportant;  // in the order their important declarations weigh
    std::vector<std::string_view> Classes;
    std::string Key;
    std::vector<TWinner> Winners, Order;
  } scratch_;
  // The tags, ids and classes of the ancestors of the element being computed ("p", "#id", ".class"),
  // with the number of ancestors that have each: kept as the computing goes down and up the tree, not
  // read again up to the root for each element.
  std::unordered_map<std::string, int> ancestorFeatures_;
  TSelectorMemo selectorMemo_;  // while the styles are computed
};

// Applies one declaration to a style (parent: the style inherited from); false when the property or
// value is not understood. Public for the tests.
bool ApplyDeclaration(TComputedStyle& style, const TComputedStyle& parent, const std::string& name,
                      const std::string& value);
// A length in pixels for a font of the given size ("12pt", "1.5em", "2rem", "50%", "calc(100% - 1em)").
bool ParseLength(const std::string& text, float fontSize, TLength& length, bool allowPercent = true);
// A calc() of plain numbers ("calc(1.5 * 2)"); false for anything else.
bool ParseCalcNumber(const std::string& text, float& number);
// A CSS colour text, as read: its opacity (0 to 255) and whether it is currentColor.
struct TStyleColor {
  TColor Color = 0;
  std::uint8_t Alpha = 255;
  bool Current = false;
};
bool ParseColor(const std::string& text, TStyleColor& color);
// A CSS colour text as a plain colour: clNone for transparent ones, the opacity left out of others,
// false for currentColor and for what is not a colour.
bool ParseColor(const std::string& text, TColor& color);
// fore laid over back with the opacity alpha (0 to 255); system colours are taken as they show.
TColor BlendColor(TColor fore, TColor back, int alpha);
// Whether a value holds a var() reference (a quick test: one inside a quoted text counts too).
bool HasVarReference(std::string_view value);
// Replaces each var(--name) or var(--name, fallback) of a value by lookup's value of the name, or
// else by its fallback (itself may hold var()). False when a name has neither, when references
// nest deeper than depthLimit, or when the text would grow past budget (taken off as it is used).
using TVarLookup = std::function<bool(std::string_view name, int depth, std::shared_ptr<const std::string>& value)>;
bool SubstituteVars(std::string_view text, std::string& out, int depth, size_t& budget, const TVarLookup& lookup);
// Whether the engine reads the property at all (a value with var() can be judged only per element).
bool IsKnownProperty(std::string_view name);
// A small number for each property name the engine has read, and how many there are.
int PropertyId(const std::string& name);
int PropertyCount();

}  // namespace preview
