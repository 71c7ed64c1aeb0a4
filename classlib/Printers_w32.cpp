/*
 * Drives a Win32 print job. Device opens the printer's device context only when it is first
 * needed. BeginDoc starts the job, NewPage moves to the next page, and EndDoc or Abort closes the
 * job. The canvas holds the context only while a page is open. The context is released after each
 * job and on destruction, so a PrinterIndex chosen in the meantime applies to the next job. The
 * program's one printer lives in a function-local static: Printer creates it on first use and
 * SetPrinter swaps it.
 */
#include "classlib/Printers.h"

#include <vector>

#include "classlib/ResStrings.h"

namespace {
constexpr int kNotPrinting = 60080, kPrinting = 60081, kNoDefaultPrinter = 60082, kStartFailed = 60083;

std::unique_ptr<TPrinter>& ThePrinter() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}
}  // namespace

TPrinter* Printer() {
  // A printer is created on first use, and again after SetPrinter has installed nullptr.
  if (!ThePrinter()) ThePrinter() = std::make_unique<TPrinter>();
  return ThePrinter().get();
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer) {
  std::unique_ptr<TPrinter> old = std::move(ThePrinter());
  ThePrinter() = std::move(printer);
  return old;
}

TPrinter::TPrinter() = default;

// A job still running when the printer is destroyed is cancelled rather than finished, and then
// the device is released.
TPrinter::~TPrinter() {
  if (printing_) {
    aborted_ = true;
    EndJob(dc_, true);
  }
  CloseDevice();
}

TStrings& TPrinter::Printers() {
  if (!printers_) {
    printers_ = std::make_unique<TStringList>();
    // The first call passes no buffer and only asks for the size needed. The list is built once,
    // and later calls reuse it unchanged.
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed,
                                &needed, &count)) {
      auto* info = reinterpret_cast<PRINTER_INFO_4A*>(buffer.data());
      // A null name is added as empty so that list positions still match PrinterIndex.
      for (DWORD i = 0; i < count; ++i) printers_->Add(info[i].pPrinterName ? info[i].pPrinterName : "");
    }
  }
  return *printers_;
}

HDC TPrinter::CreateDevice() {
  std::string name;
  // Any index outside the list, -1 included, falls back to the system's default printer.
  if (PrinterIndex >= 0 && PrinterIndex < Printers().Count()) {
    name = Printers().Get(PrinterIndex);
  } else {
    DWORD size = 0;
    GetDefaultPrinterA(nullptr, &size);
    std::string buffer(size ? size : 1, '\0');
    if (!size || !GetDefaultPrinterA(buffer.data(), &size)) throw EPrinter(LoadResString(kNoDefaultPrinter));
    name = buffer.c_str();
  }
  HDC dc = CreateDCA("WINSPOOL", name.c_str(), nullptr, nullptr);
  if (!dc) throw EPrinter(LoadResString(kNoDefaultPrinter));
  return dc;
}

void TPrinter::ReleaseDevice(HDC dc) { DeleteDC(dc); }

HDC TPrinter::Device() {
  if (!dc_) dc_ = CreateDevice();
  return dc_;
}

void TPrinter::CloseDevice() {
  if (!dc_) return;
  // The canvas lets go of the context before the context is deleted.
  canvas_.SetHandle(nullptr);
  ReleaseDevice(dc_);
  dc_ = nullptr;
}

bool TPrinter::StartJob(HDC dc) {
  DOCINFOA di{};
  di.cbSize = sizeof(di);
  di.lpszDocName = Title.c_str();
  return StartDocA(dc, &di) > 0;
}
void TPrinter::StartPage(HDC dc) { ::StartPage(dc); }
void TPrinter::EndPage(HDC dc) { ::EndPage(dc); }
void TPrinter::EndJob(HDC dc, bool aborted) {
  if (aborted) AbortDoc(dc);
  else ::EndDoc(dc);
}

void TPrinter::BeginDoc() {
  if (printing_) throw EPrinter(LoadResString(kPrinting));
  HDC dc = Device();
  if (!StartJob(dc)) throw EPrinter(LoadResString(kStartFailed));
  // State changes only after the spooler has accepted the job, so a failed start leaves Printing
  // false.
  printing_ = true;
  aborted_ = false;
  pageNumber_ = 1;
  StartPage(dc);
  canvas_.SetHandle(dc);
}

void TPrinter::EndDoc() {
  if (!printing_) throw EPrinter(LoadResString(kNotPrinting));
  canvas_.SetHandle(nullptr);
  // An aborted job has no open page left to end.
  if (!aborted_) EndPage(dc_);
  EndJob(dc_, aborted_);
  printing_ = false;
  pageNumber_ = 0;
  CloseDevice();  // the next job sees a printer chosen meanwhile
}

void TPrinter::NewPage() {
  if (!printing_) throw EPrinter(LoadResString(kNotPrinting));
  canvas_.SetHandle(nullptr);
  EndPage(dc_);
  ++pageNumber_;
  StartPage(dc_);
  canvas_.SetHandle(dc_);
}

void TPrinter::Abort() {
  if (!printing_) throw EPrinter(LoadResString(kNotPrinting));
  aborted_ = true;
  EndDoc();
}

TCanvas& TPrinter::Canvas() {
  if (!printing_) throw EPrinter(LoadResString(kNotPrinting));
  return canvas_;
}

// When no job runs, these calls open the device, and it stays open until the next EndDoc or
// destruction.
int TPrinter::PageWidth() { return GetDeviceCaps(Device(), HORZRES); }
int TPrinter::PageHeight() { return GetDeviceCaps(Device(), VERTRES); }
int TPrinter::PixelsPerInchX() { return GetDeviceCaps(Device(), LOGPIXELSX); }
int TPrinter::PixelsPerInchY() { return GetDeviceCaps(Device(), LOGPIXELSY); }
