// The main window's status text: the first panel of its status bar, a text that clears itself after its
// lifetime (tmrStatus), and the previews' notice, put there once the call that told it has returned
// (tmrNotice).
#pragma once
#include <string>

class TfMVLiteMain;

class TMainStatus {
public:
  // How long a notice stays on the status bar.
  static constexpr int kNoticeSeconds = 20;

  explicit TMainStatus(TfMVLiteMain& form) : form_(form) {}
  TMainStatus(const TMainStatus&) = delete;
  TMainStatus& operator=(const TMainStatus&) = delete;

  // The form's timers (once, when the form has made them and the status bar).
  void ConnectTimers();
  // The text on the status bar; Seconds > 0 clears it after that long, 0 keeps it.
  void SetText(const std::string& Text, int Seconds);
  const std::string& Text() const;
  // The previews' notices come to the status bar from now on / no more.
  void ListenForNotices();
  void StopListening();

private:
  void ShowNotice();

  TfMVLiteMain& form_;
  // The notice told, waiting for its call to return.
  std::string pendingNotice_;
};
