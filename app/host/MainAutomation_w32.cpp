// The members of the automation object as the main window serves them.
#include "app/host/MainAutomation.h"

#include <stdexcept>

#include "app/host/AutomationServer.h"
#include "app/host/HostCall.h"
#include "app/host/HostStyleText.h"
#include "core/FileUtils.h"

namespace {

class TMainAutomation final : public TMVLiteAutomationTarget {
public:
  explicit TMainAutomation(TMainAutomationWindow& window) : window_(window) {}

  bool Initialized() override { return window_.IsInitialized(); }
  bool AcceptsCalls() override { return window_.IsInitialized(); }
  std::string NotReadyReason() override {
    const std::string& failure = window_.StartupFailure();
    return failure.empty() ? TMVLiteAutomationTarget::NotReadyReason() : failure;
  }

  void BringToFront() override { window_.BringToFront(); }
  std::string StyleText() override { return window_.StyleText(); }
  void SetStyleText(const std::string& text) override { window_.SetStyleText(text); }

  void EditInlineStyle(const std::string& text) override {
    window_.HostCall().ForgetHost();
    window_.EditInlineText(text);
  }

  void EditStyleText(const std::string& text) override {
    window_.HostCall().ForgetHost();
    window_.EditBlockText(text);
  }

  std::string GetStyleTextAsInlineStyle() override { return InlineStyleOf(window_.StyleText()); }

  bool OpenFile(std::string& fileName) override {
    std::string name = fileName;
    FileURLToPath(name);
    if (!window_.OpenDocument(name)) return false;
    // The name chosen in the open dialog goes back to the host, as the member promises.
    fileName = name.empty() ? window_.DocumentFileName() : name;
    // Started by COM the window is still hidden: the user sees the file the host opened.
    window_.BringToFront();
    return true;
  }

  bool EditStyle(std::string& styleText, MVStyleEditType styleType, HWND owner, const std::string& hostName) override {
    if (styleType != stedInline && styleType != stedBlock) throw std::invalid_argument("Unknown style type.");
    return window_.HostCall().EditStyle(styleText, styleType == stedBlock, owner, hostName);
  }

  bool EditStyleSheet(const std::string& fileName) override { return window_.HostCall().EditStyleSheet(fileName); }

private:
  TMainAutomationWindow& window_;
};

}  // namespace

std::unique_ptr<TMVLiteAutomationTarget> MakeMainAutomation(TMainAutomationWindow& window) {
  return std::make_unique<TMainAutomation>(window);
}
