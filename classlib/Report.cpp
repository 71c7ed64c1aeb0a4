/*
 * Routes every report to the installed handler, which alone decides what the user sees and what is
 * answered. Without a handler, the text goes to the debugger output on Windows or to standard
 * error elsewhere, and the answer is false. ShowReport maps each kind to a message box with that
 * kind's icon.
 */
#include "classlib/Report.h"

#include "classlib/MsgBox.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace {
TReportHandler& ReportHandlerSlot() {
  static TReportHandler handler;
  return handler;
}
}  // namespace

bool Report(TObject* sender, const std::string& text, TReportKind kind) {
  if (ReportHandlerSlot()) return ReportHandlerSlot()(sender, text, kind);
#ifdef _WIN32
  OutputDebugStringA((text + "\n").c_str());
#else
  std::fprintf(stderr, "%s\n", text.c_str());
#endif
  return false;
}

TReportHandler SetReportHandler(TReportHandler handler) {
  TReportHandler old = std::move(ReportHandlerSlot());
  ReportHandlerSlot() = std::move(handler);
  return old;
}

bool ShowReport(TObject*, const std::string& text, TReportKind kind) {
  switch (kind) {
    case TReportKind::rkInformation: MsgBox(text, "", mb::OK | mb::IconInformation); return false;
    case TReportKind::rkWarning: MsgBox(text, "", mb::OK | mb::IconWarning); return false;
    case TReportKind::rkError: MsgBox(text, "", mb::OK | mb::IconError); return false;
    // Only this kind asks a question: the answer is true when the user chose Retry.
    case TReportKind::rkRetryCancel: return MsgBox(text, "", mb::RetryCancel | mb::IconError) == mb::IdRetry;
  }
  return false;
}
