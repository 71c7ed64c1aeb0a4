// A style definition: one dialect of CSS (a browser or a standard level) as read from a ".def" file.
// The editor, the completion list, the validation and the inspector all consult the active one.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/StringList.h"

class TkqRegexObj;

struct TkqCssValueDef {
  std::string Value;
  uint8_t Flags = 0;  // always 0 when loaded
};
using TkqCssValueDefArray = std::vector<TkqCssValueDef>;

struct TkqCssPropertyDef {
  std::string Name;
  bool Inherited = false;
  bool Multiple = false;
  std::string Initial;
  std::string Group;
  int ValueCount = 0;
  TkqCssValueDefArray Values;
  std::string ValuePattern;  // the values joined by "|"
};
using TkqCssPropertyDefArray = std::vector<TkqCssPropertyDef>;

// A value type such as "<length>": its pattern may name other types as <name>.
struct TkqKnownTypeRec {
  std::string Name;
  std::string Pattern;
};
using TkqKnownTypeArray = std::vector<TkqKnownTypeRec>;

struct TkqBrowserTipRec {
  std::string Property;
  std::string Message;
};
using TkqBrowserTipArray = std::vector<TkqBrowserTipRec>;

// Kinds of the value entries offered for a property.
namespace dvk {
constexpr uint8_t Plain = 0, Placeholder = 1, Color = 2, Font = 3, GenericFamily = 4, FontGroup = 5,
                  Inherit = 6, Action = 7;
}

// One value entry: Text is shown, Value inserted (for a colour the decimal TColor).
struct TkqCssDisplayValue {
  std::string Text;
  std::string Value;
  uint8_t Kind = dvk::Plain;
};
using TkqCssDisplayValueArray = std::vector<TkqCssDisplayValue>;

// The entries whose picker the host runs. Ordinal 2 is never produced.
enum class TkqCustomStyleAction : uint8_t {
  csaFont = 0,
  csaColor = 1,
  csaReserved = 2,
  csaURL = 3,
  csaLength = 4,
  csaPercentage = 5,
};

using TkqCustomActionEvent = std::function<void(TObject* Sender, TkqCustomStyleAction Action,
                                                const std::string& sValueIn, std::string& sValueOut)>;

// Selector kinds, bits of SelectorKinds. Kind 1 is always on by default and no file key names it.
namespace selk {
constexpr int Class = 2, ID = 3, Child = 4, Contextual = 5, Sibling = 6, Attribute = 7, Universal = 8;
}
constexpr uint16_t DefaultSelectorKinds = (1u << 1) | (1u << selk::Contextual);

// GetDisplayValues options.
namespace dvo {
constexpr uint8_t NoActions = 1, NoColors = 2;
}

// Why a declaration is invalid: a string id with its arguments, turned into text only when someone
// asks (validation as the user types judges many declarations and shows few texts).
struct TkqValidationError {
  int Id = 0;           // string id; 0 with an empty Message: no text (valid, or nothing to split)
  std::string Arg1, Arg2;
  std::string Message;  // a text made before (a value pattern of the definition that cannot be used)
  std::string Text() const;
  void Clear();
};

// Everything a load produces. Kept apart from the component so that a load can be built on the side
// and swapped in only when it succeeds.
struct TkqStyleDefContent {
  TkqStyleDefContent();
  std::string FileName;  // full path
  std::string Name;      // file name without folder and extension
  std::vector<std::string> Groups;
  std::vector<std::string> PropertyNames;
  TkqCssPropertyDefArray Properties;
  TkqKnownTypeArray KnownTypes;
  std::vector<std::string> SystemFonts;
  std::vector<std::string> Units;
  std::vector<std::string> GenericFamilies;
  TkqBrowserTipArray BrowserTips;
  bool SystemColors = false;
  bool NamedColors = false;
  bool RgbColors = false;
  bool InheritValue = false;
  bool SystemFontsAllowed = false;
  bool FontFace = false;
  bool GrayOrGrey = false;
  uint16_t SelectorKinds = DefaultSelectorKinds;
  std::unique_ptr<TStringList> Pseudo;  // sorted, duplicates ignored
  bool CSS3Pseudo = false;
  bool AtImport = false;
  bool AtMedia = false;
  bool AtPage = false;
};

class TkqStyleDefinition : public TComponent, public TkqStyleDefContent {
public:
  explicit TkqStyleDefinition(TComponent* Owner);
  // The definition's name; the component's own name stays reachable as TComponent::Name().
  using TkqStyleDefContent::Name;
  ~TkqStyleDefinition() override;

  // True when the file exists, passes the version check and defines at least one property. Any
  // failure leaves the definition loaded before exactly as it was; a refused version is reported.
  bool LoadFromFile(const std::string& FileName);
  void ClearDefinition();
  int PropertyCount() const { return static_cast<int>(Properties.size()); }
  bool HasSelectorKind(int kind) const { return (SelectorKinds >> kind) & 1u; }

  // Known types, looked up with angle brackets and without regard to case; -1 when absent.
  int FindKnownType(const std::string& Name) const;
  bool IsKnownType(const std::string& Name) const { return FindKnownType(Name) >= 0; }
  // The alternatives of a type whose pattern is a plain "|" list of words.
  bool ExpandKnownType(const std::string& Name, std::vector<std::string>& Values) const;

  // Queries and validation.
  bool FindPropertyDef(const std::string& Name, TkqCssPropertyDef& Def) const;
  bool IsPropertyName(const std::string& Name) const;
  bool GetPropertyGroup(const std::string& Name, std::string& Group) const;
  bool GetPropertyInitial(const std::string& Name, std::string& Initial) const;
  bool IsUnit(const std::string& Text) const;
  bool IsSystemFont(const std::string& Text) const;
  bool IsGenericFamily(const std::string& Text) const;
  // Values is cleared first; true when any entry results.
  bool GetDisplayValues(const std::string& Pattern, TkqCssDisplayValueArray& Values, uint8_t Options = 0);
  bool ValidateDeclaration(const std::string& Property, const std::string& Value, std::string& ErrorText);
  // The same, with the reason kept for a text made on request.
  bool ValidateDeclaration(const std::string& Property, const std::string& Value, TkqValidationError& Error);
  bool ValidateFontShorthand(const std::string& Value, std::string& ErrorText);
  bool IsColorAllowed(const std::string& Text) const;
  // True when the pattern accepts the whole of Value ("<font-family>" accepts anything).
  bool MatchValuePattern(const std::string& ValuePattern, const std::string& Value);
  bool DoCaptionAction(const std::string& Caption, const std::string& ValueIn, std::string& ValueOut);

  // One search object reused for value matching.
  TkqRegexObj& Regex() { return *regex_; }

  TNotifyEvent OnDefinitionLoaded;
  TkqCustomActionEvent OnCustomAction;

private:
  struct ExpandState;
  struct DisplayState;
  struct CompiledValue;
  struct Caches;
  struct ValidationScratch;
  struct ValueSlot;
  class ScratchLevel;
  enum class Expansion { Done, SelfReference, TooLarge };
  const TkqCssPropertyDef* FindProperty(const std::string& Name) const;
  Expansion ExpandNames(const std::string& pattern, ExpandState& state, std::string& out) const;
  void AddDisplayValues(const std::string& pattern, uint8_t options, TkqCssDisplayValueArray& out,
                        DisplayState& state);
  void AddAlternative(const std::string& alternative, uint8_t options, TkqCssDisplayValueArray& out,
                      DisplayState& state);
  // What the loaded definition makes of one value definition, worked out on first use.
  const CompiledValue& Compiled(const std::string& valueDef);
  // Value matching of one value definition against one part. patternError receives the message when
  // the definition's pattern cannot be used (the part then does not match).
  bool MatchPart(const CompiledValue& value, const std::string& part, const std::string** patternError);
  bool Validate(const std::string& Property, const std::string& Value, TkqValidationError& Error);
  // The value definitions of def (one of Properties) as validation reads them.
  std::vector<ValueSlot>& Slots(const TkqCssPropertyDef& def);
  // Error's text into Text, in place: what Error.Text() gives.
  void MakeErrorText(const TkqValidationError& Error, std::string& Text);
  bool CheckFontShorthand(const std::string& Value, TkqValidationError& Error);
  // Shows the messages of unusable patterns met since the last call, each pattern once per load. Shown
  // only once the work is done: a report may show a box that runs a message loop, in which the
  // definition may change.
  void TellPatternErrors();
  // Drops everything worked out from the loaded content.
  void ResetCaches();
  std::unique_ptr<TkqRegexObj> regex_;
  std::unique_ptr<Caches> caches_;
};
