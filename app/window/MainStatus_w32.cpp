// The main window's status text, its lifetime and the previews' notices.
#include "app/window/MainStatus.h"

#include "app/preview/WebBrowser.h"
#include "app/widgets/StatusBar.h"
#include "app/window/MainForm.h"
#include "classlib/ExtCtrls.h"

void TMainStatus::ConnectTimers() {
  TfMVLiteMain& f = form_;
  f.tmrStatus->SetOnTimer([this](TObject*) { SetText("", 0); });
  f.tmrNotice->SetInterval(1);
  f.tmrNotice->SetOnTimer([this](TObject*) { ShowNotice(); });
}

void TMainStatus::SetText(const std::string& Text, int Seconds) {
  TfMVLiteMain& f = form_;
  f.tmrStatus->SetEnabled(false);
  f.staMain->Panels().Items(0)->SetText(Text);
  f.staMain->Update();
  if (Seconds > 0) {
    f.tmrStatus->SetInterval(static_cast<unsigned>(Seconds) * 1000u);
    f.tmrStatus->SetEnabled(true);
  }
}

const std::string& TMainStatus::Text() const { return form_.staMain->Panels().Items(0)->Text(); }

void TMainStatus::ListenForNotices() {
  // The previews' notice comes while the user types: on the status bar, where it takes no keys. It
  // is told from deep inside the creation of a preview: shown once that is over.
  TkqWebBrowser::NoticeHandler = [this](const std::string& notice) {
    pendingNotice_ = notice;
    form_.tmrNotice->SetEnabled(true);
  };
}

void TMainStatus::StopListening() { TkqWebBrowser::NoticeHandler = nullptr; }

void TMainStatus::ShowNotice() {
  form_.tmrNotice->SetEnabled(false);
  // The status bar's first panel does not survive a text wider than itself yet: the notice's first
  // clause only.
  std::string shown = pendingNotice_;
  if (const size_t reason = shown.find(", because"); reason != std::string::npos) shown = shown.substr(0, reason) + ".";
  SetText(shown, kNoticeSeconds);
}
