// Writes the CSS property reference of the help file into resources/help/WDG CSS Reference/ (a page
// per property and the property list), the help file's contents and index (resources/help/MVLite.hhc,
// MVLite.hhk), the contents as a page of links (resources/help/Marvane Lite/index.html) and the reference's topic index data/Help/RefWDGCSS1.xml. Syntax, initial value and
// inheritance come from mdn-data, as for the shipped definitions; where mdn-data has no entry (the
// CSS2 properties it no longer carries, Internet Explorer's own), from the shipped definitions
// themselves; browser support from the shipped property.dat. Run with `npm run help` in this folder.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const mdnProps = require('mdn-data/css/properties.json');

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const defsDir = path.join(root, 'data/cssdefs');
const helpDir = path.join(root, 'resources/help');
const refName = 'WDG CSS Reference';
const refDir = path.join(helpDir, refName);
const CRLF = '\r\n';

// ---- The shipped definitions and property.dat -----------------------------------------------------

function readIni(file) {
  const sections = new Map();
  let current = null;
  for (const raw of fs.readFileSync(file, 'latin1').split(/\r?\n/)) {
    const line = raw.trim();
    if (!line || line.startsWith(';')) continue;
    const m = /^\[(.*)\]$/.exec(line);
    if (m) {
      current = { name: m[1], keys: new Map(), lines: [] };
      sections.set(m[1].toLowerCase(), current);
      continue;
    }
    if (!current) continue;
    current.lines.push(line);
    const eq = line.indexOf('=');
    if (eq > 0) current.keys.set(line.slice(0, eq).toLowerCase(), line.slice(eq + 1));
  }
  return sections;
}

// Definitions in a fixed order: the CSS levels first (their facts are the standard's).
const defFiles = fs.readdirSync(defsDir).filter((f) => f.endsWith('.def')).sort((a, b) => {
  const rank = (f) => (f.startsWith('CSS Level 2') ? 0 : f.startsWith('CSS Level 1') ? 1 : 2);
  return rank(a) - rank(b) || a.localeCompare(b);
});

const props = new Map();  // name -> { group, initial, inherited, values, defs: [] }
for (const file of defFiles) {
  const defName = file.replace(/\.def$/, '');
  const ini = readIni(path.join(defsDir, file));
  const list = ini.get('properties');
  const names = [];
  // The properties are the sections after [properties].
  let after = false;
  for (const [key, section] of ini) {
    if (key === 'properties') { after = true; continue; }
    if (after) names.push(section.name);
  }
  void list;
  for (const name of names) {
    const s = ini.get(name.toLowerCase());
    let p = props.get(name);
    if (!p) {
      const values = [];
      for (const [k, v] of s.keys) if (k === 'value' || /^value\d+$/.test(k)) values.push(...v.split('|'));
      p = {
        group: s.keys.get('group') || 'Other',
        initial: s.keys.get('initial') || '',
        inherited: s.keys.get('inherited') === '1',
        values,
        defs: [],
      };
      props.set(name, p);
    }
    p.defs.push(defName);
  }
}

const support = readIni(path.join(defsDir, 'property.dat'));
const supportColumns = [
  ['CSS1', 'CSS 1'], ['CSS2', 'CSS 2'], ['IE3', 'IE 3'], ['IE4', 'IE 4'], ['IE5', 'IE 5'], ['IE55', 'IE 5.5'],
  ['IE6', 'IE 6'], ['NS4', 'Netscape 4'], ['NS6', 'Netscape 6'], ['O35', 'Opera 3.5'], ['O4', 'Opera 4'], ['O5', 'Opera 5'],
];
const supportWords = { Y: 'yes', N: 'no', P: 'partial', U: 'unknown' };

// ---- Pages ----------------------------------------------------------------------------------------

const groupFolders = {
  'Font': 'font', 'Color and Background': 'colorbg', 'Text': 'text', 'Box': 'box',
  'Classification': 'classification', 'Positioning': 'positioning', 'Generated Content': 'generated',
  'Tables': 'tables', 'User Interface': 'ui', 'Paged Media': 'paged', 'Aural': 'aural',
};
const folderOf = (p) => groupFolders[p.group] || 'other';

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function page(title, cssPath, body) {
  return ['<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01//EN">', '<html>', '<head>',
    '<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">',
    `<title>${esc(title)}</title>`, `<link rel="stylesheet" type="text/css" href="${cssPath}">`, '</head>',
    '<body>', body, '</body>', '</html>', ''].join(CRLF);
}

function propertyPage(name, p) {
  const mdn = mdnProps[name];
  const syntax = mdn ? mdn.syntax : p.values.join(' | ');
  let initial = p.initial;
  if (!initial && mdn && typeof mdn.initial === 'string' && !/^(see|as each)/i.test(mdn.initial)) {
    // mdn-data names some initial values by a key ("dependsOnUserAgent"): written out as words.
    const keys = {
      dependsOnUserAgent: 'depends on the browser',
      startOrNamelessValueIfLTRRightIfRTL: 'left when the direction is ltr, right when it is rtl',
    };
    initial = keys[mdn.initial] ||
      (/^[a-z]+[A-Z]/.test(mdn.initial) ? mdn.initial.replace(/([A-Z])/g, ' $1').toLowerCase() : mdn.initial);
  }
  const inherited = mdn ? mdn.inherited : p.inherited;
  const row = (k, v) => `<tr><th>${k}</th><td>${v}</td></tr>`;
  const sup = support.get(name.toLowerCase());
  const cells = supportColumns.map(([key, label]) => {
    const v = sup ? sup.keys.get(key.toLowerCase()) || 'U' : 'U';
    return `<tr><th>${label}</th><td class="s${v}">${supportWords[v] || v}</td></tr>`;
  });
  const body = [
    `<p class="nav"><a href="../properties.html">CSS properties</a> &gt; ${esc(p.group)}</p>`,
    `<h1>${esc(name)}</h1>`,
    '<table class="facts">',
    row('Syntax', `<code>${esc(syntax)}</code>`),
    row('Initial value', initial ? `<code>${esc(initial)}</code>` : '<i>depends on the other properties or the browser</i>'),
    row('Inherited', inherited ? 'yes' : 'no'),
    row('Group', esc(p.group)),
    '</table>',
    '<h2>Values offered by the style definitions</h2>',
    `<p>${p.values.map((v) => `<code>${esc(v)}</code>`).join(', ') || '<i>none</i>'}</p>`,
    '<h2>Browser support</h2>',
    '<table class="support">', ...cells, '</table>',
    `<p>In the definitions: ${p.defs.map(esc).join(', ')}.</p>`,
    '<p class="source">Syntax, initial value and inheritance: mdn-data; support: the program\'s property.dat ' +
      '(from @mdn/browser-compat-data).</p>',
  ].join(CRLF);
  return page(name, '../../help.css', body);
}

// ---- Write ----------------------------------------------------------------------------------------

const names = [...props.keys()].sort();
for (const folder of new Set(Object.values(groupFolders).concat('other'))) {
  fs.rmSync(path.join(refDir, folder), { recursive: true, force: true });
}
for (const name of names) {
  const p = props.get(name);
  const dir = path.join(refDir, folderOf(p));
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, `${name}.html`), propertyPage(name, p), 'latin1');
}

const groups = [...new Set(names.map((n) => props.get(n).group))];
const listBody = [`<h1>CSS properties</h1>`, '<p>Every property that a style definition of the program offers, by group.</p>',
  ...groups.map((g) => [`<h2 id="${groupFolders[g] || 'other'}">${esc(g)}</h2>`, '<ul>',
    ...names.filter((n) => props.get(n).group === g).map((n) => `<li><a href="${folderOf(props.get(n))}/${n}.html">${esc(n)}</a></li>`),
    '</ul>'].join(CRLF))].join(CRLF);
fs.writeFileSync(path.join(refDir, 'properties.html'), page('CSS properties', '../help.css', listBody), 'latin1');

// The topic index the program reads to find a property's page.
const xml = ['<?xml version="1.0" encoding="windows-1252"?>', `<root location="${refName}">`,
  ...names.map((n) => `  <topic name="${n}" location="%WDGCSSROOT%\\${folderOf(props.get(n))}\\${n}.html"/>`),
  '</root>', ''].join(CRLF);
fs.mkdirSync(path.join(root, 'data/Help'), { recursive: true });
fs.writeFileSync(path.join(root, 'data/Help/RefWDGCSS1.xml'), xml, 'latin1');

// Contents and index of the help file: our own pages (a tree kept here; a book is [name, page, pages]),
// then the reference.
const ed = '2. Editing Style Sheets', pv = '3. Previewing Styles', ck = '4. The Style Checker';
const st = '5. Site Management', or = '6. The Orphan Style Finder', mp = '7. Mappings';
const tp = 'Third-Party Integration';
const contentsPage = 'Marvane Lite/index.html';
const ownPages = [
  ['Marvane Lite', 'index.html'],
  ['Contents', contentsPage],
  ['Getting started', '1. Getting Started/New.html', [
    ['Creating, opening and saving style sheets', '1. Getting Started/New.html'],
    ['Opening a style sheet from the web', '1. Getting Started/OpenFromWeb.html'],
    ['Tutorial: a first style sheet', 'Tutorial/index.html'],
    ['CSS basics', 'CSS Basics/cssbasics1.html'],
  ]],
  ['Editing style sheets', `${ed}/Style-Inspector.html`, [
    ['The style inspector', `${ed}/Style-Inspector.html`],
    ['Style definitions', `${ed}/styledefs.html`],
    ['Choosing colours', `${ed}/Colors.html`],
    ['Choosing fonts', `${ed}/FontPicker.html`],
    ['The New Selector dialog', `${ed}/CreateSelector.html`],
    ['The selector list', `${ed}/selector-list.html`],
    ['Style insight', `${ed}/Style-Insight.html`],
    ['Property help', `${ed}/prophelp.html`],
    ['Finding and replacing text', `${ed}/find.html`],
    ['Automatic replacement', `${ed}/AutoReplace.html`],
    ['Tidying a style sheet', `${ed}/Style-Sweeper.html`],
    ['Exporting a style sheet', `${ed}/Export.html`],
  ]],
  ['Previewing styles', `${pv}/index.html`, [
    ['The preview pane', `${pv}/InternalPreviewer.html`],
    ["The preview's document type", `${pv}/DocType.html`],
    ['Previewing with your own page', `${pv}/SelectPage.html`],
    ['Previewing in other browsers', `${pv}/ExternalBrowsers.html`],
  ]],
  ['The style checker', `${ck}/index.html`, [
    ['Style checker messages', `${ck}/stylecheck_errormsg.html`],
    ['The W3C CSS validator', `${ck}/W3CValidator.html`],
  ]],
  ['Site management', `${st}/index.html`, [
    ['Creating a site', `${st}/CreateSite.html`],
    ['Opening a site', `${st}/OpenSite.html`],
    ['Rebuilding a site', `${st}/RebuildSite.html`],
    ['The site summary', `${st}/SiteSummary.html`],
    ['Site links', `${st}/SiteLinks.html`],
    ['Linking style sheets to pages', `${st}/linkwizard.html`],
  ]],
  ['The orphan style finder', `${or}/index.html`, [
    ['How orphans are found', `${or}/OSFOverview.html`],
    ['Reading the results', `${or}/OSFOutput.html`],
  ]],
  ['Mappings', `${mp}/index.html`, [['Preview mappings', `${mp}/PreviewMapping.html`]]],
  ['Arranging the window', '8. Customizing Marvane/layouts.html'],
  ['Using Marvane Lite with HTML editors', `${tp}/index.html`, [
    ['Wexlen and Zandor Studio', `${tp}/Wexlen/index.html`],
    ['FrontPage and Pelmark', `${tp}/FrontPage/index.html`],
  ]],
  ['CSS tips and tricks', 'CSS Tips & Tricks/index.html'],
  ['Keyboard shortcuts', 'Appendix/KeyboardShortcuts.html'],
  ['The full edition', 'Marvane Lite/fullver.html'],
  ['Resources', 'resources.html'],
];
const item = (name, local) => `<li><object type="text/sitemap"><param name="Name" value="${esc(name)}">` +
  `<param name="Local" value="${esc(local)}"></object>`;
const tree = (entries) => entries.map(([n, l, sub]) => (sub ? [item(n, l), '<ul>', ...tree(sub), '</ul>'].join(CRLF) : item(n, l)));
const leaves = (entries) => entries.flatMap(([n, l, sub]) => (sub ? leaves(sub) : [[n, l]]));
const refItems = [item('CSS units', `${refName}/units.html`), item('CSS structure and rules', `${refName}/structure.html`),
  ...groups.map((g) => [item(g, `${refName}/properties.html`), '<ul>',
    ...names.filter((n) => props.get(n).group === g).map((n) => item(n, `${refName}/${folderOf(props.get(n))}/${n}.html`)),
    '</ul>'].join(CRLF))];
const sitemap = (items) => ['<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">', '<html><body>', '<ul>', ...items, '</ul>',
  '</body></html>', ''].join(CRLF);
fs.writeFileSync(path.join(helpDir, 'MVLite.hhc'), sitemap([...tree(ownPages),
  item('CSS reference', `${refName}/properties.html`), '<ul>', ...refItems, '</ul>']), 'latin1');

// The contents page (the topic the Help key and Help > Contents open): the same tree as the help
// file's contents, as links, so that every topic can be reached from it in any viewer.
const href = (local) => esc(encodeURI(`../${local}`));
const linkTree = (entries) => ['<ul>', ...entries.filter(([, l]) => l !== contentsPage).map(([n, l, sub]) =>
  `<li><a href="${href(l)}">${esc(n)}</a>${sub ? CRLF + linkTree(sub) : ''}</li>`), '</ul>'].join(CRLF);
const refTree = linkTree([['CSS reference: every property', `${refName}/properties.html`, [
  ['CSS units', `${refName}/units.html`], ['CSS structure and rules', `${refName}/structure.html`],
  ...groups.map((g) => [`${g} properties`, `${refName}/properties.html#${groupFolders[g] || 'other'}`]),
]]]);
const contentsBody = ['<h1>Contents</h1>',
  '<p>Open a style sheet (<kbd>Ctrl+O</kbd>) or start a new one, type rules in the editor and watch the',
  'style inspector follow the caret. Choose the style definition that matches the browsers you write for:',
  'the editor checks each declaration against it and offers only what it allows.</p>',
  '<p>Marvane Lite also edits the style of a page for the HTML editors that call it: it shows the style',
  'text, and the host gets the edited text back when you press Done.</p>',
  linkTree(ownPages), refTree].join(CRLF);
fs.writeFileSync(path.join(helpDir, contentsPage), page('Contents', '../help.css', contentsBody), 'latin1');

const indexEntries = leaves(ownPages).sort(([a], [b]) => a.localeCompare(b, 'en'));
fs.writeFileSync(path.join(helpDir, 'MVLite.hhk'), sitemap([...indexEntries.map(([n, l]) => item(n, l)),
  ...names.map((n) => item(n, `${refName}/${folderOf(props.get(n))}/${n}.html`))]), 'latin1');
console.log(`${names.length} property pages, ${groups.length} groups`);
