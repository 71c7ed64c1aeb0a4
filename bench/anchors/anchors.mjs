// Times what the benchmarks compare with, on the inputs and patterns they wrote (their --anchor-jobs
// folder): node anchors.mjs DIR. Prints one "key=value" line per figure (MB/s, or ms for an undo) on
// standard output, and a table with the match counts on standard error.
//
// Kinds of job (a line of DIR/jobs.tsv: key, kind, input, pattern, "i" for any case, extra):
//   cm6-regexp   CodeMirror 6's search cursor for a regular expression over the document: every match
//   cm6-plain    its search cursor for plain text (any case: both sides folded to lower case)
//                For both, extra names an edit made to the document first, as the benchmark makes it:
//                "typed" (an "x" typed as the second character of the first line), "undone" (every
//                "color" replaced by "colour" in one transaction with history on, then undone); none:
//                the document as loaded.
//   v8-regexp    a RegExp over the text as one string, every match (exec with the global flag)
//   cm6-undo     a replace-all of the plain pattern by extra in one transaction, then its undo: ms
//   cm6-replace  that replace-all itself, its search included (every match, then the one transaction): ms
// Each is the best of three runs after one run to warm up, as the benchmarks take the best of theirs.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { EditorState, Text } from '@codemirror/state';
import { SearchCursor, RegExpCursor } from '@codemirror/search';
import { history, undo } from '@codemirror/commands';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node anchors.mjs DIR');
  process.exit(2);
}
const inputs = new Map();
const input = (name) => {
  if (!inputs.has(name)) inputs.set(name, readFileSync(join(dir, name), 'latin1'));
  return inputs.get(name);
};
const docs = new Map();
const loaded = (name) => Text.of(input(name).split(/\r\n?|\n/));
const edits = {
  '': (doc) => doc,
  typed: (doc) => doc.replace(1, 1, Text.of(['x'])),
  undone: (doc) => {
    const changes = [];
    const cursor = new SearchCursor(doc, 'color');
    while (!cursor.next().done) changes.push({ from: cursor.value.from, to: cursor.value.to, insert: 'colour' });
    let state = EditorState.create({ doc, extensions: [history()] });
    state = state.update({ changes, userEvent: 'input.replace.all' }).state;
    let undone = state;
    undo({ state, dispatch: (tr) => { undone = tr.state; } });
    if (!undone.doc.eq(doc)) throw new Error('undo did not give back the document');
    return undone.doc;
  },
};
const docOf = (name, edit = '') => {
  const key = `${name}\t${edit}`;
  if (!edits[edit]) throw new Error(`unknown edit: ${edit}`);
  if (!docs.has(key)) docs.set(key, edits[edit](loaded(name)));
  return docs.get(key);
};

const best = (run) => {
  let result = run();  // warm-up
  let time = Infinity;
  for (let i = 0; i < 3; ++i) {
    const t0 = process.hrtime.bigint();
    result = run();
    time = Math.min(time, Number(process.hrtime.bigint() - t0) / 1e9);
  }
  return { time, result };
};

const kinds = {
  'cm6-regexp': (name, pattern, anyCase, edit) => {
    const doc = docOf(name, edit);
    return best(() => {
      let n = 0;
      const cursor = new RegExpCursor(doc, pattern, { ignoreCase: anyCase });
      while (!cursor.next().done) ++n;
      return n;
    });
  },
  'cm6-plain': (name, pattern, anyCase, edit) => {
    const doc = docOf(name, edit);
    const fold = anyCase ? (s) => s.toLowerCase() : undefined;
    return best(() => {
      let n = 0;
      const cursor = new SearchCursor(doc, pattern, 0, doc.length, fold);
      while (!cursor.next().done) ++n;
      return n;
    });
  },
  'v8-regexp': (name, pattern, anyCase) => {
    const text = input(name);
    return best(() => {
      const re = new RegExp(pattern, anyCase ? 'gi' : 'g');
      let n = 0;
      for (let m; (m = re.exec(text)) !== null; ++n) if (m[0].length === 0) ++re.lastIndex;
      return n;
    });
  },
  'cm6-replace': (name, pattern, anyCase, replacement) => {
    const doc = docOf(name);
    const state = EditorState.create({ doc, extensions: [history()] });
    const { time, result } = best(() => {
      const changes = [];
      const cursor = new SearchCursor(doc, pattern);
      while (!cursor.next().done) changes.push({ from: cursor.value.from, to: cursor.value.to, insert: replacement });
      const replaced = state.update({ changes, userEvent: 'input.replace.all' }).state;
      if (replaced.doc.length !== doc.length + changes.length * (replacement.length - pattern.length))
        throw new Error('the replace-all did not replace every match');
      return changes.length;
    });
    return { time, result, ms: true };
  },
  'cm6-undo': (name, pattern, anyCase, replacement) => {
    const doc = docOf(name);
    const changes = [];
    const cursor = new SearchCursor(doc, pattern);
    while (!cursor.next().done) changes.push({ from: cursor.value.from, to: cursor.value.to, insert: replacement });
    let time = Infinity;
    for (let i = 0; i < 4; ++i) {
      let state = EditorState.create({ doc, extensions: [history()] });
      state = state.update({ changes, userEvent: 'input.replace.all' }).state;
      let undone = state;
      const t0 = process.hrtime.bigint();
      undo({ state, dispatch: (tr) => { undone = tr.state; } });
      const t = Number(process.hrtime.bigint() - t0) / 1e9;
      if (i > 0) time = Math.min(time, t);
      if (!undone.doc.eq(doc)) throw new Error('undo did not give back the document');
    }
    return { time, result: changes.length, ms: true };
  },
};

const rows = readFileSync(join(dir, 'jobs.tsv'), 'latin1').split('\n').filter((line) => line.length > 0);
console.error(`${'anchor'.padEnd(40)} ${'matches'.padStart(8)} ${'figure'.padStart(10)}`);
for (const row of rows) {
  const [key, kind, name, pattern, flags, extra] = row.split('\t');
  const run = kinds[kind];
  if (!run) throw new Error(`unknown kind of anchor job: ${kind}`);
  const { time, result, ms } = run(name, pattern, flags === 'i', extra);
  const figure = ms ? time * 1e3 : input(name).length / 1048576 / time;
  console.error(`${key.padEnd(40)} ${String(result).padStart(8)} ${figure.toFixed(1).padStart(10)} ${ms ? 'ms' : 'MB/s'}`);
  console.log(`${key}=${figure.toFixed(2)}`);
  console.log(`${key}.matches=${result}`);
}
