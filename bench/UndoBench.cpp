// The undo log under a long session: 100,000 single-character edits, each its own group as typing
// makes them, then undo all and redo all. Prints the time and the log memory per edit; the aim is
// that both stay the same per edit however long the log grows.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "editor/TextDocument.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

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

}  // namespace

int main() {
  std::printf("%10s %12s %12s %12s %14s\n", "edits", "edit us", "undo us", "redo us", "log bytes/edit");
  for (int edits : {10000, 100000}) {
    const Figures f = Run(edits);
    std::printf("%10d %12.3f %12.3f %12.3f %14.1f\n", edits, f.edit * 1e6, f.undo * 1e6, f.redo * 1e6, f.bytes);
  }
  std::printf("aim: the same time and memory per edit at 10,000 and at 100,000 edits\n");
  return 0;
}
