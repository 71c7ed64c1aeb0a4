// main() of every test executable. A message box that no test expects must not wait for a person
// who is not there: it fails the test and is answered with Cancel.
#include <gtest/gtest.h>

#include <cstdio>

#include "classlib/MsgBox.h"
#include "classlib/Report.h"
#include "classlib/Shell.h"
#ifdef _WIN32
#include "classlib/Dialogs.h"
#include "classlib/MessageDlg.h"
#endif

namespace {
// Nothing outside the tests starts: a shell request that no test expects fails the test.
class TUnexpectedShell final : public TShell {
public:
  bool Open(const std::string& FileOrUrl, TShellShow) override {
    ADD_FAILURE() << "unexpected shell open: " << FileOrUrl;
    return false;
  }
  void OpenHelpPage(const std::string& Page, const std::string& Window) override {
    ADD_FAILURE() << "unexpected help page: " << Page << " in " << Window;
  }
  void OpenHelpTopic(int Topic, const std::string& Window) override {
    ADD_FAILURE() << "unexpected help topic: " << Topic << " in " << Window;
  }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Reports of the model are shown as the application shows them.
  SetReportHandler(ShowReport);
  SetMsgBoxHandler([](const std::string& text, const std::string&, unsigned) {
    ADD_FAILURE() << "unexpected message box: " << text;
    return mb::IdCancel;
  });
#ifdef _WIN32
  // The same for the common dialogs.
  SetDialogHandler([](TCommonDialog&) {
    ADD_FAILURE() << "unexpected dialog";
    return false;
  });
  SetMessageDlgHandler([](const std::string& text, TMsgDlgType, TMsgDlgButtons, TPoint) {
    ADD_FAILURE() << "unexpected message dialog: " << text;
    return mrCancel;
  });
#endif
  static TUnexpectedShell unexpectedShell;
  SetShell(&unexpectedShell);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return RUN_ALL_TESTS();
}
