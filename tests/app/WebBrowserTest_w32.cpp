// The browser host and the CSS previews in real windows: the engine chosen, the write-versus-file
// choice by the browser version in the registry, temporary files, and a rendered sample rule.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/preview/CssWebBrowser.h"
#include "app/preview/GeckoErrorDlg.h"
#include "app/widgets/HtmlTextLabel.h"
#include "app/preview/TempFiles.h"
#include "app/preview/PreviewView.h"
#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "core/FileUtils.h"
#include "core/RegUtils.h"
#include "core/SettingIds.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

namespace {

const char* const kIEKey = "SOFTWARE\\Microsoft\\Internet Explorer";

// Sets Internet Explorer's version in the machine key for the test and puts the old one back.
class TIEVersion {
public:
  explicit TIEVersion(const std::string& version) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kIEKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    char buffer[256] = {};
    DWORD size = sizeof buffer, type = 0;
    had_ = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
    if (had_) old_ = buffer;
    ok_ = RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                         static_cast<DWORD>(version.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~TIEVersion() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kIEKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    if (had_) RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()), static_cast<DWORD>(old_.size() + 1));
    else RegDeleteValueA(key, "Version");
    RegCloseKey(key);
  }
  bool Ok() const { return ok_; }

private:
  bool had_ = false, ok_ = false;
  std::string old_;
};

class BrowserTest : public testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&settings_);
    TkqWebBrowser::ForgetReportedErrors();
    form = std::make_unique<TForm>(nullptr);
    form->SetCaption("Preview");
    form->SetBounds(100, 100, 420, 300);
  }
  void TearDown() override {
    form.reset();
    SetSettingsBackend(nullptr);
  }
  TkqCssWebBrowser* MakeBrowser() {
    auto* browser = new TkqCssWebBrowser(form.get());
    browser->SetParent(form.get());
    browser->SetAlign(TAlign::alClient);
    browser->SetBrowserType(kwbMicrosoft);
    return browser;
  }
  // The inline block laid out for the sample of a class, or none.
  static const preview::TLayoutBox* InlineBlockOfClass(preview::TPreviewView& view, const std::string& cls) {
    const preview::TLayoutBox* found = nullptr;
    std::function<void(const preview::TLayoutBox&)> find = [&](const preview::TLayoutBox& b) {
      for (const preview::TLineItem& item : b.Items)
        if (item.Block && item.Node && item.Node->Attribute("class") == cls) found = item.Block.get();
      for (const auto& c : b.Children) find(*c);
    };
    if (view.Layout().Root) find(*view.Layout().Root);
    return found;
  }
  TMemorySettingsBackend settings_;
  std::unique_ptr<TForm> form;
};

TEST_F(BrowserTest, TheOwnEngineStandsInAndSaysSoOncePerRunWithoutABox) {
  // The notice comes while the user types: it is handed on, never put up in a box.
  MsgBoxScript boxes;
  std::vector<std::string> notices;
  auto saved = TkqWebBrowser::NoticeHandler;
  TkqWebBrowser::NoticeHandler = [&](const std::string& notice) { notices.push_back(notice); };
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->CreateIEBrowser());
  EXPECT_TRUE(browser->UsingOwnEngine()) << "Wine has no HTML engine for the system control";
  EXPECT_TRUE(boxes.Boxes().empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("own page engine"), std::string::npos) << notices[0];
  // A second browser in the same run says nothing more.
  auto* second = MakeBrowser();
  EXPECT_TRUE(second->CreateIEBrowser());
  EXPECT_EQ(notices.size(), 1u);
  // Without a handler the notice shows nothing at all.
  TkqWebBrowser::NoticeHandler = nullptr;
  TkqWebBrowser::ForgetReportedErrors();
  EXPECT_TRUE(MakeBrowser()->CreateIEBrowser());
  EXPECT_TRUE(boxes.Boxes().empty());
  TkqWebBrowser::NoticeHandler = saved;
}

TEST_F(BrowserTest, TheMozillaStandInShowsTheGeckoDialogOnceAndFallsBackInTheSettings) {
  SetSetting(sidPreviewBrowser, 1);
  // The dialog is closed from its own modal loop, once it is up; what it shows is kept.
  std::string shownHtml;
  int shown = 0;
  ShellRecorder shell;
  TTimer closer(nullptr);
  closer.SetInterval(100);
  closer.SetOnTimer([&](TObject*) {
    TfGeckoErrorDlg* dlg = nullptr;
    for (int i = 0; i < Screen->FormCount() && !dlg; ++i) dlg = dynamic_cast<TfGeckoErrorDlg*>(Screen->Forms(i));
    if (!dlg || !dlg->Modal() || dlg->ModalResult() != mrNone) return;
    closer.SetEnabled(false);  // the clicks below pump messages: no second round meanwhile
    ++shown;
    shownHtml = dlg->htmlGecko->HTMLText().Text();
    EXPECT_EQ(dlg->Caption(), "Netscape Gecko Error");
    EXPECT_EQ(dlg->ClientHeight(), 206 + 28) << "the message's room";
    EXPECT_LE(dlg->btnOK->BoundsRect().Bottom, dlg->ClientHeight());
    gui::CaptureToFile(*dlg, "gecko-error");
    for (int y = 0; y < dlg->htmlGecko->Height(); y += 3)
      for (int x = 0; x < dlg->htmlGecko->Width(); x += 6)
        if (dlg->htmlGecko->AnchorAt({x, y}) == "gecko") {
          gui::Click(*dlg->htmlGecko, {x, y});
          y = x = 100000;
        }
    gui::PressKey(*dlg->btnOK, VK_RETURN);
    closer.SetEnabled(true);
  });
  auto* browser = MakeBrowser();
  browser->SetBrowserType(kwbNetscape);
  EXPECT_FALSE(browser->CreateGeckoBrowser());
  EXPECT_FALSE(browser->HasBrowserEngine());
  EXPECT_EQ(GetSetting(sidPreviewBrowser).AsInt(), 0);
  SetSetting(sidPreviewBrowser, 1);
  EXPECT_FALSE(browser->CreateGeckoBrowser());
  EXPECT_EQ(GetSetting(sidPreviewBrowser).AsInt(), 0) << "every time";
  closer.SetEnabled(false);
  EXPECT_EQ(shown, 1) << "told once";
  ASSERT_EQ(shell.Opened.size(), 1u) << "the support page, once";
  EXPECT_NE(shell.Opened[0].find("/marvane/support/gecko.asp?"), std::string::npos) << shell.Opened[0];
  EXPECT_NE(shownHtml.find("<font color=\"clBtnShadow\">[The Mozilla"), std::string::npos) << shownHtml;
}

TEST_F(BrowserTest, TheGeckoDialogShowsTheMessageAsText) {
  TfGeckoErrorDlg dlg(nullptr);
  dlg.SetMessage("<a href=\"http://example.com\">x</a> & more");
  const std::string html = dlg.htmlGecko->HTMLText().Text();
  EXPECT_EQ(html.find("example.com\">"), std::string::npos) << html;
  EXPECT_NE(html.find("[&lt;a href=&quot;http://example.com&quot;&gt;x&lt;/a&gt; &amp; more]"), std::string::npos) << html;
}

// Internet Explorer 5 and later take every page after the first straight into the document; 4
// always goes through the temporary file; without string browsing allowed, so does every version.
// An engine whose document refuses the page (a document still loading, a page engine without a
// writable document): what it was asked to do is kept.
class RefusingEngine : public TBrowserEngine {
public:
  std::vector<std::string>* navigated;
  explicit RefusingEngine(std::vector<std::string>* log) : navigated(log) {}
  void SetBounds(int, int, int, int) override {}
  void SetVisible(bool) override {}
  bool WriteDocument(const std::string&) override { return false; }
  void Navigate(const std::string& url, int) override {
    navigated->push_back(url);
    if (OnDocumentComplete) OnDocumentComplete(url);
  }
  bool Busy() const override { return false; }
  void Stop() override {}
};
class RefusingBrowser : public TkqCssWebBrowser {
public:
  using TkqCssWebBrowser::TkqCssWebBrowser;
  std::vector<std::string> navigated;

protected:
  std::unique_ptr<TBrowserEngine> MakeMicrosoftEngine(std::string&) override {
    return std::make_unique<RefusingEngine>(&navigated);
  }
};

TEST_F(BrowserTest, APageTheDocumentRefusesGoesThroughTheTemporaryFile) {
  TIEVersion version("8.0.6001.18702");
  if (!version.Ok()) GTEST_SKIP() << "machine key not writable";
  SetSetting(sidAllowBrowseStr, true);
  auto* browser = new RefusingBrowser(form.get());
  browser->SetParent(form.get());
  browser->SetAlign(TAlign::alClient);
  browser->SetBrowserType(kwbMicrosoft);
  form->Show();
  DeleteFileA(browser->PreviewFile().c_str());
  ASSERT_TRUE(browser->CreateIEBrowser());
  // The empty page: refused by the document, shown from its file.
  ASSERT_EQ(browser->navigated.size(), 1u);
  EXPECT_EQ(browser->navigated[0], GetTempFolder() + "mvempty.htm");
  // Both previews may write into the document now, which refuses them: they are shown all the same.
  ASSERT_TRUE(browser->CanWriteDocument());
  ASSERT_TRUE(browser->PreviewDeclarations("color: red"));
  ASSERT_EQ(browser->navigated.size(), 2u);
  EXPECT_EQ(browser->navigated[1], browser->PreviewFile());
  EXPECT_NE(ReadWholeFile(browser->PreviewFile()).find(".mvpreview{color: red}"), std::string::npos);
  ASSERT_TRUE(browser->PreviewStyleSheet("p.note { color: red }", ""));
  ASSERT_EQ(browser->navigated.size(), 3u);
  EXPECT_NE(ReadWholeFile(browser->PreviewFile()).find("Element p.note"), std::string::npos);
  delete browser;
}

// The sample limit of a large sheet's preview is the own page engine's; a browser engine is given
// every sample.
TEST_F(BrowserTest, OnlyTheOwnEngineStopsAtTheSampleLimit) {
  TIEVersion version("8.0.6001.18702");
  if (!version.Ok()) GTEST_SKIP() << "machine key not writable";
  SetSetting(sidAllowBrowseStr, true);
  std::string sheet;
  for (int i = 0; i < kSheetPreviewSamples + 5; ++i) sheet += ".c" + std::to_string(i) + " { }\n";
  const std::string last = "Class c" + std::to_string(kSheetPreviewSamples + 4) + "<";
  form->Show();
  {
    auto* browser = new RefusingBrowser(form.get());
    browser->SetParent(form.get());
    browser->SetBrowserType(kwbMicrosoft);
    ASSERT_TRUE(browser->CreateIEBrowser());
    ASSERT_FALSE(browser->UsingOwnEngine());
    ASSERT_TRUE(browser->PreviewStyleSheet(sheet, ""));
    const std::string page = ReadWholeFile(browser->PreviewFile());
    EXPECT_NE(page.find(last), std::string::npos);
    EXPECT_EQ(page.find("not shown"), std::string::npos);
    delete browser;
  }
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  auto* own = MakeBrowser();
  ASSERT_TRUE(own->CreateIEBrowser());
  ASSERT_TRUE(own->UsingOwnEngine());
  ASSERT_TRUE(own->PreviewStyleSheet(sheet, ""));
  gui::PumpUntilIdle();
  auto* view = dynamic_cast<preview::TPreviewView*>(own->Controls(0));
  ASSERT_TRUE(view);
  std::string words;
  std::function<void(const preview::THtmlNode&)> collect = [&](const preview::THtmlNode& n) {
    if (n.IsText()) words += n.Text() + "<";
    for (const auto& c : n.Children()) collect(*c);
  };
  collect(view->Document().Root());
  EXPECT_EQ(words.find(last), std::string::npos);
  EXPECT_NE(words.find("5 more selectors are not shown"), std::string::npos);
}

TEST_F(BrowserTest, WritingOrATemporaryFileFollowsTheBrowserVersion) {
  struct Case {
    const char* version;
    bool allowBrowseStr;
    bool written;
  };
  const Case cases[] = {{"4.72.3110.0", true, false}, {"5.50.4807.2300", true, true}, {"8.0.6001.18702", true, true},
                        {"8.0.6001.18702", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TIEVersion version(c.version);
    if (!version.Ok()) GTEST_SKIP() << "machine key not writable";
    SetSetting(sidAllowBrowseStr, c.allowBrowseStr);
    MsgBoxScript boxes;
    boxes.AnswerAllWith(mb::IdOK);
    auto* browser = MakeBrowser();
    form->Show();
    DeleteFileA(browser->PreviewFile().c_str());
    ASSERT_TRUE(browser->CreateIEBrowser());
    // The empty page came first, from its own temporary file.
    EXPECT_TRUE(FileExists(GetTempFolder() + "mvempty.htm"));
    int completed = 0;
    browser->OnDocumentComplete = [&](TObject*, const std::string&) { ++completed; };
    ASSERT_TRUE(browser->PreviewDeclarations("color: red"));
    EXPECT_EQ(browser->CanWriteDocument(), c.written);
    EXPECT_EQ(FileExists(browser->PreviewFile()), !c.written);
    EXPECT_EQ(completed, 1);
    delete browser;
  }
}

TEST_F(BrowserTest, TemporaryFilesAreRegisteredAndNavigationKeepsTheCurrentFolder) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("4.72.3110.0");
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->PreviewStyleSheet("p { color: red }", ""));
  char after[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before);
  std::vector<std::string> files = RegisteredTempFiles();
  EXPECT_NE(std::find(files.begin(), files.end(), browser->PreviewFile()), files.end());
  EXPECT_NE(std::find(files.begin(), files.end(), GetTempFolder() + "mvempty.htm"), files.end());
  // The preview file goes with the browser.
  const std::string file = browser->PreviewFile();
  EXPECT_TRUE(FileExists(file));
  delete browser;
  EXPECT_FALSE(FileExists(file));
  // What is left goes at the end; a file that cannot be deleted stays listed.
  DeleteTempFiles();
  EXPECT_FALSE(FileExists(GetTempFolder() + "mvempty.htm"));
  // A sheet without a file gets the previews' folder of the settings as its base.
  SetSetting(sidPreviewFileDir, std::string("C:\\previews\\"));
  EXPECT_EQ(PreviewBaseFolder(""), "C:\\previews\\");
  EXPECT_EQ(PreviewBaseFolder("D:\\site\\a.css"), "D:\\site\\");
}

// A page shown from its file says first in its head that its text is UTF-8, as the program's text is:
// an engine that reads the file takes an accented selector or a Japanese class name for what it is,
// not for bytes of its own ANSI code page. The own engine still shows the samples, and nothing of
// the mark.
TEST_F(BrowserTest, APageShownFromItsFileMarksItsTextAsUtf8) {
  if (!TextIsUtf8()) GTEST_SKIP() << "the program's text is in the ANSI code page here";
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("4.72.3110.0");  // every page goes through the file
  const std::string mark = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
  const std::string accented = "t\xC3\xA9st", japanese = "\xE6\x97\xA5\xE6\x9C\xAC";
  auto* browser = MakeBrowser();
  form->Show();
  struct Case {
    const char* name;
    std::function<bool()> show;
    std::string text;  // what the page must hold, byte for byte
  } cases[] = {
      {"the sheet preview",
       [&] { return browser->PreviewStyleSheet("." + accented + " { color: red }\r\n." + japanese + " { color: blue }\r\n", ""); },
       "Class " + accented},
      {"the rule preview", [&] { return browser->PreviewDeclarations("font-family: \"" + japanese + "\""); }, japanese},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(browser->PreviewFile().c_str());
    ASSERT_TRUE(c.show());
    const std::string page = ReadWholeFile(browser->PreviewFile());
    const size_t at = page.find(mark);
    ASSERT_NE(at, std::string::npos) << page.substr(0, 300);
    EXPECT_EQ(page.find("<html><head>"), at - 12) << "first in the head";
    EXPECT_LT(at, 1024u) << "where an engine looks for it";
    EXPECT_EQ(page.find(mark, at + 1), std::string::npos);
    EXPECT_TRUE(IsValidUtf8(page));
    EXPECT_NE(page.find(c.text), std::string::npos);
  }
  ASSERT_TRUE(browser->PreviewStyleSheet("." + accented + " { color: red }\r\n." + japanese + " { color: blue }\r\n", ""));
  gui::PumpUntilIdle();
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  std::string words;
  std::function<void(const preview::THtmlNode&)> collect = [&](const preview::THtmlNode& n) {
    if (n.IsText()) words += n.Text() + "<";
    for (const auto& k : n.Children()) collect(*k);
  };
  collect(view->Document().Root());
  EXPECT_NE(words.find("Class " + accented), std::string::npos) << words;
  EXPECT_NE(words.find("Class " + japanese), std::string::npos) << words;
  EXPECT_EQ(words.find("Content-Type"), std::string::npos) << words;
}

TEST_F(BrowserTest, ASampleRuleIsRenderedByTheOwnEngine) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  SetSetting(sidPreviewSampleText, std::string("Sample Text"));
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->PreviewDeclarations(
      "color: #C00000; background-color: #FFFF80; font: bold 28px Arial; border: 4px solid #0000FF; padding: 6px"));
  gui::PumpUntilIdle();
  const std::string file = gui::CaptureToFile(*form, "preview-sample-rule");
  TBitmap shot;
  gui::CaptureToBitmap(*form, shot);
  int yellow = 0, blue = 0, red = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) {
      TColor p = gui::PixelOf(shot, x, y);
      if (p == static_cast<TColor>(0x80FFFF)) ++yellow;
      else if (p == static_cast<TColor>(0xFF0000)) ++blue;
      else if ((p & 0xFF) > 0x90 && ((p >> 8) & 0xFF) < 0x50 && ((p >> 16) & 0xFF) < 0x50) ++red;
    }
  EXPECT_GT(yellow, 2000) << file;
  EXPECT_GT(blue, 400) << file;
  EXPECT_GT(red, 50) << file;
}

TEST_F(BrowserTest, ASheetPreviewScrollsThroughItsSamples) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  std::string sheet;
  for (int i = 0; i < 60; ++i) sheet += "p.c" + std::to_string(i) + " { color: #" + (i % 2 ? "008000" : "800000") + " }\n";
  sheet += "h1 { font-size: 24px; border-bottom: 2px dashed navy } ul li { color: purple } table td { background: #DDDDFF }";
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->PreviewStyleSheet(sheet, ""));
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "preview-sheet-top");
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  EXPECT_GT(view->Layout().Height, view->ClientHeight());
  view->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  gui::PumpUntilIdle();
  EXPECT_GT(view->ScrollY(), 0);
  gui::CaptureToFile(*form, "preview-sheet-bottom");
}

// A page that brings the view's bar in draws nothing while it loads (it comes after a pause in the
// typing, and a key waiting goes first): the bar and the page are drawn by the paint after it, and
// the bar is there once it has been.
TEST_F(BrowserTest, ABarANewPageBringsIsDrawnByThePaintAfterIt) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  if (!version.Ok()) GTEST_SKIP() << "machine key not writable";
  SetSetting(sidPreviewSampleText, std::string("Sample Text"));
  form->SetBounds(100, 100, 320, 160);
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->PreviewDeclarations("color: #000080"));
  gui::PumpUntilIdle();
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  const HWND w = view->Handle();
  ASSERT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL, 0) << "a short page needs no bar";
  // The strip at the view's right edge, where the bar comes, as it is on the screen now.
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  auto strip = [&] {
    RECT r;
    GetWindowRect(w, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    TBitmap shot;
    shot.SetSize(barWidth, height);
    BitBlt(shot.Canvas().Handle(), 0, 0, barWidth, height, TWindowDC(w, TDCArea::Whole), width - barWidth, 0, SRCCOPY);
    GdiFlush();
    std::vector<TColor> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < barWidth; ++x) pixels.push_back(gui::PixelOf(shot, x, y) & 0xFFFFFF);
    return pixels;
  };
  const std::vector<TColor> before = strip();
  auto changed = [&] {
    const std::vector<TColor> now = strip();
    int n = 0;
    for (size_t i = 0; i < now.size() && i < before.size(); ++i) n += now[i] != before[i];
    return n;
  };
  ASSERT_TRUE(browser->PreviewDeclarations("font-size: 40px; padding: 60px; color: #800000"));
  EXPECT_NE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL, 0) << "the bar is set with the page";
  EXPECT_EQ(changed(), 0) << "pixels drawn while the page loaded";
  gui::PumpUntilIdle();
  EXPECT_NE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_GT(changed(), barWidth * 4) << gui::CaptureWindowToFile(form->Handle(), "preview-bar-after-paint");
}

// The frame of the view (its bars) is drawn again only when a new page changes the bars: one page
// after another that fits as well leaves them as they were.
TEST_F(BrowserTest, BarsANewPageLeavesAsTheyWereAreNotDrawnAgain) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  if (!version.Ok()) GTEST_SKIP() << "machine key not writable";
  SetSetting(sidPreviewSampleText, std::string("Sample Text"));
  form->SetBounds(100, 100, 320, 160);
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->PreviewDeclarations("color: #000080"));
  gui::PumpUntilIdle();
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  static HWND watched;
  static int frames;
  watched = view->Handle();
  frames = 0;
  HOOKPROC count = [](int code, WPARAM w, LPARAM l) -> LRESULT {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && m->hwnd == watched && m->message == WM_NCPAINT) ++frames;
    return CallNextHookEx(nullptr, code, w, l);
  };
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, count, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  ASSERT_TRUE(browser->PreviewDeclarations("color: #800000"));
  gui::PumpUntilIdle();
  const int sameBars = frames;
  ASSERT_TRUE(browser->PreviewDeclarations("font-size: 40px; padding: 60px; color: #800000"));
  gui::PumpUntilIdle();
  const int newBar = frames - sameBars;
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(sameBars, 0) << "a page that fits as the one before drew the frame again";
  EXPECT_GT(newBar, 0) << "the bar a page brings is drawn";
  EXPECT_NE(GetWindowLongA(view->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
}

// An inline block (a button-like class) is drawn as a box with its text: border, background and the
// text inside it, where the layout put them.
TEST_F(BrowserTest, AnInlineBlockSampleIsDrawnAsABoxWithItsText) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->PreviewStyleSheet(".btn { display: inline-block; padding: 4px 10px; border: 2px solid #0000FF;"
                                         " background: #FFFF80; color: #C00000; font: bold 16px Arial }",
                                         ""));
  gui::PumpUntilIdle();
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  // The sample's box, as laid out.
  const preview::TLayoutBox* box = InlineBlockOfClass(*view, "btn");
  ASSERT_NE(box, nullptr);
  const std::string file = gui::CaptureToFile(*view, "preview-inline-block");
  TBitmap shot;
  gui::CaptureToBitmap(*view, shot);
  const preview::TBoxRect r = box->Border;
  ASSERT_LE(r.Right(), shot.Width());
  ASSERT_LE(r.Bottom(), shot.Height());
  EXPECT_EQ(gui::PixelOf(shot, r.X, r.Y + r.H / 2), static_cast<TColor>(0xFF0000)) << "the left border; " << file;
  EXPECT_EQ(gui::PixelOf(shot, r.Right() - 1, r.Y + r.H / 2), static_cast<TColor>(0xFF0000)) << file;
  EXPECT_EQ(gui::PixelOf(shot, r.X + 4, r.Y + 4), static_cast<TColor>(0x80FFFF)) << "the padding; " << file;
  int red = 0;
  for (int y = r.Y; y < r.Bottom(); ++y)
    for (int x = r.X; x < r.Right(); ++x) {
      TColor p = gui::PixelOf(shot, x, y);
      if ((p & 0xFF) > 0x90 && ((p >> 8) & 0xFF) < 0x50 && ((p >> 16) & 0xFF) < 0x50) ++red;
    }
  EXPECT_GT(red, 40) << "the text \"Class btn\" inside the box; " << file;
  EXPECT_GT(r.W, 60) << "as wide as its text";
  EXPECT_LT(r.W, view->ClientWidth() / 2) << "shrunk to its text";
}

// Once the engine has a document, a page goes straight into it, handed over rather than copied: each
// page shows what it was given, styled by its own sheet, and none goes through the temporary file.
TEST_F(BrowserTest, APageHandedToTheOwnEngineIsShownWholeAndStyledByItsSheet) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  if (!version.Ok()) GTEST_SKIP() << "machine key not writable";
  SetSetting(sidAllowBrowseStr, true);
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->CreateIEBrowser());
  ASSERT_TRUE(browser->UsingOwnEngine());
  ASSERT_TRUE(browser->CanWriteDocument());
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  const struct {
    const char* sheet;
    const char* cls;
    const char* sample;
    TColor color;
  } pages[] = {{"p.first { color: #C00000 }", "first", "Element p.first", static_cast<TColor>(0x0000C0)},
               {"h2.second { color: #00A000 }\np.third { color: #0000E0 }", "third", "Element p.third",
                static_cast<TColor>(0xE00000)}};
  for (size_t i = 0; i < std::size(pages); ++i) {
    const auto& page = pages[i];
    SCOPED_TRACE(page.sheet);
    DeleteFileA(browser->PreviewFile().c_str());
    ASSERT_TRUE(browser->PreviewStyleSheet(page.sheet, ""));
    gui::PumpUntilIdle();
    EXPECT_FALSE(FileExists(browser->PreviewFile())) << "written into the document, not through the file";
    std::string words;
    const preview::THtmlNode* sample = nullptr;
    std::function<void(const preview::THtmlNode&)> collect = [&](const preview::THtmlNode& n) {
      if (n.IsText()) words += n.Text() + "<";
      if (n.IsElement() && n.Attribute("class") == page.cls) sample = &n;
      for (const auto& c : n.Children()) collect(*c);
    };
    collect(view->Document().Root());
    EXPECT_NE(words.find(std::string(page.sample) + "<"), std::string::npos) << words;
    if (i > 0) {
      EXPECT_EQ(words.find("Element p.first<"), std::string::npos) << "the page before is gone";
    }
    ASSERT_NE(sample, nullptr);
    const preview::TComputedStyle* style = view->Styles().StyleOf(*sample);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Color, page.color);
    EXPECT_TRUE(view->Document().StyleTexts().empty()) << "the page's sheet is let go once it is read";
  }
}

// The own engine is a screen of the pane's size in the light scheme: print and dark-scheme blocks
// never apply, width blocks follow the pane as it is resized.
TEST_F(BrowserTest, MediaBlocksFollowThePanesSizeAndLeavePrintAndTheDarkSchemeOut) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  auto* browser = MakeBrowser();
  form->Show();
  ASSERT_TRUE(browser->PreviewStyleSheet(
      ".box { display: block; background: #FFFF80; padding: 20px; color: #000000 }\n"
      "@media print { .box { background: #FF0000 } }\n"
      "@media (prefers-color-scheme: dark) { .box { background: #000080 } body { background: #000000 } }\n"
      "@media screen and (min-width: 600px) { .box { background: #00FF00 } }\n"
      "@media screen and (max-width: 599px) { .box { border-left: 10px solid #0000FF } }\n"
      "@custom-media --wide (min-width: 600px);\n",
      ""));
  gui::PumpUntilIdle();
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  auto boxOf = [&]() -> const preview::TLayoutBox* {
    const preview::TLayoutBox* found = nullptr;
    std::function<void(const preview::TLayoutBox&)> find = [&](const preview::TLayoutBox& b) {
      if (b.Node && b.Node->Attribute("class") == "box") found = &b;
      for (const auto& c : b.Children) find(*c);
    };
    if (view->Layout().Root) find(*view->Layout().Root);
    return found;
  };
  struct Case {
    int formWidth;
    TColor fill, leftEdge;
  };
  // Narrow: the light fill with the narrow pane's border; wide: the wide pane's fill, no border.
  const Case cases[] = {{420, static_cast<TColor>(0x80FFFF), static_cast<TColor>(0xFF0000)},
                        {760, static_cast<TColor>(0x00FF00), static_cast<TColor>(0x00FF00)},
                        {420, static_cast<TColor>(0x80FFFF), static_cast<TColor>(0xFF0000)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formWidth);
    form->SetBounds(100, 100, c.formWidth, 300);
    gui::PumpUntilIdle();
    const preview::TLayoutBox* box = boxOf();
    ASSERT_NE(box, nullptr);
    const std::string file = gui::CaptureToFile(*view, "preview-media-" + std::to_string(c.formWidth));
    TBitmap shot;
    gui::CaptureToBitmap(*view, shot);
    const preview::TBoxRect r = box->Border;
    ASSERT_LE(r.X + 30, shot.Width());
    ASSERT_LE(r.Bottom(), shot.Height());
    EXPECT_EQ(gui::PixelOf(shot, r.X + 30, r.Y + 4), c.fill) << file;
    EXPECT_EQ(gui::PixelOf(shot, r.X + 3, r.Y + r.H / 2), c.leftEdge) << file;
    // The page's own background stays white (the dark block is not applied).
    EXPECT_EQ(gui::PixelOf(shot, shot.Width() - 30, r.Bottom() + 10), static_cast<TColor>(0xFFFFFF)) << file;
    // "@custom-media" is no selector: no sample of it.
    std::string words;
    std::function<void(const preview::THtmlNode&)> collect = [&](const preview::THtmlNode& n) {
      if (n.IsText()) words += n.Text();
      for (const auto& ch : n.Children()) collect(*ch);
    };
    collect(view->Document().Root());
    EXPECT_EQ(words.find("custom-media"), std::string::npos);
  }
}

TEST_F(BrowserTest, AFrameworkSampleDrawsItsRemCalcAndTranslucentColours) {
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  TIEVersion version("8.0.6001.18702");
  auto* browser = MakeBrowser();
  form->Show();
  // As a framework writes a button: custom properties, rem, calc() and a half-transparent fill.
  ASSERT_TRUE(browser->PreviewStyleSheet(
      ".btn { --btn-bg: rgba(0, 0, 255, 0.5); --btn-border: hsl(120, 100%, 25%); display: inline-block;"
      " padding: calc(0.25rem + 2px) 1rem; border: calc(0.0625rem + 2px) solid var(--btn-border);"
      " background-color: var(--btn-bg); color: #fff; font: 16px Arial }",
      ""));
  gui::PumpUntilIdle();
  auto* view = dynamic_cast<preview::TPreviewView*>(browser->Controls(0));
  ASSERT_TRUE(view);
  // The sample's box, as laid out.
  const preview::TLayoutBox* box = InlineBlockOfClass(*view, "btn");
  ASSERT_NE(box, nullptr);
  const std::string file = gui::CaptureToFile(*view, "preview-framework-button");
  TBitmap shot;
  gui::CaptureToBitmap(*view, shot);
  const preview::TBoxRect r = box->Border;
  ASSERT_LE(r.Right(), shot.Width());
  ASSERT_LE(r.Bottom(), shot.Height());
  EXPECT_EQ(box->Content.X - r.X, 3 + 16) << "the border and the left padding; " << file;
  EXPECT_EQ(box->Content.Y - r.Y, 3 + 6) << "the border and the top padding; " << file;
  EXPECT_EQ(gui::PixelOf(shot, r.X + 2, r.Y + r.H / 2), static_cast<TColor>(0x008000)) << "the border; " << file;
  EXPECT_EQ(gui::PixelOf(shot, r.X + 5, r.Y + 5), static_cast<TColor>(0xFF7F7F))
      << "half blue over the white page; " << file;
}

}  // namespace

namespace {

// An engine that does nothing but tell what it was asked; it reports navigations as the system
// control does.
class TRecordingEngine : public TBrowserEngine {
public:
  void SetBounds(int, int, int, int) override {}
  void SetVisible(bool) override {}
  bool WriteDocument(const std::string&) override { return false; }
  void Navigate(const std::string& url, int) override { navigated.push_back(url); }
  bool Busy() const override { return false; }
  void Stop() override {}
  bool ReportsNavigation() const override { return true; }
  std::vector<std::string> navigated;
};

class TRecordingBrowser : public TkqWebBrowser {
public:
  using TkqWebBrowser::TkqWebBrowser;
  TRecordingEngine* engine = nullptr;

protected:
  std::unique_ptr<TBrowserEngine> MakeMicrosoftEngine(std::string&) override {
    auto e = std::make_unique<TRecordingEngine>();
    engine = e.get();
    return e;
  }
};

const GUID kNoIid{};

VARIANT Bstr(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

VARIANT Long(long n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// Calls the sink as the control does: the arguments given first to last, passed last first.
void CallSink(IDispatch* sink, DISPID id, std::vector<VARIANT> args) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  EXPECT_EQ(sink->Invoke(id, kNoIid, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  for (VARIANT& v : args) VariantClear(&v);
}

}  // namespace

TEST(BrowserEventSink, TheControlsEventsReachTheEngineHandlers) {
  TRecordingEngine engine;
  std::vector<std::string> seen;
  engine.OnStatusText = [&](const std::string& t) { seen.push_back("status " + t); };
  engine.OnProgress = [&](int p, int max) { seen.push_back("progress " + std::to_string(p) + "/" + std::to_string(max)); };
  engine.OnCommandState = [&](int c, bool on) { seen.push_back("command " + std::to_string(c) + (on ? " on" : " off")); };
  engine.OnBeforeNavigate = [&](const std::string& url, bool& cancel) {
    seen.push_back("before " + url);
    cancel = url.find("blocked") != std::string::npos;
  };
  engine.OnDocumentComplete = [&](const std::string& url) { seen.push_back("complete " + url); };

  IDispatch* top = NewBrowserEventSink(engine, nullptr);  // any IUnknown stands for the control
  IDispatch* sink = NewBrowserEventSink(engine, top);
  CallSink(sink, 102, {Bstr(L"Loading")});
  CallSink(sink, 108, {Long(30), Long(100)});
  CallSink(sink, 105, {Long(1), Long(-1)});      // forward on
  CallSink(sink, 105, {Long(2), Long(0)});       // back off
  CallSink(sink, 105, {Long(-1), Long(-1)});     // "update commands": not passed on
  for (const wchar_t* address : {L"file:///c:/a.htm", L"http://blocked.example/"}) {
    VARIANT url = Bstr(address), urlRef, cancelRef;
    VariantInit(&urlRef);
    urlRef.vt = VT_BYREF | VT_VARIANT;
    urlRef.pvarVal = &url;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VariantInit(&cancelRef);
    cancelRef.vt = VT_BYREF | VT_BOOL;
    cancelRef.pboolVal = &cancel;
    VARIANT none;
    VariantInit(&none);
    std::vector<VARIANT> args{none, urlRef, none, none, none, none, cancelRef};
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, 7, 0};
    EXPECT_EQ(sink->Invoke(250, kNoIid, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(cancel != VARIANT_FALSE, std::wstring(address).find(L"blocked") != std::wstring::npos);
    VariantClear(&url);
  }
  // The document of a frame completes too: only the control's own counts.
  for (IDispatch* who : {sink, top}) {
    VARIANT disp;
    VariantInit(&disp);
    disp.vt = VT_DISPATCH;
    disp.pdispVal = who;
    who->AddRef();
    CallSink(sink, 259, {disp, Bstr(who == top ? L"top.htm" : L"frame.htm")});
  }
  CallSink(sink, 259, {Bstr(L"too few arguments")});  // a malformed call is ignored
  sink->Release();
  top->Release();
  EXPECT_EQ(seen, (std::vector<std::string>{"status Loading", "progress 30/100", "command 1 on", "command 0 off",
                                            "before file:///c:/a.htm", "before http://blocked.example/",
                                            "complete top.htm"}));
}

TEST_F(BrowserTest, EngineEventsArePassedOnExceptWhileTheEmptyPageShows) {
  auto* browser = new TRecordingBrowser(form.get());
  browser->SetParent(form.get());
  browser->SetBrowserType(kwbMicrosoft);
  std::vector<std::string> seen;
  browser->OnStatusChange = [&](TObject*, const std::string& t) { seen.push_back("status " + t); };
  browser->OnProgressChange = [&](TObject*, int p, int) { seen.push_back("progress " + std::to_string(p)); };
  browser->OnEnableCommand = [&](TObject*, int c, bool) { seen.push_back("command " + std::to_string(c)); };
  browser->OnBeforeNavigate = [&](TObject*, const std::string& url, bool&) { seen.push_back("before " + url); };
  browser->OnDocumentComplete = [&](TObject*, const std::string& url) { seen.push_back("complete " + url); };
  form->Show();
  ASSERT_TRUE(browser->CreateIEBrowser());
  ASSERT_NE(browser->engine, nullptr);
  EXPECT_TRUE(seen.empty()) << "the empty page says nothing";
  TRecordingEngine& e = *browser->engine;
  browser->Navigate("c:\\page.htm");
  EXPECT_EQ(e.navigated.back(), "c:\\page.htm");
  EXPECT_TRUE(seen.empty()) << "an engine that reports navigations is not asked for twice";
  e.OnBeforeNavigate("c:\\page.htm", *std::make_unique<bool>(false));
  e.OnStatusText("Done");
  e.OnProgress(5, 10);
  e.OnCommandState(0, true);
  e.OnDocumentComplete("c:\\page.htm");
  EXPECT_EQ(seen, (std::vector<std::string>{"before c:\\page.htm", "status Done", "progress 5", "command 0",
                                            "complete c:\\page.htm"}));
}
