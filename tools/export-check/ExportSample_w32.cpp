// Exports a style sheet as the editor shows it, so a person can put what other programs make of the
// HTML and RTF beside the editor's own picture:
//   export_sample <sheet.css> <folder>
// writes <folder>/sheet.html, sheet.rtf and editor.bmp (the editor window, highlighted).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "classlib/Streams.h"
#include "editor/SchemeBuilder.h"
#include "editor/SourceMemo.h"

namespace {

void WriteFile(const std::string& path, TMemoryStream& stream) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::streamsize>(stream.Size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: export_sample <sheet.css> <folder>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string folder = argv[2];

  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(40, 40, 760, 560);
  auto* memo = new TCustomSourceMemo(form.get());
  memo->SetParent(form.get());
  memo->SetBounds(0, 0, 740, 520);
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  memo->SetParser(1, &parser);
  form->Show();
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  memo->FileName = argv[1];
  gui::PumpUntilIdle();
  gui::CaptureToBitmap(*memo, *std::make_unique<TBitmap>());  // the first paint settles the caches
  TBitmap shot;
  gui::CaptureToBitmap(*memo, shot);
  shot.SaveToFile(folder + "/editor.bmp");

  memo->SetSelection(0, memo->Model().TextLength());
  TMemoryStream html, rtf;
  memo->ExportHtml(html);
  memo->ExportRtf(rtf);
  WriteFile(folder + "/sheet.html", html);
  WriteFile(folder + "/sheet.rtf", rtf);
  memo->SetParser(1, nullptr);
  std::printf("exported %s: %lld bytes of HTML, %lld of RTF\n", argv[1], static_cast<long long>(html.Size()),
              static_cast<long long>(rtf.Size()));
  return 0;
}
