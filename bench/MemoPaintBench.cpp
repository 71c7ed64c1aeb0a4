// Painting and exporting the editor's text. Under Windows: a full screen of the memo window painted
// at the top, the middle and the end of a 0.5 MB and a 5 MB sheet, first when the view arrives there
// (its rows lexed) and then again (rows already coloured). Both builds: the whole sheet exported to
// HTML and to RTF. The aim: painting a screen does not depend on the size of the document.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchSheet.h"
#include "editor/EditorSettings.h"
#include "editor/MemoExport.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"
#ifndef MV_NATIVE
#include "classlib/Forms.h"
#include "editor/SourceMemo.h"
#endif

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Export(const char* name, const std::string& sheet) {
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  TMemoModel model;
  model.SetSettings(&parser.Settings());
  model.SetText(sheet);
  model.SetParser(&parser);
  TExportInfo info;
  info.FontName = "Courier New";
  const double mb = static_cast<double>(sheet.size()) / (1024.0 * 1024.0);
  for (bool rtf : {false, true}) {
    std::string out;
    out.reserve(sheet.size() * 4);
    const auto t0 = std::chrono::steady_clock::now();
    if (rtf) ExportRtf(model.Store(), parser.Settings(), 0, model.TextLength(), info, out);
    else ExportHtml(model.Store(), parser.Settings(), 0, model.TextLength(), info, out);
    const double s = Seconds(t0);
    std::printf("%-10s %6.1f MB  export %-4s %8.1f ms  %6.1f MB/s  output %6.1f MB\n", name, mb, rtf ? "RTF" : "HTML",
                s * 1e3, mb / s, static_cast<double>(out.size()) / (1024.0 * 1024.0));
  }
}

#ifndef MV_NATIVE
void Paint(const char* name, const std::string& sheet) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 840, 700);
  auto* memo = new TCustomSourceMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(0, 0, 820, 660);
  memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(memo->Model().Options() | smoShowGutter));
  memo->LineNumbers = true;
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  memo->SetParser(1, &parser);
  form.Show();
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sheet.c_str()));
  const int32_t lines = memo->Model().LineCount();
  const int32_t rows = memo->Model().VisibleLines();
  auto paintOnce = [&] { RedrawWindow(memo->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
  const struct {
    const char* where;
    int32_t top;
  } places[] = {{"top", 0}, {"middle", lines / 2}, {"end", std::max(0, lines - rows)}};
  for (const auto& place : places) {
    memo->Perform(SM_TOPLINE, smfSet | smfNoRedraw, place.top);
    auto t0 = std::chrono::steady_clock::now();
    paintOnce();
    const double first = Seconds(t0) * 1e3;
    constexpr int kRepeats = 40;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepeats; ++i) paintOnce();
    const double again = Seconds(t0) * 1e3 / kRepeats;
    std::printf("%-10s %6.1f MB  %7d lines  paint %d rows at the %-6s first %7.2f ms  again %7.2f ms\n", name,
                static_cast<double>(sheet.size()) / (1024.0 * 1024.0), lines, rows, place.where, first, again);
  }
  memo->SetParser(1, nullptr);
}
#endif

}  // namespace

int main() {
  const std::string small = BuildRealisticSheet(512 * 1024);
  const std::string big = BuildRealisticSheet(5 * 1024 * 1024);
#ifndef MV_NATIVE
  Paint("sheet", small);
  Paint("sheet", big);
#endif
  Export("sheet", small);
  Export("sheet", big);
  return 0;
}
