// The undo log under a long session: 100,000 single-character edits, each its own group as typing
// makes them, then undo all and redo all. Prints the time and the log memory per edit; the aim is
// that both stay the same per edit however long the log grows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "BenchAim.h"
#include "BenchKit.h"
#include "editor/EditorSettings.h"
#include "editor/FindReplace.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"
#include "editor/TextDocument.h"

namespace {

struct Figures {
  double edit, undo, redo;  // seconds per edit
  double bytes;             // log bytes per edit
};

Figures Run(int edits) {
  TTextStore store;
  TTextDocument doc(store);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "p { color: red; margin: 0 }\r\n";
  doc.SetText(text);
  std::mt19937 rng(3);
  Figures f{};
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < edits; ++i) {
    const int32_t at = std::uniform_int_distribution<int32_t>(0, store.TextLength())(rng);
    doc.BeginUndoGroup(ugTyping, {at, at});
    if (i % 3 == 2 && at < store.TextLength())
      doc.Delete(at, 1);
    else
      doc.Insert(at, "x");
    doc.EndUndoGroup(ugTyping, {at + 1, at + 1});
  }
  f.edit = Seconds(t0) / edits;
  f.bytes = static_cast<double>(doc.UndoLog().Bytes()) / edits;
  t0 = std::chrono::steady_clock::now();
  int undone = 0;
  while (doc.UndoStep()) ++undone;
  f.undo = Seconds(t0) / edits;
  t0 = std::chrono::steady_clock::now();
  while (doc.RedoStep()) {
  }
  f.redo = Seconds(t0) / edits;
  if (undone != edits) std::printf("only %d of %d edits undone\n", undone, edits);
  return f;
}

// Replace all over an 8 MB sheet (about 30,000 replacements in one undo group), then its undo and
// redo; the undo must give back the text byte for byte. Best of three; milliseconds. The aims: the
// replace-all at least 4 times as fast as CodeMirror 6's on the same sheet (its search included),
// and never slower than it was before the highlighting read tokens straight from a line's text
// (kReplaceBefore, measured here natively); its undo at least 2.5 times as fast as CodeMirror 6's.
constexpr double kReplaceBefore = 217;
void ReplaceAllUndo() {
  const double cm6 = MeasuredAnchor("undo.replace-all");  // 0: not measured (run through tools/run-bench.sh)
  const double cm6Replace = MeasuredAnchor("replace.replace-all");
  const std::string sheet = BuildRealisticSheet(8u << 20);
  for (const bool wrap : {false, true}) {
    double replace = 1e9, undo = 1e9, redo = 1e9;
    double undos[3] = {};
    int count = 0;
    bool same = true;
    for (int run = 0; run < 3; ++run) {
      // As the editor holds a sheet: coloured, laid out (wrapped at 120 columns or not).
      auto parser = BenchParser();
      TSM_Settings settings;
      auto model = BenchModel(settings, wrap);
      model->SetText(sheet);
      model->SetParser(parser.get());
      const std::string before = model->GetText();
      TFindReplace finder(model->Document());
      TUndoSelection selection{0, 0};
      auto t0 = std::chrono::steady_clock::now();
      count = finder.ReplaceAll("color", "colour", sfWrapAround | sfMatchCase, selection);
      replace = std::min(replace, Seconds(t0));
      t0 = std::chrono::steady_clock::now();
      model->Undo();
      undos[run] = Seconds(t0);
      undo = std::min(undo, undos[run]);
      same = same && model->GetText() == before;
      t0 = std::chrono::steady_clock::now();
      model->Redo();
      redo = std::min(redo, Seconds(t0));
    }
    std::printf("\nreplace all of %d matches in %.1f MB%s: replace %.1f ms, undo %.1f ms, redo %.1f ms%s\n", count,
                static_cast<double>(sheet.size()) / (1 << 20), wrap ? ", word wrap" : "", replace * 1e3, undo * 1e3,
                redo * 1e3, same ? "" : "  UNDO DID NOT RESTORE THE TEXT");
    std::printf("undo in each run: %.1f (first, cold), %.1f, %.1f ms\n", undos[0] * 1e3, undos[1] * 1e3,
                undos[2] * 1e3);
    const double replaceAim = cm6Replace > 0 ? std::min(kReplaceBefore, cm6Replace / 4) : kReplaceBefore;
    PrintAim(wrap ? "replace-all (8 MB, word wrap)" : "replace-all (8 MB)", replace * 1e3, "ms", TAimSense::AtMost,
             replaceAim, cm6Replace > 0 ? TAimAnchor{"CodeMirror 6", cm6Replace} : TAimAnchor{});
    PrintAim(wrap ? "undo of a replace-all (8 MB, word wrap)" : "undo of a replace-all (8 MB)", undo * 1e3, "ms",
             TAimSense::AtMost, cm6 > 0 ? cm6 / 2.5 : 137, cm6 > 0 ? TAimAnchor{"CodeMirror 6", cm6} : TAimAnchor{});
  }
}

// Select all and delete of a large sheet, then its undo and redo, with the log set up as the main
// window sets it: the text must come back byte for byte, and the time per megabyte stay the same
// from 10 to 50 MB (nothing copied once per step or per line). Then,
// untimed, a hundred keys typed over the emptied sheet and undone with the deletion: the deletion is
// still in the log behind them, and the text comes back again.
void DeleteAllUndo() {
  double perMb[2][3] = {};  // delete, undo, redo ms/MB at 10 and 50 MB
  double logPerByte = 0;     // the log's memory a byte of the sheet, after the keys at 50 MB
  bool restored = true;
  int round = 0;
  std::printf("\n%8s %14s %14s %14s  %s\n", "MB", "delete ms/MB", "undo ms/MB", "redo ms/MB", "restored");
  for (const size_t megabytes : {size_t{10}, size_t{50}}) {
    const std::string sheet = BuildRealisticSheet(megabytes << 20);
    auto parser = BenchParser();
    TSM_Settings settings;
    auto model = BenchModel(settings, false);
    model->SetText(sheet);
    model->SetParser(parser.get());
    model->Document().UndoLog().MemoryLimit = kMainUndoMemory;
    const std::string before = model->GetText();
    const double mb = static_cast<double>(sheet.size()) / (1 << 20);
    auto t0 = std::chrono::steady_clock::now();
    model->SetSelection(0, model->TextLength());
    model->BeginUndoGroup(ugDeleteChar);
    model->DeleteRange(0, model->TextLength());
    model->EndUndoGroup(ugDeleteChar);
    const double remove = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    const bool undone = model->Undo();
    const double undo = Seconds(t0);
    bool same = undone && model->GetText() == before;
    t0 = std::chrono::steady_clock::now();
    model->Redo();
    const double redo = Seconds(t0);
    const bool redone = model->TextLength() == 0;
    for (int i = 0; i < 100; ++i) {
      char key = static_cast<char>('a' + i % 26);
      model->KeyPress(key);
    }
    const bool typed = model->TextLength() == 100;
    // What the log takes then: the deleted sheet once and a keystroke's records a key.
    logPerByte = static_cast<double>(model->Document().UndoLog().MemoryBytes()) / static_cast<double>(before.size());
    bool back = typed && model->Undo() && model->TextLength() == 0 && model->Undo() && model->GetText() == before;
    std::printf("%8.1f %14.1f %14.1f %14.1f  %s\n", mb, remove * 1e3 / mb, undo * 1e3 / mb, redo * 1e3 / mb,
                !(same && redone) ? "NO: THE TEXT IS LOST" : back ? "yes, and after typing" : "NO: LOST AFTER TYPING");
    same = same && redone && back;
    perMb[round][0] = remove / mb;
    perMb[round][1] = undo / mb;
    perMb[round][2] = redo / mb;
    restored = restored && same;
    ++round;
  }
  // The same time per MB at 10 and at 50 MB (within half again), and the text restored.
  const char* const steps[] = {"select-all delete", "its undo", "its redo"};
  for (int i = 0; i < 3; ++i)
    PrintAim((std::string(steps[i]) + ": time per MB, 50 MB / 10 MB").c_str(), perMb[1][i] / perMb[0][i], "x",
             TAimSense::AtMost, 1.5);
  PrintAim("select-all delete, undo: texts restored", restored ? 1 : 0, "ok", TAimSense::AtLeast, 1);
  PrintAim("delete, 100 keys: log memory per sheet byte", logPerByte, "x",
           TAimSense::AtMost, 1.05);
}

}  // namespace

int main(int argc, char** argv) {
  // The anchors: CodeMirror 6's replace-all on the same sheet, and its undo.
  TAnchorJobs jobs(argc, argv);
  if (jobs.Asked()) {
    const std::string sheet = jobs.Input("undo-sheet.css", BuildRealisticSheet(8u << 20));
    jobs.Add("undo.replace-all", "cm6-undo", sheet, "color", false, "colour");
    jobs.Add("replace.replace-all", "cm6-replace", sheet, "color", false, "colour");
    return 0;
  }
  // "replace": the replace-all figures only (for profiling them).
  if (argc > 1 && std::string(argv[1]) == "replace") {
    ReplaceAllUndo();
    return 0;
  }
  // "delete": the select-all and delete figures only.
  if (argc > 1 && std::string(argv[1]) == "delete") {
    DeleteAllUndo();
    return 0;
  }
  std::printf("%10s %12s %12s %12s %14s\n", "edits", "edit us", "undo us", "redo us", "log bytes/edit");
  Figures at[2];
  for (int i = 0; i < 2; ++i) {
    const int edits = i == 0 ? 10000 : 100000;
    const Figures f = at[i] = Run(edits);
    std::printf("%10d %12.3f %12.3f %12.3f %14.1f\n", edits, f.edit * 1e6, f.undo * 1e6, f.redo * 1e6, f.bytes);
  }
  // The same time and memory per edit at 10,000 and at 100,000 edits (within half again).
  PrintAim("time per edit, 100,000 / 10,000 edits", at[1].edit / at[0].edit, "x", TAimSense::AtMost, 1.5);
  PrintAim("time per undo, 100,000 / 10,000 edits", at[1].undo / at[0].undo, "x", TAimSense::AtMost, 1.5);
  PrintAim("log bytes per edit, 100,000 / 10,000 edits", at[1].bytes / at[0].bytes, "x", TAimSense::AtMost, 1.5);
  ReplaceAllUndo();
  DeleteAllUndo();
  return 0;
}
