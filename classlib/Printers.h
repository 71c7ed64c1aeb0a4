// The printer: a print job on the default (or chosen) printer, drawn page by page on a canvas.
// Printer() is the one printer object of the program; SetPrinter replaces it, so that tests can
// print into bitmaps instead of onto paper.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "classlib/Exception.h"
#include "classlib/Graphics.h"
#include "classlib/StringList.h"

MV_DECLARE_EXCEPTION(EPrinter, Exception);

class TPrinter : public TObject {
public:
  TPrinter();
  ~TPrinter() override;

  // Name of the job in the spooler.
  std::string Title;
  // Starts a job on page 1; raises EPrinter while one runs or when no printer can be reached.
  void BeginDoc();
  // Ends the job (also after Abort); raises EPrinter when none runs.
  void EndDoc();
  void NewPage();
  // Cancels the job: the pages printed so far are dropped.
  void Abort();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pageNumber_; }
  // The page being printed; valid while a job runs.
  TCanvas& Canvas();
  // Size of the printable page and resolution, in device pixels (a job need not run).
  virtual int PageWidth();
  virtual int PageHeight();
  virtual int PixelsPerInchX();
  virtual int PixelsPerInchY();

  // The installed printers; PrinterIndex -1 is the default printer.
  TStrings& Printers();
  int PrinterIndex = -1;

protected:
  // The device context of the printer (owned by the printer object until ReleaseDevice).
  virtual HDC CreateDevice();
  virtual void ReleaseDevice(HDC dc);
  // The spooler calls; a printer that prints elsewhere replaces them.
  virtual bool StartJob(HDC dc);
  virtual void StartPage(HDC dc);
  virtual void EndPage(HDC dc);
  virtual void EndJob(HDC dc, bool aborted);

private:
  HDC Device();
  void CloseDevice();
  HDC dc_ = nullptr;
  TCanvas canvas_;
  std::unique_ptr<TStringList> printers_;
  bool printing_ = false, aborted_ = false;
  int pageNumber_ = 0;
};

// The program's printer, made on first use.
TPrinter* Printer();
// Installs another printer and returns the one it replaces (nullptr restores a default one on next use).
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);
