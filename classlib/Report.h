// How code that must not show anything itself (the CSS model, style definitions, file helpers, the
// editor's parser) tells the user about a problem: it reports, and the handler the application
// installed decides what the user sees. The application's handler is ShowReport (a message box);
// a host driving the program through automation installs one that shows nothing modal. With no
// handler installed a report is only written to the debug output.
#pragma once
#include <functional>
#include <string>

class TObject;

enum class TReportKind {
  rkInformation,
  rkWarning,
  rkError,
  // An error the user may retry (a file in use): the answer says whether to try again.
  rkRetryCancel,
};

// Returns true when the user asked to try again (only rkRetryCancel asks).
using TReportHandler = std::function<bool(TObject* Sender, const std::string& Text, TReportKind Kind)>;

bool Report(TObject* sender, const std::string& text, TReportKind kind);
// Installs the handler; returns the one it replaces (an empty one: reports are not shown).
TReportHandler SetReportHandler(TReportHandler handler);
// The application's handler: a message box with the kind's icon, under the application's title.
bool ShowReport(TObject* sender, const std::string& text, TReportKind kind);
