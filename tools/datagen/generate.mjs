// Writes the installation data into data/: the style definitions and property.dat (cssdefs/), the
// user data files and templates (user/), and IMG.gif. Property syntax, initial values and inheritance
// come from mdn-data, browser support and browser notes from @mdn/browser-compat-data; see
// data/README.md for what comes from where. Run with `npm run generate` in this folder.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const bcd = require('@mdn/browser-compat-data');
const mdnProps = require('mdn-data/css/properties.json');
const mdnSyntaxes = require('mdn-data/css/syntaxes.json');

const here = path.dirname(fileURLToPath(import.meta.url));
const dataDir = path.resolve(here, '../../data');
const CRLF = '\r\n';

// ---------------------------------------------------------------------------------------------------
// Property lists of the W3C recommendations (their property indexes).

const CSS1 = `font-family font-style font-variant font-weight font-size font color background-color
background-image background-repeat background-attachment background-position background word-spacing
letter-spacing text-decoration vertical-align text-transform text-align text-indent line-height
margin-top margin-right margin-bottom margin-left margin padding-top padding-right padding-bottom
padding-left padding border-top-width border-right-width border-bottom-width border-left-width
border-width border-color border-style border-top border-right border-bottom border-left border width
height float clear display white-space list-style-type list-style-image list-style-position
list-style`.split(/\s+/);

const CSS2_ADDED = `azimuth border-collapse border-spacing border-top-color border-right-color
border-bottom-color border-left-color border-top-style border-right-style border-bottom-style
border-left-style bottom caption-side clip content counter-increment counter-reset cue cue-after
cue-before cursor direction elevation empty-cells font-size-adjust font-stretch left marker-offset marks
max-height max-width min-height min-width orphans outline outline-color outline-style outline-width
overflow page page-break-after page-break-before page-break-inside pause pause-after pause-before pitch
pitch-range play-during position quotes richness right size speak speak-header speak-numeral
speak-punctuation speech-rate stress table-layout text-shadow top unicode-bidi visibility voice-family
volume widows z-index`.split(/\s+/);
const CSS2 = [...CSS1, ...CSS2_ADDED];

// CSS Mobile Profile 1.0: the CSS1 properties with the border longhands, visibility and the
// box-size limits that the profile adds.
const MOBILE = [...CSS1, ...`border-top-color border-right-color border-bottom-color border-left-color
border-top-style border-right-style border-bottom-style border-left-style visibility min-width max-width
min-height max-height`.split(/\s+/)];

// The scrollbar colours that Internet Explorer 5.5 and 6 accept (one of the shipped templates uses
// them). No public data set lists them, so they are written here.
const IE_SCROLLBAR = `scrollbar-3dlight-color scrollbar-arrow-color scrollbar-base-color
scrollbar-darkshadow-color scrollbar-face-color scrollbar-highlight-color scrollbar-shadow-color
scrollbar-track-color`.split(/\s+/);

// Values of Internet Explorer's own that no data set records ("hand", its name for the pointer).
const IE_VALUES = { cursor: ['hand'] };

// CSS2 properties that mdn-data no longer carries (aural and some paged-media ones): syntax,
// initial value and inheritance as the CSS2 recommendation gives them.
const CSS2_ONLY = {
  azimuth: ['<angle> | [ [ left-side | far-left | left | center-left | center | center-right | right | far-right | right-side ] || behind ] | leftwards | rightwards', 'center', true],
  cue: ["<'cue-before'> || <'cue-after'>", '', false],
  'cue-after': ['<url> | none', 'none', false],
  'cue-before': ['<url> | none', 'none', false],
  elevation: ['<angle> | below | level | above | higher | lower', 'level', true],
  'marker-offset': ['<length> | auto', 'auto', false],
  marks: ['[ crop || cross ] | none', 'none', false],
  pause: ['[ <time> | <percentage> ]{1,2}', '', false],
  'pause-after': ['<time> | <percentage>', '', false],
  'pause-before': ['<time> | <percentage>', '', false],
  pitch: ['<frequency> | x-low | low | medium | high | x-high', 'medium', true],
  'pitch-range': ['<number>', '50', true],
  'play-during': ['<url> [ mix || repeat ]? | auto | none', 'auto', false],
  richness: ['<number>', '50', true],
  size: ['<length>{1,2} | auto | portrait | landscape', 'auto', false],
  speak: ['normal | none | spell-out', 'normal', true],
  'speak-header': ['once | always', 'once', true],
  'speak-numeral': ['digits | continuous', 'continuous', true],
  'speak-punctuation': ['code | none', 'none', true],
  'speech-rate': ['<number> | x-slow | slow | medium | fast | x-fast | faster | slower', 'medium', true],
  stress: ['<number>', '50', true],
  'voice-family': ['[ <specific-voice> | <generic-voice> ]#', '', true],
  volume: ['<number> | <percentage> | silent | x-soft | soft | medium | loud | x-loud', 'medium', true],
  ...Object.fromEntries(IE_SCROLLBAR.map((p) => [p, ['<color>', '', true]])),
};

// Properties whose current syntax has grown well past what CSS2 defines (CSS3 additions, multiple
// backgrounds): their CSS2 syntax, from the recommendation, is what the definitions of that time hold.
const CSS2_SYNTAX = {
  'font-style': 'normal | italic | oblique',
  'font-variant': 'normal | small-caps',
  'font-weight': 'normal | bold | bolder | lighter | 100 | 200 | 300 | 400 | 500 | 600 | 700 | 800 | 900',
  font: "[ [ <'font-style'> || <'font-variant'> || <'font-weight'> ]? <'font-size'> [ / <'line-height'> ]? <'font-family'> ] | caption | icon | menu | message-box | small-caption | status-bar",
  'text-decoration': 'none | [ underline || overline || line-through || blink ]',
  display: 'inline | block | list-item | run-in | inline-block | table | inline-table | table-row-group | table-header-group | table-footer-group | table-row | table-column-group | table-column | table-cell | table-caption | none',
  'white-space': 'normal | pre | nowrap | pre-wrap | pre-line',
  'background-attachment': 'scroll | fixed',
  'background-repeat': 'repeat | repeat-x | repeat-y | no-repeat',
  'background-image': '<url> | none',
  'background-position': '[ [ <percentage> | <length> | left | center | right ] [ <percentage> | <length> | top | center | bottom ]? ] | [ [ left | center | right ] || [ top | center | bottom ] ]',
  background: "[ <'background-color'> || <'background-image'> || <'background-repeat'> || <'background-attachment'> || <'background-position'> ]",
  'background-color': '<color> | transparent',
  'border-color': '[ <color> | transparent ]{1,4}',
  // The side shorthands take what the side colours take, transparent included.
  border: "<line-width> || <line-style> || [ <color> | transparent ]",
  'border-top': "<line-width> || <line-style> || [ <color> | transparent ]",
  'border-right': "<line-width> || <line-style> || [ <color> | transparent ]",
  'border-bottom': "<line-width> || <line-style> || [ <color> | transparent ]",
  'border-left': "<line-width> || <line-style> || [ <color> | transparent ]",
  'border-top-color': '<color> | transparent', 'border-right-color': '<color> | transparent',
  'border-bottom-color': '<color> | transparent', 'border-left-color': '<color> | transparent',
  'list-style-type': 'disc | circle | square | decimal | decimal-leading-zero | lower-roman | upper-roman | lower-greek | lower-alpha | lower-latin | upper-alpha | upper-latin | hebrew | armenian | georgian | cjk-ideographic | hiragana | katakana | hiragana-iroha | katakana-iroha | none',
  cursor: '[ [ <url> , ]* [ auto | crosshair | default | pointer | move | e-resize | ne-resize | nw-resize | n-resize | se-resize | sw-resize | s-resize | w-resize | text | wait | help | progress ] ]',
  content: '[ <string> | <url> | counter() | counters() | attr() | open-quote | close-quote | no-open-quote | no-close-quote ]+ | normal | none',
  'text-align': 'left | right | center | justify',
  'vertical-align': 'baseline | sub | super | top | text-top | middle | bottom | text-bottom | <percentage> | <length>',
  'text-transform': 'capitalize | uppercase | lowercase | none',
  overflow: 'visible | hidden | scroll | auto',
  clear: 'none | left | right | both',
  float: 'left | right | none',
  position: 'static | relative | absolute | fixed',
  visibility: 'visible | hidden | collapse',
  'line-height': 'normal | <number> | <length> | <percentage>',
  'outline-color': '<color> | invert',
  'text-indent': '<length> | <percentage>',
  'font-size-adjust': '<number> | none',
  width: '<length> | <percentage> | auto', height: '<length> | <percentage> | auto',
  'min-width': '<length> | <percentage>', 'min-height': '<length> | <percentage>',
  'max-width': '<length> | <percentage> | none', 'max-height': '<length> | <percentage> | none',
  'page-break-after': 'auto | always | avoid | left | right',
  'page-break-before': 'auto | always | avoid | left | right',
  'font-stretch': 'normal | wider | narrower | ultra-condensed | extra-condensed | condensed | semi-condensed | semi-expanded | expanded | extra-expanded | ultra-expanded',
};

// Initial values of the CSS2 recommendation where today's differ or are no single keyword.
const CSS2_INITIAL = {
  'min-width': '0', 'min-height': '0', 'text-decoration': 'none', 'font-stretch': 'normal',
  'outline-color': 'invert',
};

// Inheritance as the CSS2 recommendation gives it, for the properties that CSS 2.1 dropped and later
// levels defined otherwise.
const CSS2_INHERITED = { page: true, 'text-shadow': false };

// ---------------------------------------------------------------------------------------------------
// Browsers: the support columns of property.dat and the browser definitions.

// Column -> [BCD browser, version]. Netscape 6 was built on the Gecko engine that Firefox 1 shipped
// with; BCD records Gecko from Firefox 1 on, the closest public record of it. Netscape 4 has no
// public data at all.
const COLUMNS = {
  IE3: ['ie', '3'], IE4: ['ie', '4'], IE5: ['ie', '5'], IE55: ['ie', '5.5'], IE6: ['ie', '6'],
  NS4: null, NS6: ['firefox', '1'], O35: ['opera', '3.5'], O4: ['opera', '4'], O5: ['opera', '5'],
};

function versionNumber(v) {
  if (typeof v !== 'string') return NaN;
  return parseFloat(v.replace(/^[≤<=]+/, ''));
}

// Support of one BCD feature in one browser version: 'Y', 'P' (partial), 'N', or 'U' (no data).
function featureSupport(compat, browser, version) {
  if (!compat || !compat.support || !(browser in compat.support)) return 'U';
  let statements = compat.support[browser];
  if (!Array.isArray(statements)) statements = [statements];
  const want = versionNumber(version);
  let result = 'N';
  for (const s of statements) {
    if (s.prefix || s.alternative_name || s.flags) continue;
    if (s.version_added === null || s.version_added === undefined) return 'U';
    if (s.version_added === false) continue;
    const added = s.version_added === true ? 0 : versionNumber(s.version_added);
    // "≤7" says the feature was there by version 7, not that it was missing before.
    if (typeof s.version_added === 'string' && /^[≤<]/.test(s.version_added) && added > want) return 'U';
    if (Number.isNaN(added) || added > want) continue;
    if (s.version_removed && versionNumber(s.version_removed) <= want) continue;
    const level = s.partial_implementation ? 'P' : 'Y';
    if (level === 'Y') return 'Y';
    result = 'P';
  }
  return result;
}

function notesFor(compat, browser, version) {
  if (!compat || !compat.support || !(browser in compat.support)) return [];
  let statements = compat.support[browser];
  if (!Array.isArray(statements)) statements = [statements];
  const want = versionNumber(version);
  const notes = [];
  for (const s of statements) {
    if (s.prefix || s.alternative_name || s.flags || !s.notes || !s.version_added) continue;
    const added = s.version_added === true ? 0 : versionNumber(s.version_added);
    if (Number.isNaN(added) || added > want) continue;
    if (s.version_removed && versionNumber(s.version_removed) <= want) continue;
    for (const n of Array.isArray(s.notes) ? s.notes : [s.notes]) notes.push(plainText(n));
  }
  return notes;
}

// Whether a browser note speaks of the given version of the browser.
function tipApplies(note, version) {
  const v = versionNumber(version);
  if (/about:config|user preference|\binitial\b|\bunset\b|bug \d+|<image>|border-radius/i.test(note)) return false;
  let m = /from version (\d+(?:\.\d+)?) to (\d+(?:\.\d+)?)/i.exec(note);
  if (m) return v >= parseFloat(m[1]) && v <= parseFloat(m[2]);
  m = /\b(before|prior to|up to|until)\s+(?:[A-Z][a-z]+\s)*(?:versions?\s)?(\d+(?:\.\d+)?)/i.exec(note);
  if (m) return /up to|until/i.test(m[1]) ? v <= parseFloat(m[2]) : v < parseFloat(m[2]);
  // Any other version number in the note is about another version.
  return !/(Internet Explorer|Firefox|Opera|versions?)\s+\d+/i.test(note);
}

function plainText(html) {
  return html.replace(/<[^>]+>/g, '').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
    .replace(/&amp;/g, '&').replace(/\s+/g, ' ').trim();
}

const propCompat = (name) => bcd.css.properties[name]?.__compat;

// ---------------------------------------------------------------------------------------------------
// Value syntax: CSS value definition syntax -> the atoms of a definition (keywords and value types).

// Data types of the syntax that the definitions know as value types.
const TYPE_MAP = {
  length: ['<length>'], percentage: ['<percentage>'], 'length-percentage': ['<length>', '<percentage>'],
  number: ['<number>'], integer: ['<integer>'], color: ['<color>'], url: ['<url>'], uri: ['<url>'],
  string: ['<string>'], 'family-name': ['<family-name>'], 'generic-family': ['<generic-family>'],
  'absolute-size': ['<absolute-size>'], 'relative-size': ['<relative-size>'], shape: ['<shape>'],
  angle: ['<angle>'], time: ['<time>'], frequency: ['<frequency>'], 'custom-ident': ['<identifier>'],
  'specific-voice': ['<specific-voice>'], 'generic-voice': ['<generic-voice>'],
  'counter-name': ['<identifier>'], 'system-family-name': ['caption', 'icon', 'menu', 'message-box',
    'small-caption', 'status-bar'],
};
const FUNCTION_MAP = { 'rect(': ['<shape>'], 'counter(': ['<counter>'], 'counters(': ['<counter>'],
  'attr(': ['<attr>'], 'url(': ['<url>'] };
const CSS_WIDE = new Set(['inherit', 'initial', 'unset', 'revert', 'revert-layer']);

function tokenize(syntax) {
  const tokens = [];
  const re = /\s*(<'[^']+'>|<[^>]+>|[a-zA-Z_][\w-]*\(|[a-zA-Z_-][\w-]*|[0-9]+|\|\||&&|\{[^}]*\}|[|[\]?*+#!,/()])/y;
  let m;
  while (re.lastIndex < syntax.length) {
    const start = re.lastIndex;
    m = re.exec(syntax);
    if (!m) { re.lastIndex = start + 1; continue; }
    tokens.push(m[1]);
  }
  return tokens;
}

// A small parser of the value syntax into a tree: {k:'alt'|'any'|'all'|'seq', items}, {k:'term',
// item, mult}, {k:'kw'|'type'|'prop'|'fn', ...}.
function parseSyntax(syntax) {
  const t = tokenize(syntax);
  let i = 0;
  const peek = () => t[i];
  function list(kind, sep, next) {
    const items = [next()];
    while (peek() === sep) { i++; items.push(next()); }
    return items.length === 1 ? items[0] : { k: kind, items };
  }
  const expr = () => list('alt', '|', any);
  const any = () => list('any', '||', all);
  const all = () => list('all', '&&', seq);
  function seq() {
    const items = [];
    while (i < t.length && !['|', '||', '&&', ']', ')'].includes(peek())) {
      const term = termOf();
      if (term) items.push(term);
    }
    return items.length === 1 ? items[0] : { k: 'seq', items };
  }
  function termOf() {
    const tok = t[i++];
    let item;
    if (tok === '[') { item = expr(); if (peek() === ']') i++; if (peek() === '!') i++; }
    else if (tok.endsWith('(')) {
      let depth = 1;
      while (i < t.length && depth > 0) { if (t[i] === '(' || t[i].endsWith('(')) depth++; if (t[i] === ')') depth--; i++; }
      item = { k: 'fn', name: tok };
    } else if (tok.startsWith("<'")) item = { k: 'prop', name: tok.slice(2, -2) };
    else if (tok.startsWith('<')) {
      const inner = tok.slice(1, -1).replace(/\s*\[.*\]$/, '');
      item = inner.endsWith('()') ? { k: 'fn', name: inner.slice(0, -1) } : { k: 'type', name: inner };
    } else if (/^[a-zA-Z0-9_-]/.test(tok)) item = { k: 'kw', name: tok };
    else return null; // "," "/" and stray punctuation
    let mult = '';
    while (['?', '*', '+', '#'].includes(peek()) || (peek() || '').startsWith('{')) mult += t[i++];
    return mult ? { k: 'term', item, mult } : item;
  }
  return expr();
}

// Where CSS1 allows less than CSS2.
const CSS1_SYNTAX = {
  display: 'block | inline | list-item | none',
  'list-style-type': 'disc | circle | square | decimal | lower-roman | upper-roman | lower-alpha | upper-alpha | none',
  'white-space': 'normal | pre | nowrap',
  'vertical-align': 'baseline | sub | super | top | text-top | middle | bottom | text-bottom | <percentage>',
  font: "[ <'font-style'> || <'font-variant'> || <'font-weight'> ]? <'font-size'> [ / <'line-height'> ]? <'font-family'>",
  // Transparent borders came with CSS2.
  'border-color': '<color>{1,4}',
  border: '<line-width> || <line-style> || <color>',
  'border-top': '<line-width> || <line-style> || <color>',
  'border-right': '<line-width> || <line-style> || <color>',
  'border-bottom': '<line-width> || <line-style> || <color>',
  'border-left': '<line-width> || <line-style> || <color>',
};
let css1Only = false;

function syntaxOfProperty(name) {
  if (css1Only && CSS1_SYNTAX[name]) return CSS1_SYNTAX[name];
  if (CSS2_ONLY[name]) return CSS2_ONLY[name][0];
  if (CSS2_SYNTAX[name]) return CSS2_SYNTAX[name];
  return mdnProps[name]?.syntax;
}

// Value types whose CSS1 form is narrower ("hidden" borders came with CSS2).
const CSS1_TYPES = { 'line-style': 'none | dotted | dashed | solid | double | groove | ridge | inset | outset' };

function syntaxOfType(name) {
  if (css1Only && CSS1_TYPES[name]) return CSS1_TYPES[name];
  return mdnSyntaxes[name]?.syntax;
}

// True when the syntax takes exactly one component value.
function isSingle(node, seen = new Set()) {
  switch (node.k) {
    case 'alt': return node.items.every((n) => isSingle(n, seen));
    case 'any': case 'all': case 'seq': return false;
    case 'term': {
      const m = node.mult;
      if (m !== '?' && m !== '{1}' && m !== '{0,1}') return false;
      return isSingle(node.item, seen);
    }
    case 'prop': {
      if (seen.has(node.name)) return true;
      seen.add(node.name);
      const s = syntaxOfProperty(node.name);
      return s ? isSingle(parseSyntax(s), seen) : true;
    }
    case 'type': {
      if (TYPE_MAP[node.name] || seen.has('<' + node.name)) return true;
      seen.add('<' + node.name);
      const s = syntaxOfType(node.name);
      return s ? isSingle(parseSyntax(s), seen) : true;
    }
    default: return true;
  }
}

// The keywords and value types the syntax can produce, in order of appearance.
function atomsOf(node, out, seen, owner, scope) {
  switch (node.k) {
    case 'alt': case 'any': case 'all': case 'seq':
      node.items.forEach((n) => atomsOf(n, out, seen, owner, scope));
      break;
    case 'term': atomsOf(node.item, out, seen, owner, scope); break;
    case 'kw': {
      const kw = node.name.toLowerCase();
      if (!CSS_WIDE.has(kw) && keywordSupported(owner, kw, scope)) out.push(kw);
      break;
    }
    case 'fn': if (FUNCTION_MAP[node.name]) out.push(...FUNCTION_MAP[node.name]); break;
    case 'prop': {
      if (seen.has(node.name)) break;
      seen.add(node.name);
      const s = syntaxOfProperty(node.name);
      if (s) atomsOf(parseSyntax(s), out, seen, node.name, scope);
      break;
    }
    case 'type': {
      if (TYPE_MAP[node.name]) { out.push(...TYPE_MAP[node.name]); break; }
      if (seen.has('<' + node.name)) break;
      seen.add('<' + node.name);
      const s = syntaxOfType(node.name);
      if (s) atomsOf(parseSyntax(s), out, seen, owner, scope);
      break;
    }
  }
  return out;
}

// The date of the first release of any browser that supported the feature (unprefixed). A record
// that is only a range ("≤11") says nothing about when the feature came and is passed over.
function firstSupportDate(compat) {
  let first = null;
  for (const [browser, statements] of Object.entries(compat?.support || {})) {
    for (const s of Array.isArray(statements) ? statements : [statements]) {
      if (s.prefix || s.alternative_name || s.flags || typeof s.version_added !== 'string') continue;
      if (/^[≤<]/.test(s.version_added)) continue;
      const date = bcd.browsers[browser]?.releases[s.version_added]?.release_date;
      if (date && (!first || date < first)) first = date;
    }
  }
  return first;
}

// Values that CSS 2.1 added to the CSS2 syntaxes above. The CSS Level 2 definition takes them (CSS
// 2.1 is the CSS2 that browsers implemented); a browser definition only where the data shows the
// browser supported the value; the other levels and profiles, written before CSS 2.1, do not.
const CSS21_ADDED = { 'white-space': ['pre-wrap', 'pre-line'], content: ['none'] };

// Keyword values of a property are kept unless the data shows they came later than the
// definition: no browser supported them before its cut-off date. The records of single values in old
// browsers are too sparse to go by (many read "false" or only a range), so the date decides. The
// CSS2 syntaxes written above are the recommendation's own values.
function keywordSupported(property, keyword, scope) {
  if (CSS21_ADDED[property]?.includes(keyword)) {
    if (scope.css21) return true;
    if (!scope.browser) return false;
    const level = featureSupport(bcd.css.properties[property]?.[keyword]?.__compat, ...scope.browser);
    return level === 'Y' || level === 'P';
  }
  const sub = bcd.css.properties[property]?.[keyword]?.__compat;
  if (!sub) return true;
  if (CSS2_SYNTAX[property] || CSS2_ONLY[property]) return true;
  const date = firstSupportDate(sub);
  return !date || date < scope.cutoff;
}

// ---------------------------------------------------------------------------------------------------
// Groups shown in the inspector.

function groupOf(p) {
  if (/^font/.test(p)) return 'Font';
  if (/^(color|background)/.test(p)) return 'Color and Background';
  if (/^(text-|letter-spacing|word-spacing|line-height|vertical-align|white-space|direction|unicode-bidi)/.test(p)) return 'Text';
  if (/^(azimuth|cue|elevation|pause|pitch|play-during|richness|speak|speech-rate|stress|voice-family|volume)/.test(p)) return 'Aural';
  if (/^(table-layout|border-collapse|border-spacing|caption-side|empty-cells)/.test(p)) return 'Tables';
  if (/^(position|top|right|bottom|left|z-index)$/.test(p)) return 'Positioning';
  if (/^(display|list-style|marker-offset)/.test(p)) return 'Classification';
  if (/^(content|counter-|quotes)/.test(p)) return 'Generated Content';
  if (/^(cursor|outline|scrollbar-)/.test(p)) return 'User Interface';
  if (/^(page|size|marks|orphans|widows)/.test(p)) return 'Paged Media';
  return 'Box';
}
const GROUP_ORDER = ['Font', 'Color and Background', 'Text', 'Box', 'Classification', 'Positioning',
  'Generated Content', 'Tables', 'User Interface', 'Paged Media', 'Aural'];

// ---------------------------------------------------------------------------------------------------
// Definitions.

// CSS levels keep the values that some browser supported before this date.
const LEVEL_SCOPE = { cutoff: '2007-01-01' };

function initialOf(p) {
  if (CSS2_ONLY[p]) return CSS2_ONLY[p][1];
  if (CSS2_INITIAL[p]) return CSS2_INITIAL[p];
  const init = mdnProps[p]?.initial;
  return typeof init === 'string' && !/^(see|dependsOn|noneButOverriddenInUserAgentCSS)/i.test(init) &&
    /^[\w\s#.%,-]*$/.test(init) ? init : '';
}

function inheritedOf(p) {
  if (CSS2_ONLY[p]) return CSS2_ONLY[p][2];
  if (p in CSS2_INHERITED) return CSS2_INHERITED[p];
  return mdnProps[p]?.inherited === true;
}

// The keywords that the value types among the atoms stand for (medium for <absolute-size>...).
function typeKeywords(atoms) {
  const words = new Set();
  for (const a of atoms) {
    const s = a.startsWith('<') && a !== '<color>' ? syntaxOfType(a.slice(1, -1)) : null;
    if (s) atomsOf(parseSyntax(s), [], new Set(), '', { cutoff: '9999' }).forEach((w) => words.add(w));
  }
  return words;
}

// Angles, times and frequencies are aural values in the CSS of the time; elsewhere they come from
// later additions to a property's syntax.
const AURAL_TYPES = new Set(['<angle>', '<time>', '<frequency>']);

function propertySection(p, scope) {
  const syntax = syntaxOfProperty(p);
  if (!syntax) throw new Error(`no syntax for ${p}`);
  const tree = parseSyntax(syntax);
  const atoms = [...new Set(atomsOf(tree, [], new Set(), p, scope))]
    .filter((a) => !AURAL_TYPES.has(a) || groupOf(p) === 'Aural');
  if (scope.browser?.[0] === 'ie' && IE_VALUES[p]) atoms.push(...IE_VALUES[p].filter((v) => !atoms.includes(v)));
  const lines = [`[${p}]`];
  let initial = initialOf(p);
  // An initial keyword that the definition does not offer (a later system colour, say) is left out.
  if (/^[a-zA-Z-]+$/.test(initial) && !atoms.includes(initial) && !typeKeywords(atoms).has(initial)) initial = '';
  if (initial) lines.push(`initial=${initial}`);
  lines.push(`group=${groupOf(p)}`, `inherited=${inheritedOf(p) ? 1 : 0}`);
  // A property that takes one component gets one value definition with the alternatives, so that
  // two values are refused; one that takes several gets a definition per alternative, any of which
  // each part may match.
  if (isSingle(tree)) {
    lines.push(`value=${atoms.join('|')}`, 'multiple=0');
  } else {
    atoms.forEach((a, n) => lines.push(`value${n + 1}=${a}`));
    lines.push('multiple=1');
  }
  return lines.join(CRLF);
}

function selectorKinds(browser) {
  const sel = bcd.css.selectors;
  const kinds = { class: sel.class, ID: sel.id, Contextual: sel.descendant, Child: sel.child,
    Sibling: sel['next-sibling'], Attribute: sel.attribute, Universal: sel.universal };
  return Object.entries(kinds).map(([k, f]) => `${k}=${featureSupport(f.__compat, ...browser) === 'Y' ? 'Y' : 'N'}`);
}

const PSEUDO_ALL = [':link', ':visited', ':active', ':hover', ':focus', ':first-child', ':lang',
  ':first-line', ':first-letter', ':before', ':after'];
const PSEUDO_CSS1 = [':link', ':visited', ':active', ':first-line', ':first-letter'];

function pseudoFor(browser) {
  return PSEUDO_ALL.filter((p) => {
    const name = p.slice(1).replace('lang', 'lang');
    const f = bcd.css.selectors[name]?.__compat;
    if (!f) return true;
    // The data records the pseudo-elements under their double-colon names; the single-colon form
    // these lists hold is an alternative name of its own, often supported years earlier.
    const single = { support: {} };
    for (const [b, st] of Object.entries(f.support)) {
      single.support[b] = [].concat(st).filter((s) => s.alternative_name === p)
        .map((s) => ({ ...s, alternative_name: undefined }));
    }
    return [f, single].some((c) => ['Y', 'P'].includes(featureSupport(c, ...browser)));
  });
}

function atRulesFor(browser) {
  const at = bcd.css['at-rules'];
  const ok = (n) => !browser || featureSupport(at[n].__compat, ...browser) !== 'N' ||
    (n === 'import' && isCss1Browser(browser));
  return [`@font-face=${ok('font-face') ? 1 : 0}`, `@import=${ok('import') ? 1 : 0}`,
    `@media=${ok('media') ? 1 : 0}`, `@page=${ok('page') ? 1 : 0}`];
}

function colorFlags(browser) {
  const c = bcd.css.types.color;
  const s = (f) => featureSupport(f?.__compat, ...browser);
  return { named: s(c['named-color']) !== 'N', system: s(c['system-color']) !== 'N', rgb: s(c.rgb) !== 'N' };
}

function writeDefinition(name, d) {
  const lines = ['[definition]', 'version=2.10', `icon=${d.icon}`, `namedcolors=${d.named ? 1 : 0}`,
    `systemcolors=${d.system ? 1 : 0}`, `rgbcolors=${d.rgb ? 1 : 0}`, `InheritValue=${d.inherit ? 1 : 0}`,
    `SystemFonts=${d.systemFonts ? 1 : 0}`, `GrayOrGrey=${d.grayOrGrey ? 1 : 0}`, 'CSS3Pseudo=0', '',
    '[at-rules]', ...d.atRules, '', '[selectors]', ...d.selectors, '', '[pseudo]', ...d.pseudo, ''];
  const groups = GROUP_ORDER.filter((g) => d.properties.some((p) => groupOf(p) === g));
  lines.push('[groups]', ...groups, '', '[known types]', ...(d.knownTypes || []), '');
  if (d.tips.length) {
    lines.push('[browser-tips]');
    for (const [p, msg] of d.tips) lines.push(`property=${p}`, `message=${msg}`);
    lines.push('');
  }
  lines.push('[properties]', `; ${d.properties.length} properties`, '');
  css1Only = d.css1Only === true;
  for (const p of d.properties) lines.push(propertySection(p, d.scope), '');
  fs.writeFileSync(path.join(dataDir, 'cssdefs', `${name}.def`), lines.join(CRLF));
}

// The compatibility data tracks Internet Explorer before 5.5 and Opera before 7 only in part: it
// records many CSS1 features (font-size, float, @import...) from those versions on, although the
// earlier versions were CSS1 browsers (Internet Explorer 3 a partial one). For a CSS1 feature in such
// a version its "no" is therefore no proof, and the level is unknown.
function isCss1Browser(browser) {
  return browser[0] === 'ie' || (browser[0] === 'opera' && versionNumber(browser[1]) >= 3.5);
}

function propertySupport(p, browser) {
  if (IE_SCROLLBAR.includes(p)) return browser[0] === 'ie' && versionNumber(browser[1]) >= 5.5 ? 'Y' : 'N';
  const level = featureSupport(propCompat(p), ...browser);
  return level === 'N' && CSS1.includes(p) && isCss1Browser(browser) ? 'U' : level;
}

// A browser definition holds what the browser supports, and the CSS1 properties whose support is
// unknown in a CSS1 browser.
function supportedIn(props, browser) {
  return props.filter((p) => {
    const level = propertySupport(p, browser);
    return level === 'Y' || level === 'P' || (level === 'U' && CSS1.includes(p) && isCss1Browser(browser));
  });
}

function browserDefinition(browser, icon, tipsBrowser = browser) {
  const pool = [...CSS2, ...IE_SCROLLBAR];
  const properties = supportedIn(pool, browser);
  const colors = colorFlags(browser);
  const tips = [];
  for (const p of properties)
    for (const n of notesFor(propCompat(p), ...tipsBrowser)) if (n.length < 400 && tipApplies(n, browser[1])) tips.push([p, n]);
  // Values that no browser had before 2009 (when the old engines' records end) are later additions.
  return { icon, properties, scope: { browser, cutoff: '2009-01-01' }, named: colors.named, system: colors.system, rgb: colors.rgb,
    inherit: featureSupport(bcd.css.types.global_keywords?.inherit?.__compat, ...browser) === 'Y',
    systemFonts: browser[0] !== 'ie' || versionNumber(browser[1]) >= 4, grayOrGrey: false,
    atRules: atRulesFor(browser), selectors: selectorKinds(browser), pseudo: pseudoFor(browser), tips };
}

// Definitions of the levels, with their flags as the recommendations set them.
const defs = {
  'CSS Level 1': { icon: 'w3c', css1Only: true, properties: CSS1, scope: LEVEL_SCOPE, named: false, system: false, rgb: true,
    inherit: false, systemFonts: false, grayOrGrey: false,
    atRules: ['@font-face=0', '@import=1', '@media=0', '@page=0'],
    selectors: ['class=Y', 'ID=Y', 'Contextual=Y', 'Child=N', 'Sibling=N', 'Attribute=N', 'Universal=N'],
    pseudo: PSEUDO_CSS1, tips: [] },
  'CSS Level 2': { icon: 'w3c', properties: CSS2, scope: { ...LEVEL_SCOPE, css21: true }, named: false, system: true, rgb: true,
    inherit: true, systemFonts: true, grayOrGrey: false, atRules: atRulesFor(null),
    selectors: ['class=Y', 'ID=Y', 'Contextual=Y', 'Child=Y', 'Sibling=Y', 'Attribute=Y', 'Universal=Y'],
    pseudo: PSEUDO_ALL, tips: [] },
  'CSS Mobile Profile 1.0': { icon: 'w3c', properties: MOBILE, scope: LEVEL_SCOPE, named: false, system: false,
    rgb: true, inherit: true, systemFonts: false, grayOrGrey: false,
    atRules: ['@font-face=0', '@import=1', '@media=1', '@page=0'],
    selectors: ['class=Y', 'ID=Y', 'Contextual=Y', 'Child=N', 'Sibling=N', 'Attribute=N', 'Universal=N'],
    pseudo: [':link', ':visited', ':active', ':focus'], tips: [] },
  'Internet Explorer 3': browserDefinition(['ie', '3'], 'msie'),
  'Internet Explorer 4': browserDefinition(['ie', '4'], 'msie'),
  'Internet Explorer 5': browserDefinition(['ie', '5'], 'msie'),
  'Internet Explorer 5.5': browserDefinition(['ie', '5.5'], 'msie'),
  'Internet Explorer 6': browserDefinition(['ie', '6'], 'msie'),
  'Netscape 6': browserDefinition(['firefox', '1'], 'netscape'),
  'Opera 3.5': browserDefinition(['opera', '3.5'], 'opera'),
  'Opera 4': browserDefinition(['opera', '4'], 'opera'),
  'Opera 5': browserDefinition(['opera', '5'], 'opera'),
};

// Netscape 4 and WebTV Plus: no public data records their support. They get the CSS1 properties
// (what both set out to support) with the flags of CSS1; property.dat marks them unknown.
defs['Netscape 4'] = { ...defs['CSS Level 1'], icon: 'netscape', named: true };
defs['WebTV Plus'] = { ...defs['CSS Level 1'], icon: 'webtv', named: true };
const ie4 = new Set(defs['Internet Explorer 4'].properties);
defs['Netscape 4 and IE4'] = { ...defs['Netscape 4'], properties: CSS1.filter((p) => ie4.has(p)) };

// The safe list: the properties that every browser definition has, with the strictest flags: a flag is
// set only when CSS1 and every browser set it.
const browserNames = Object.keys(defs).filter((n) => !n.startsWith('CSS'));
const safeProps = CSS2.filter((p) => browserNames.every((n) => defs[n].properties.includes(p)));
const strictest = Object.fromEntries(['named', 'system', 'rgb', 'inherit', 'systemFonts']
  .map((f) => [f, [...browserNames, 'CSS Level 1'].every((n) => defs[n][f])]));
defs['Safe List'] = { ...defs['CSS Level 1'], icon: 'safe', properties: safeProps, ...strictest };

// ---------------------------------------------------------------------------------------------------
// Output.

fs.mkdirSync(path.join(dataDir, 'cssdefs'), { recursive: true });
fs.mkdirSync(path.join(dataDir, 'user', 'templates'), { recursive: true });
for (const [name, d] of Object.entries(defs)) writeDefinition(name, d);

// property.dat: every property of every definition.
const allProps = [...new Set(Object.values(defs).flatMap((d) => d.properties))].sort();
const dat = [];
for (const p of allProps) {
  dat.push(`[${p}]`, `CSS1=${CSS1.includes(p) ? 'Y' : 'N'}`, `CSS2=${CSS2.includes(p) ? 'Y' : 'N'}`);
  for (const [col, browser] of Object.entries(COLUMNS)) {
    let level = 'U';
    if (browser) level = propertySupport(p, browser);
    dat.push(`${col}=${level}`);
  }
  dat.push('');
}
fs.writeFileSync(path.join(dataDir, 'cssdefs', 'property.dat'), dat.join(CRLF));

// elements.dat: the HTML elements that browsers of the time knew.
const elements = Object.keys(bcd.html.elements).filter((e) => {
  const date = firstSupportDate(bcd.html.elements[e].__compat);
  // An element that no browser ever shipped (behind a flag only) has no date and is no element of the time.
  return date && date < LEVEL_SCOPE.cutoff;
}).sort();
fs.writeFileSync(path.join(dataDir, 'user', 'elements.dat'), elements.join(CRLF) + CRLF);

const pseudoClasses = [];
for (const pc of ['link', 'visited', 'hover', 'active', 'focus']) pseudoClasses.push(`a:${pc}`);
for (const e of ['button', 'input', 'select', 'textarea']) pseudoClasses.push(`${e}:focus`, `${e}:hover`);
for (const e of ['div', 'li', 'p', 'td', 'tr']) pseudoClasses.push(`${e}:first-child`, `${e}:hover`);
for (const e of elements.filter((x) => ['html', 'body', 'p', 'div', 'span', 'q'].includes(x))) pseudoClasses.push(`${e}:lang(en)`);
fs.writeFileSync(path.join(dataDir, 'user', 'pseudocl.dat'), [...new Set(pseudoClasses)].sort().join(CRLF) + CRLF);
fs.writeFileSync(path.join(dataDir, 'user', 'pseudoel.dat'), [':after', ':before', ':first-letter', ':first-line'].join(CRLF) + CRLF);

// fontgrp.dat: a few common font stacks, one font-family list per line.
const FONT_GROUPS = [
  'Verdana, Arial, Helvetica, sans-serif',
  'Arial, Helvetica, sans-serif',
  'Tahoma, Verdana, sans-serif',
  '"Trebuchet MS", Arial, sans-serif',
  'Georgia, "Times New Roman", Times, serif',
  '"Times New Roman", Times, serif',
  '"Courier New", Courier, monospace',
];
fs.writeFileSync(path.join(dataDir, 'user', 'fontgrp.dat'), FONT_GROUPS.join(CRLF) + CRLF);

// agents.dat: the user agents that the definitions describe, with the engine data they come from.
const agents = Object.entries(COLUMNS).map(([col, b]) => `${col}=${b ? bcd.browsers[b[0]].name + ' ' + b[1] : 'no public data'}`);
fs.writeFileSync(path.join(dataDir, 'user', 'agents.dat'), agents.join(CRLF) + CRLF);

console.log(`Wrote ${Object.keys(defs).length} definitions, ${allProps.length} properties in property.dat, ` +
  `${elements.length} elements.`);
