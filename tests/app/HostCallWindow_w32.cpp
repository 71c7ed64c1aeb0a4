// A host's calls meeting the real main window: a host's text with NUL bytes in it goes in and comes
// back whole.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GuiHarness.h"
#include "MainWindowFixture.h"
#include "app/host/AutomationServer.h"
#include "app/inspector/StyleInspector.h"
#include "editor/SourceMemo.h"
#include "tests/app/ComErrorText.h"

namespace {

struct HostCallText {
  BSTR b = nullptr;
  explicit HostCallText(const std::string& s) : b(ToBstr(s)) {}
  ~HostCallText() { SysFreeString(b); }
  std::string Text() const { return FromBstr(b); }
};

// Runs the steps on the message loop, one a timer tick, while a host's call waits for the user.
class WhileHostWaits {
public:
  explicit WhileHostWaits(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    current_ = this;
    id_ = SetTimer(nullptr, 0, 40, &Tick);
  }
  ~WhileHostWaits() {
    KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  size_t Ran() const { return next_; }

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WhileHostWaits* s = current_;
    if (!s || s->next_ >= s->steps_.size()) return;
    if (!StyleMemo || !static_cast<TfMVLiteMain*>(StyleMemo->Owner())->HostCallWaiting()) return;
    std::function<void()> step = s->steps_[s->next_++];
    step();
  }
  static inline WhileHostWaits* current_ = nullptr;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  UINT_PTR id_ = 0;
};

class HostCallWindowTest : public MainWindowFixture {
protected:
  HostCallWindowTest() : MainWindowFixture("Software\\Kellamy\\MarvaneTest\\HostCallWindow") {}
  void SetUp() override {
    CoInitialize(nullptr);
    MainWindowFixture::SetUp();
    SetSetting(sidUseTabs, true);
    Create();
    ASSERT_EQ(CreateApplicationObject(&host), S_OK);
  }
  void TearDown() override {
    if (host) host->Release();
    MainWindowFixture::TearDown();
    CoUninitialize();
  }
  IApplication* host = nullptr;
};

}  // namespace

// A host's text holding NUL bytes keeps them on every way in and out: put and read back, edited as an
// inline style (an inspector change of another declaration included) and given back with Done, and
// as a style block given back unedited. A file name with a NUL in it names no file: refused, and
// nothing changes.
TEST_F(HostCallWindowTest, AHostsTextWithNulBytesGoesInAndComesBackWhole) {
  const std::string nul(1, '\0');
  const std::string sheet = "p { content: 'a" + nul + "b' }\r\nh1 { color: red }" + nul;
  ASSERT_EQ(host->put_StyleText(HostCallText(sheet).b), S_OK);
  EXPECT_EQ(StyleMemo->GetText(), sheet);
  BSTR shown = nullptr;
  ASSERT_EQ(host->get_StyleText(&shown), S_OK);
  EXPECT_EQ(SysStringLen(shown), sheet.size());
  EXPECT_EQ(FromBstr(shown), sheet);
  SysFreeString(shown);

  ASSERT_EQ(host->EditStyleText(HostCallText(sheet).b), S_OK);
  EXPECT_EQ(StyleMemo->GetText(), sheet);

  ASSERT_EQ(host->EditInlineStyle(HostCallText("content: 'a" + nul + "b'; color: red").b), S_OK);
  BSTR inlineStyle = nullptr;
  ASSERT_EQ(host->GetStyleTextAsInlineStyle(&inlineStyle), S_OK);
  EXPECT_EQ(FromBstr(inlineStyle), "content: 'a" + nul + "b'; color: red");
  SysFreeString(inlineStyle);

  {
    HostCallText text("content: 'a" + nul + "b'; color: red");
    VARIANT_BOOL edited = VARIANT_FALSE;
    WhileHostWaits steps({[&] {
                            TkqStyleRow* row = form->kqStyleInspector->Model().FindRow("color");
                            ASSERT_NE(row, nullptr);
                            form->kqStyleInspector->Model().PropertyValueChanged(*row, "blue");
                          },
                          [&] { form->actDone->Execute(); }});
    ASSERT_EQ(host->EditStyle(&text.b, stedInline, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(steps.Ran(), 2u);
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(text.Text(), "content: 'a" + nul + "b'; color: blue");
  }
  {
    const std::string block = "\r\n\t<!--\r\n\tp {\r\n\t\tcontent: 'a" + nul + "b';\r\n\t}\r\n\t-->\r\n";
    HostCallText text(block);
    VARIANT_BOOL edited = VARIANT_FALSE;
    std::string editorText;
    WhileHostWaits steps({[&] { editorText = StyleMemo->GetText(); }, [&] { form->actDone->Execute(); }});
    ASSERT_EQ(host->EditStyle(&text.b, stedBlock, 0, nullptr, &edited), S_OK);
    EXPECT_EQ(editorText, "p {\r\n\tcontent: 'a" + nul + "b';\r\n}\r\n");
    EXPECT_EQ(edited, VARIANT_TRUE);
    EXPECT_EQ(text.Text(), block);
  }

  // A file name cut at its NUL would name another file: refused before anything changes.
  TempDir dir;
  const std::string doc = dir.Write("doc.css", "body { margin: 0 }\r\n");
  const std::string before = StyleMemo->GetText();
  HostCallText name(doc + nul + ".html");
  VARIANT_BOOL opened = VARIANT_TRUE;
  EXPECT_EQ(host->OpenFile(&name.b, &opened), DISP_E_EXCEPTION);
  EXPECT_EQ(ComErrorText().rfind("The file name holds a NUL character", 0), 0u) << ComErrorText();
  EXPECT_EQ(name.Text(), doc + nul + ".html");
  VARIANT_BOOL modified = VARIANT_TRUE;
  EXPECT_EQ(host->EditStyleSheet(name.b, &modified), DISP_E_EXCEPTION);
  EXPECT_EQ(StyleMemo->GetText(), before);
  EXPECT_TRUE(form->DocumentFileName().empty());
}
