#include "editor/SchemeBuilder.h"

#include "editor/ColorScheme.h"

namespace {

TSM_CharGroup GroupOf(const char* chars) {
  TSM_CharGroup g;
  for (const char* p = chars; *p; ++p) g.AddChar(static_cast<uint8_t>(*p));
  return g;
}

// The characters a CSS name may begin with. The text is UTF-8: every byte of a character beyond
// ASCII is one of them (".日本", "#ünï", "café"), as CSS takes such characters for letters.
TSM_CharGroup Letters() {
  TSM_CharGroup g;
  g.AddRange('a', 'z');
  g.AddRange('A', 'Z');
  g.AddChar('_');
  g.AddRange(0x80, 0xFF);
  return g;
}

TSM_CharGroup HexDigits() {
  TSM_CharGroup g;
  g.AddRange('0', '9');
  g.AddRange('a', 'f');
  g.AddRange('A', 'F');
  return g;
}

TSM_CharGroup AnyCharacter() {
  TSM_CharGroup g;
  g.SetNegated(true);
  return g;
}

TCharMatch Matcher(int group, uint8_t kind) {
  TCharMatch m;
  m.Kind = kind;
  m.Group = group;
  return m;
}

TCharMatch HandlerStart(int group, int32_t id) {
  TCharMatch m = Matcher(group, 23);
  m.HasHandler = true;
  m.HandlerId = id;
  return m;
}

TTokenTerminator Terminator(uint8_t mode, std::initializer_list<int> groups) {
  TTokenTerminator t;
  t.Mode = mode;
  for (int g : groups) t.Groups[t.Count++] = g;
  return t;
}

void AddInfo(TSchemeTables& t, uint8_t kind, TSet256 valid, TSet256 removed, TSet256 added, bool spans = false,
             bool keeps = false, uint8_t stackOps = 0) {
  auto info = std::make_unique<TTokenInfo>();
  info->Valid = valid;
  info->Removed = removed;
  info->Added = added;
  info->SpansLines = spans;
  info->KeepsState = keeps;
  info->StackOps = stackOps;
  t.Infos[kind] = std::move(info);
}

void AddStateRules(TSchemeTables& t, uint8_t state, const TSM_CharGroup& firstChars, const TTokenRule& rule) {
  auto& table = t.StateTables[state];
  if (!table) table = std::make_unique<TStateTable>();
  for (unsigned c = 0; c < 256; ++c)
    if (firstChars.Has(static_cast<uint8_t>(c))) table->Rules[c] = std::make_unique<TTokenRule>(rule);
  t.StatesWithTables.Include(state);
  t.NoStateTables = false;
}

}  // namespace

const char* const kBlockAtRules[] = {
    "@media",     "@supports",          "@document",       "@-moz-document", "@layer",      "@container",
    "@scope",     "@keyframes",         "@-webkit-keyframes", "@-moz-keyframes", "@-o-keyframes",
    "@starting-style", nullptr,
};

// At-rules that end in ";": their text up to it is a prelude too, so a string or url() in it is
// coloured as one and the statement ends there, apart from the rule after it.
const char* const kStatementAtRules[] = {"@charset", "@import", "@namespace", nullptr};

void BuildStyleSheetTables(TSchemeTables& t) {
  t.Clear();
  const TSet256 outside = TSet256::Of({cssOutsideRule});
  const TSet256 value = TSet256::Of({cssValue});
  const TSet256 property = TSet256::Of({cssProperty});
  const TSet256 nested = TSet256::Of({cssNestedSelector});
  const TSet256 nestedPrelude = TSet256::Of({cssNestedPrelude});
  const TSet256 nestedHeads = TSet256::Of({cssNestedSelector, cssNestedPrelude});
  // Where a statement among declarations begins: the switch at its first character decides what it is.
  const TSet256 statementStart = TSet256::Of({cssStatementStart});
  const TSet256 declarations = TSet256::Of({cssProperty, cssStatementStart});
  // A rule's "}" ends it from any of these, a nested selector left without its block too.
  const TSet256 inRule =
      TSet256::Of({cssValue, cssProperty, cssNestedSelector, cssNestedPrelude, cssStatementStart});
  const TSet256 prelude = TSet256::Of({cssAtPrelude});
  const TSet256 inBlock = TSet256::Of({cssInBlock});
  const TSet256 blockOutside = TSet256::Of({cssOutsideRule, cssInBlock});
  const TSet256 all = TSet256::Of({cssOutsideRule, cssValue, cssProperty, cssAtPrelude, cssInBlock, cssNestedSelector,
                                   cssNestedPrelude, cssStatementStart});

  const TSM_CharGroup none;
  TSyntaxKeywords& kw = *t.Keywords;
  kw.AddKeyword("{", false, ctkOpenBrace, outside, none);
  kw.AddKeyword("}", false, ctkCloseBrace, inRule, none);
  TSM_CharGroup afterName = Letters();
  afterName.AddRange('0', '9');
  afterName.AddChar('-');
  afterName.SetNegated(true);
  for (const char* const* name = kBlockAtRules; *name; ++name) kw.AddKeyword(*name, false, ctkAtRule, outside, afterName);
  for (const char* const* name = kStatementAtRules; *name; ++name)
    kw.AddKeyword(*name, false, ctkAtRule, outside, afterName);
  kw.AddKeyword("{", false, ctkBlockOpen, prelude, none);
  kw.AddKeyword("}", false, ctkBlockClose, inBlock, none);
  kw.AddKeyword(";", false, ctkAtRuleEnd, prelude, none);
  kw.AddKeyword(".", false, ctkClassDot, TSet256::Of({cssOutsideRule, cssNestedSelector}), none);
  // A nested rule begins where a declaration's name would: the rest of its selector reads as a
  // selector at the top does. An at-rule there holds declarations, as the rule around it does.
  kw.AddKeyword("&", false, ctkNestingSelector, TSet256::Of({cssProperty, cssNestedSelector}), none);
  kw.AddKeyword(".", false, ctkNestedDot, property, none);
  for (const char* mark : {"#", "[", ">", "+", "~"}) kw.AddKeyword(mark, false, ctkNestedMark, property, none);
  // Not in a value: a "{" there (a custom property's block, or a value the colouring took for one
  // after a string it could not end) ends at the next "}" as it always did, and the rule after it
  // is read at the top.
  const TSet256 opens = TSet256::Of({cssProperty, cssNestedSelector, cssNestedPrelude});
  kw.AddKeyword("{", false, ctkNestedOpen, opens, none);
  kw.AddKeyword(";", false, ctkNestedEnd, nestedHeads, none);
  kw.AddKeyword(":", false, ctkColon, property, none);
  kw.AddKeyword(";", false, ctkSemicolon, value, none);
  kw.AddKeyword("/*", false, ctkComment, all, none);
  kw.AddKeyword("#", false, ctkColor, value, HexDigits());
  kw.AddKeyword("! important", false, ctkImportant, value, none);
  kw.AddKeyword("!important", false, ctkImportant, value, none);
  kw.AddKeyword("url(", false, ctkUrl, TSet256::Of({cssValue, cssAtPrelude, cssNestedPrelude}), none);
  kw.AddKeyword("%", false, ctkPercent, value, none);

  const int any = t.Group(AnyCharacter());
  const int hex = t.Group(HexDigits());
  TSM_CharGroup notHex = HexDigits();
  notHex.SetNegated(true);

  // Each end rule looks for its terminator before every character, so an empty "url()" or "/**/"
  // closes at once.
  auto endRule = [&](uint8_t kind, TCharMatch match, TTokenTerminator term) {
    auto rule = std::make_unique<TTokenEndRule>();
    rule->Match = match;
    rule->Terminator = term;
    t.EndRules[kind] = std::move(rule);
  };
  endRule(ctkUrl, Matcher(any, 1), Terminator(1, {t.Group(GroupOf("\r)"))}));
  endRule(ctkComment, Matcher(any, 1), Terminator(1, {t.Group(GroupOf("*")), t.Group(GroupOf("/"))}));
  endRule(ctkColor, Matcher(hex, 1), Terminator(0, {t.Group(notHex)}));

  const TSM_CharGroup letters = Letters();
  const int lettersGroup = t.Group(letters);
  // CSS names run over letters, digits, "-" and "_" ("sans-serif", "min-width", ".nav-item",
  // "[data-id]", "--accent"), so hyphens take the colour of the name they stand in.
  TSM_CharGroup nameChars = Letters();
  nameChars.AddRange('0', '9');
  nameChars.AddChar('-');
  const int nameGroup = t.Group(nameChars);
  TSM_CharGroup notName = nameChars;
  notName.SetNegated(true);
  const TTokenTerminator nameEnd = Terminator(0, {t.Group(notName)});
  auto nameRule = [&](TSet256 states, uint8_t kind) {
    TTokenRule r;
    r.Start = Matcher(nameGroup, 23);
    r.States = states;
    r.Match = Matcher(nameGroup, 1);
    r.Terminator = nameEnd;
    r.Kind = kind;
    return r;
  };
  // A value or condition word may begin with hyphens ("-webkit-box", "--gap" in var()), but "-"
  // before a digit is a sign: the keyword "-" stands only before a name character other than a
  // digit, and its end rule takes the rest of the name.
  TSM_CharGroup nameAfterDash = Letters();
  nameAfterDash.AddChar('-');
  kw.AddKeyword("-", false, ctkValue, TSet256::Of({cssValue, cssAtPrelude, cssNestedPrelude}), nameAfterDash);
  endRule(ctkValue, Matcher(nameGroup, 1), nameEnd);
  // "@" and the name after it, as for "-".
  kw.AddKeyword("@", false, ctkNestedAtRule, property, nameAfterDash);
  endRule(ctkNestedAtRule, Matcher(nameGroup, 1), nameEnd);
  TSM_CharGroup selectorStart = letters;
  selectorStart.AddChar('-');
  auto handlerRule = [&](TSet256 states, int32_t id, uint8_t kind) {
    TTokenRule r;
    r.Start = HandlerStart(lettersGroup, id);
    r.States = states;
    r.Match = Matcher(lettersGroup, 0);
    r.Kind = kind;
    return r;
  };
  // Handler ids: 10 identifier, 16 digits, 13 and 20 strings in double and single quotes (a backslash
  // takes the next character with it, as CSS escapes do: "a\"b" is one string).
  AddStateRules(t, cssOutsideRule, selectorStart, nameRule(outside, ctkSelector));
  AddStateRules(t, cssValue, GroupOf("\""), handlerRule(value, 13, ctkDoubleString));
  AddStateRules(t, cssValue, GroupOf("'"), handlerRule(value, 20, ctkSingleString));
  TSM_CharGroup digits;
  digits.AddRange('0', '9');
  AddStateRules(t, cssValue, digits, handlerRule(value, 16, ctkNumber));
  AddStateRules(t, cssValue, letters, nameRule(value, ctkValue));
  // The condition of an at-rule reads like a value: media types, features, numbers, strings.
  AddStateRules(t, cssAtPrelude, GroupOf("\""), handlerRule(prelude, 13, ctkDoubleString));
  AddStateRules(t, cssAtPrelude, GroupOf("'"), handlerRule(prelude, 20, ctkSingleString));
  AddStateRules(t, cssAtPrelude, digits, handlerRule(prelude, 16, ctkNumber));
  AddStateRules(t, cssAtPrelude, letters, nameRule(prelude, ctkValue));
  AddStateRules(t, cssNestedSelector, selectorStart, nameRule(nested, ctkSelector));
  AddStateRules(t, cssNestedPrelude, GroupOf("\""), handlerRule(nestedPrelude, 13, ctkDoubleString));
  AddStateRules(t, cssNestedPrelude, GroupOf("'"), handlerRule(nestedPrelude, 20, ctkSingleString));
  AddStateRules(t, cssNestedPrelude, digits, handlerRule(nestedPrelude, 16, ctkNumber));
  AddStateRules(t, cssNestedPrelude, letters, nameRule(nestedPrelude, ctkValue));

  TTokenRule unknown;
  unknown.States = property;
  TSM_CharGroup propertyChars = nameChars;
  propertyChars.AddChar(' ');
  propertyChars.AddChar('\t');
  unknown.Start = Matcher(lettersGroup, 23);
  unknown.Match = Matcher(t.Group(propertyChars), 1);
  unknown.Terminator = Terminator(0, {t.Group(GroupOf(":;{}"))});
  unknown.Kind = ctkUnknownProperty;
  // A custom property ("--accent") or a vendor one ("-webkit-appearance") is a name like any other.
  TSM_CharGroup propertyStart = letters;
  propertyStart.AddChar('-');
  AddStateRules(t, cssProperty, propertyStart, unknown);

  // A statement that no declaration's start tells from a rule is looked at before its first token:
  // one that reaches "{" before ";" or "}" is a nested rule (handler 14). Tried where a name, a
  // pseudo-class, "*", a namespace's "|" or an escape begins it (those with a mark of their own,
  // "&", ".", "#", ">"..., are rules anyway); blanks and comments before it leave it to come.
  TSM_CharGroup statementChars = nameAfterDash;
  for (const char c : {':', '*', '|', '\\'}) statementChars.AddChar(static_cast<uint8_t>(c));
  TExtraRule ahead;
  ahead.First = kExtraSwitch;
  ahead.Second = ctkDeclarationAhead;
  ahead.Rule.Start = HandlerStart(t.Group(statementChars), 21);
  ahead.Rule.States = statementStart;
  ahead.Rule.Kind = ctkRuleAhead;
  t.StateTables[cssProperty]->Extra.push_back(ahead);
  AddInfo(t, ctkRuleAhead, statementStart, declarations, nested);
  AddInfo(t, ctkDeclarationAhead, statementStart, statementStart, {});

  // A rule or an at-rule keeps the set to return to on the stack; its closing token takes it back.
  // Without one (a text lexed from the middle) the closing token falls back to the top level.
  AddInfo(t, ctkOpenBrace, outside, blockOutside, declarations, false, false, tsPushBefore);
  AddInfo(t, ctkColon, property, declarations, value);
  AddInfo(t, ctkSemicolon, value, value, declarations);
  AddInfo(t, ctkCloseBrace, inRule, inRule, outside, false, false, tsPopAfter);
  AddInfo(t, ctkAtRule, outside, blockOutside, prelude, false, false, tsPushBefore);
  AddInfo(t, ctkBlockOpen, prelude, prelude, blockOutside);
  AddInfo(t, ctkBlockClose, inBlock, inBlock, {}, false, false, tsPopAfter);
  AddInfo(t, ctkAtRuleEnd, prelude, prelude, outside, false, false, tsPopAfter);
  AddInfo(t, ctkComment, all, {}, {}, true, true);
  // A nested rule's block keeps the rule's declarations to return to on the stack (they follow it);
  // its "}" is a rule's and takes them back. A ";" ends a nested selector that has no block.
  AddInfo(t, ctkNestingSelector, TSet256::Of({cssProperty, cssNestedSelector}), declarations, nested);
  AddInfo(t, ctkNestedDot, property, declarations, nested);
  AddInfo(t, ctkNestedMark, property, declarations, nested);
  AddInfo(t, ctkNestedAtRule, property, declarations, nestedPrelude);
  TSet256 opened = opens;
  opened.Include(cssStatementStart);
  AddInfo(t, ctkNestedOpen, opens, opened, declarations, false, false, tsPushAfter);
  AddInfo(t, ctkNestedEnd, nestedHeads, nestedHeads, declarations);

  t.FirstGlobal = TSet256::Of({ctkSelector, 29});
  t.SecondGlobal.Clear();
  t.DefaultStates = outside;
  t.Flags = 0;
}

void BuildStyleSheetSettings(TSM_Settings& settings) {
  settings.ResetToDefaults();
  settings.SampleText =
      "/* Sample style sheet */\r\n"
      "H2, .head2 {\r\n"
      "  font-family: Verdana, sans-serif;\r\n"
      "  colour: navy;\r\n"
      "  color: #000080;\r\n"
      "  background: url(images/back.gif) no-repeat ! important;\r\n"
      "}\r\n";
  settings.LanguageName = "Cascading Style Sheets";
  settings.Delimiters = ">|:";
  settings.FontName = "Courier New";
  settings.FontSize = 10;
  TSM_Font second = settings.SecondFont();
  second.Name = "MS Sans Serif";
  second.Size = 8;
  settings.SetSecondFont(second);

  const std::pair<const char*, uint8_t> names[] = {
      {"Brackets", cssStyleBrackets},       {"Comments", cssStyleComments},
      {"Selectors", cssStyleSelectors},     {"Properties", cssStyleProperties},
      {"Unknown Properties", cssStyleUnknownProperties}, {"Values", cssStyleValues},
      {"Punctuation", cssStylePunctuation}, {"Numbers", cssStyleNumbers},
      {"Strings", cssStyleStrings},         {"! important", cssStyleImportant},
      {"URL Values", cssStyleUrls},         {"URL Hyperlinks", cssStyleUrlLinks},
      {"Property Hyperlinks", cssStylePropertyLinks},
  };
  size_t i = 0;
  for (const auto& [name, style] : names) settings.NamedStyles[i++] = {name, style};

  // Styles 0 to 42 are in use, coloured as the "Default" scheme; the two hyperlink styles are the
  // clickable ones.
  for (int style = 0; style <= 42; ++style) {
    TSM_Style record = settings.GetStyle(style);
    record.Defined = 1;
    record.Hot = style == cssStylePropertyLinks || style == cssStyleUrlLinks;
    settings.SetStyle(style, record);
  }
  ApplyColorSchemeTo(settings, StyleMemoColorSchemes()[0].Scheme);

  // Which style each token kind is drawn in.
  const std::pair<uint8_t, uint8_t> kindStyles[] = {
      {ctkDoubleString, cssStyleStrings},      {ctkSingleString, cssStyleStrings},
      {ctkNumber, cssStyleNumbers},            {ctkPercent, cssStyleNumbers},
      {cssStyleProperties, cssStyleProperties}, {cssStylePropertyLinks, cssStylePropertyLinks},
      {ctkUrl, cssStyleUrls},                  {cssStyleUrlLinks, cssStyleUrlLinks},
      {ctkSelector, cssStyleSelectors},        {ctkClassDot, cssStyleSelectors},
      {ctkUnknownProperty, cssStyleUnknownProperties},
      {ctkValue, cssStyleValues},              {ctkColor, cssStyleValues},
      {ctkOpenBrace, cssStyleBrackets},        {ctkCloseBrace, cssStyleBrackets},
      {ctkBlockOpen, cssStyleBrackets},        {ctkBlockClose, cssStyleBrackets},
      {ctkAtRule, cssStyleSelectors},          {ctkAtRuleEnd, cssStylePunctuation},
      {ctkColon, cssStylePunctuation},         {ctkSemicolon, cssStylePunctuation},
      {ctkNestingSelector, cssStyleSelectors}, {ctkNestedDot, cssStyleSelectors},
      {ctkNestedOpen, cssStyleBrackets},       {ctkNestedAtRule, cssStyleSelectors},
      {ctkNestedEnd, cssStylePunctuation},
      {ctkComment, cssStyleComments},          {ctkImportant, cssStyleImportant},
  };
  for (const auto& [kind, style] : kindStyles) settings.SetTokenStyle(kind, style);

  // Property names count where a property name is expected; the style definition supplies them.
  settings.AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_]", 0, {});
  settings.AutoReplace().SetTriggerText(";,:.=()[]\\{Return}\\{Tab}\\{Space}");
}

void LoadStyleSheetScheme(TSourceMemoParser& parser) {
  TSourceMemoParser built(nullptr);
  BuildStyleSheetTables(built.Tables());
  BuildStyleSheetSettings(built.Settings());
  TMemoryStream stored;
  built.WriteScheme(stored);
  stored.SetPosition(0);
  parser.ReadScheme(stored);
}
