// The options, welcome and about dialogs shown modally and driven through their controls; settings
// in memory, host editors' keys in a private registry key.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/window/AboutDlgs.h"
#include "app/host/HostRegistration.h"
#include "app/widgets/HtmlTextLabel.h"
#include "app/window/OptionsLite.h"
#include "app/widgets/Pictures.h"
#include "app/preview/WebBrowser.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/MsgBox.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/WebLinks.h"
#include "editor/SourceMemo.h"

namespace {

// Every registry key the tests write lies under this root, and both SetUp and TearDown remove it,
// so no test sees keys that another test or an earlier run left behind.
const std::string kTestRoot = "Software\\Kellamy\\MarvaneTest\\OptionsHosts";
// The program path the dialogs register as the host editor; the tests compare registered paths
// against it.
const std::string kProgram = "C:\\Program Files\\Kellamy\\Marvane\\mvlite2.exe";
// The App Paths key, under which a program's installed location is looked up; names are appended
// to it directly.
const std::string kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// A point of an HTML label that lies on the given anchor.
TPoint AnchorPoint(THtmlTextLabel& label, const std::string& prefix) {
  // Scans the label on a grid of every third row and every fourth column, starting one pixel in,
  // and returns the first point whose anchor begins with prefix.
  for (int y = 1; y < label.Height(); y += 3)
    for (int x = 1; x < label.Width(); x += 4)
      if (label.AnchorAt({x, y}).rfind(prefix, 0) == 0) return {x, y};
  // With no match the test fails but goes on, and the caller's click lands on the label's corner.
  ADD_FAILURE() << "no anchor " << prefix;
  return {0, 0};
}

// Settings go to an in-memory backend, host registrations go to a private key, message boxes are
// recorded in messages and answered OK, and shell opens are recorded in shell; TearDown undoes
// each of these.
class DialogsTest : public testing::Test {
protected:
  void SetUp() override {
    // From here on the dialogs read and write settings in backend, so ValueCount shows exactly
    // what OK stored.
    SetSettingsBackend(&backend);
    RegRemoveKey(kTestRoot);
    THostRegistryPlace place;
    place.UserPrefix = kTestRoot + "\\User\\";
    // Redirecting the machine root to HKEY_CURRENT_USER puts the machine-wide registrations under
    // the test root as well, where RegRemoveKey clears them.
    place.MachineRoot = HKEY_CURRENT_USER;
    place.MachinePrefix = kTestRoot + "\\Machine\\";
    SetHostRegistryPlace(place);
    SetHostEditorProgramForTests(kProgram);
    // The previous handler is kept so TearDown can restore it; answering OK lets a dialog that
    // shows a message carry on inside the modal loop.
    savedMsgBox = SetMsgBoxHandler([this](const std::string& text, const std::string&, unsigned) {
      messages.push_back(text);
      return mb::IdOK;
    });
    TfOptionsLite::WexlenPauseMs = 0;
  }
  void TearDown() override {
    // The field is static, so without this reset every later test in the process would run with no
    // pause.
    TfOptionsLite::WexlenPauseMs = 450;
    SetMsgBoxHandler(savedMsgBox);
    SetHostRegistryPlace({});
    SetHostEditorProgramForTests("");
    RegRemoveKey(kTestRoot);
    SetSettingsBackend(nullptr);
  }
  std::string User(const std::string& k) { return kTestRoot + "\\User\\" + k; }
  std::string Machine(const std::string& k) { return kTestRoot + "\\Machine\\" + k; }
  void SetStr(const std::string& path, const std::string& name, const std::string& v) {
    RegWriteValue(path, name, Variant(v));
  }
  void SetDword(const std::string& path, const std::string& name, DWORD v) {
    HKEY k;
    // Creates the key if it is missing and stores v as a four-byte REG_DWORD.
    RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(k);
  }
  std::string Str(const std::string& path, const std::string& name) {
    return RegReadValue(path, name, Variant(std::string("<none>"))).AsString();
  }
  std::string Stored(int id) {
    const TSettingLocation at = SettingLocation(id);
    return backend.Has(at.Key, at.ValueName) ? backend.Get(at.Key, at.ValueName) : "<none>";
  }
  // FrontPage with the program registered in both roots; a Pelmark edition whose CSS group has
  // another editor.
  void HostFixtures() {
    const std::string fp = kFrontPageEditorsKey;
    SetStr(User(fp), "css", "Marvane," + kProgram + ",1");
    SetStr(Machine(fp), "css", "Marvane," + kProgram + ",1");
    // One extension group for .css whose only editor, at index 0 and primary, is another program,
    // so IsPelmarkEditor starts false.
    const std::string pm = User(PelmarkRoot("Pelmark 4"));
    SetDword(pm, "Number of Groups", 1);
    SetDword(pm + "\\Extension Group0", "Number of Extensions", 1);
    SetStr(pm + "\\Extension Group0", "File Extension0", ".css");
    SetDword(pm + "\\Editor Group0", "Number of Editors", 1);
    SetStr(pm + "\\Editor Group0", "Editor Path0", "C:\\Tools\\cssed.exe");
    SetDword(pm + "\\Editor Group0", "Primary Editor", 0);
  }
  // Every change a user can make on the first two pages.
  void ChangeGeneralAndEditor(TfOptionsLite& dlg) {
    dlg.txtCssFilter->SetFocus();
    // Selecting all first makes the typed text replace the default "css" rather than add to it.
    dlg.txtCssFilter->SelectAll();
    gui::TypeText(*dlg.txtCssFilter, "css;style");
    // Clicking the label rather than the box checks that the label toggles it; the quick preview
    // ends up off, which OK stores as sidAllowBrowseStr false.
    gui::Click(*dlg.lblPreview_Quick, {40, 6});  // the label toggles its box
    gui::PressKey(*dlg.txtCssFilter, VK_TAB, ssCtrl);
    EXPECT_EQ(dlg.pgOptions->ActivePage(), dlg.tbsEditor) << "Ctrl+Tab goes to the next page";
    gui::Click(*dlg.chkShowHidden, {6, 8});
    gui::Click(*dlg.chkTabsAsSpaces, {6, 8});
    gui::PressKey(*dlg.txtTabWidth, VK_UP);
    gui::PressKey(*dlg.txtTabWidth, VK_UP);
  }

  // SetUp hands its address to the settings code, so it must outlive every dialog a test creates.
  TMemorySettingsBackend backend;
  // The address of one of the maker's numbered links.
  static std::string LinkUrl(int id) {
    std::string url;
    WebSiteURL(id, url);
    return url;
  }

  std::vector<std::string> messages;
  ShellRecorder shell;
  // Bound to the recorder's list; shell is declared above it, so it is constructed first and the
  // reference refers to a live object.
  std::vector<std::string>& opened = shell.Opened;
  TMsgBoxHandler savedMsgBox;
};

// The face the editor draws for "Arial" at 9 points: Arial where it is installed, else the system's
// stand-in, which the options name so that they say what the editor shows.
std::string DrawnArial() {
  HFONT font = CreateFontFor("Arial", 9, DEFAULT_CHARSET, nullptr, 0);
  HDC dc = GetDC(nullptr);
  // Selecting the font into a screen DC asks the system which face it actually chose; the old
  // object is selected back before the font is deleted.
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return face;
}

}  // namespace

TEST_F(DialogsTest, OptionsLoadTheSettingsAndOkStoresWhatWasChanged) {
  // Both values are set explicitly, so the change flags checked after OK come only from the
  // clicks.
  SetSetting(sidTabWidth, 4);
  SetSetting(sidShowHidden, false);
  TfOptionsLite dlg(nullptr);
  EXPECT_EQ(dlg.pgOptions->ActivePage(), dlg.tbsGeneral) << "the General page comes first";
  EXPECT_EQ(dlg.txtCssFilter->Text(), "css");
  EXPECT_TRUE(dlg.chkPreview_Quick->Checked());
  EXPECT_EQ(dlg.pnlEditFont->Caption(), " " + DrawnArial() + " 9pt");
  EXPECT_EQ(dlg.txtTabWidth->Text(), "4");
  EXPECT_FALSE(dlg.chkTabsAsSpaces->Checked()) << "tabs are kept by default";
  EXPECT_TRUE(dlg.chkAutoIndent->Checked());
  EXPECT_FALSE(dlg.GeneralChanged() || dlg.EditorChanged() || dlg.FrontPageChanged() || dlg.PelmarkChanged());

  TkqWebBrowser preview(nullptr);
  dlg.PreviewBrowser = &preview;
  const std::string hostsBefore = Str(User(kFrontPageEditorsKey), "css");
  // RunModal runs the lambda inside the modal loop and returns the result that ends it, here the
  // OK click's mrOk.
  const TModalResult r = gui::RunModal(dlg, [&] {
    ChangeGeneralAndEditor(dlg);
    gui::CaptureToFile(dlg, "options-editor");
    gui::Click(*dlg.btnOK, {30, 12});
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_TRUE(dlg.GeneralChanged());
  EXPECT_TRUE(dlg.EditorChanged());
  EXPECT_EQ(GetSetting(sidCssExtensions).AsString(), "css;style");
  EXPECT_FALSE(GetSetting(sidAllowBrowseStr).AsBool());
  EXPECT_FALSE(preview.AllowBrowseStr()) << "the preview takes the switch at once";
  EXPECT_TRUE(GetSetting(sidShowHidden).AsBool());
  EXPECT_FALSE(GetSetting(sidUseTabs).AsBool());
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 6);
  EXPECT_TRUE(GetSetting(sidAutoIndent).AsBool());
  EXPECT_EQ(Stored(sidAutoIndent), "<none>") << "an unchanged default stays out of the registry";
  EXPECT_EQ(Str(User(kFrontPageEditorsKey), "css"), hostsBefore) << "the hosts were not touched";
  EXPECT_TRUE(messages.empty());
}

// The first dialog changes every page and is closed with Escape; the second is closed unchanged
// with Enter. Neither may store a setting or touch the host keys.
TEST_F(DialogsTest, CancelAndAnUnchangedOkStoreNothing) {
  HostFixtures();
  const std::string fpUser = Str(User(kFrontPageEditorsKey), "css");
  const std::string fpMachine = Str(Machine(kFrontPageEditorsKey), "css");
  {
    TfOptionsLite dlg(nullptr);
    const TModalResult r = gui::RunModal(dlg, [&] {
      ChangeGeneralAndEditor(dlg);
      // Moves forward from the editor page to the page that holds the host boxes.
      dlg.pgOptions->SelectNextPage(true);
      gui::Click(*dlg.chkFrontPage, {6, 8});
      gui::Click(*dlg.chkPelmark, {6, 8});
      gui::PressKey(*dlg.chkPelmark, VK_ESCAPE);
    });
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(static_cast<int>(r), 2);
  }
  {
    TfOptionsLite dlg(nullptr);
    EXPECT_EQ(gui::RunModal(dlg, [&] { gui::PressKey(*dlg.txtCssFilter, VK_RETURN); }), mrOk);
  }
  EXPECT_EQ(backend.ValueCount(), 0u);
  EXPECT_EQ(Str(User(kFrontPageEditorsKey), "css"), fpUser);
  EXPECT_EQ(Str(Machine(kFrontPageEditorsKey), "css"), fpMachine);
  EXPECT_FALSE(IsPelmarkEditor());
}

TEST_F(DialogsTest, TheHostBoxesRegisterAndUnregisterOnOk) {
  HostFixtures();
  TfOptionsLite dlg(nullptr);
  EXPECT_TRUE(dlg.chkFrontPage->Checked());
  EXPECT_FALSE(dlg.chkPelmark->Checked());
  const TModalResult r = gui::RunModal(dlg, [&] {
    RECT tab{};
    // TCM_GETITEMRECT with index 2 gives the third tab's rectangle in the tab control's client
    // coordinates; clicking its centre selects the page the way a user would.
    SendMessageA(dlg.pgOptions->Handle(), TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&tab));
    gui::Click(*dlg.pgOptions, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});  // the third tab
    EXPECT_EQ(dlg.pgOptions->ActivePage(), dlg.tbsThirdParty);
    gui::Click(*dlg.htmlThirdParty, AnchorPoint(*dlg.htmlThirdParty, "thirdparty"));
    gui::Click(*dlg.chkFrontPage, {6, 8});
    gui::Click(*dlg.chkPelmark, {6, 8});
    gui::CaptureToFile(dlg, "options-third-party");
    gui::Click(*dlg.btnOK, {30, 12});
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(opened, std::vector<std::string>{LinkUrl(wlIntegration)});
  EXPECT_EQ(Str(User(kFrontPageEditorsKey), "css"), "<none>") << "gone from both roots";
  EXPECT_EQ(Str(Machine(kFrontPageEditorsKey), "css"), "<none>");
  EXPECT_TRUE(IsPelmarkEditor());
  const std::string group = User(PelmarkRoot("Pelmark 4")) + "\\Editor Group0";
  EXPECT_EQ(Str(group, "Editor Path0"), kProgram) << "the program at the front";
  EXPECT_EQ(Str(group, "Editor Path1"), "C:\\Tools\\cssed.exe") << "the other editor stays";
  EXPECT_EQ(backend.ValueCount(), 0u) << "no setting of the program changed";
}

TEST_F(DialogsTest, TheWexlenButtonRegistersTheInstalledHost) {
  TempDir dir;
  // A file holding only "MZ" stands as the installed host program, registered under the machine
  // prefix.
  SetStr(Machine(kAppPaths + "wexlen4.exe"), "", dir.Write("wexlen4.exe", "MZ"));
  const bool hadHookPath = !GetAppPath("MVHook.dll").empty();
  TfOptionsLite dlg(nullptr);
  gui::RunModal(dlg, [&] {
    dlg.pgOptions->SetActivePage(dlg.tbsThirdParty);
    // The key goes to a check box, so the button can only be reached through its accelerator.
    gui::PressKey(*dlg.chkFrontPage, 'W', ssAlt);  // the button's accelerator
    EXPECT_TRUE(dlg.btnWexlen->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    gui::PressKey(*dlg.btnWexlen, VK_ESCAPE);
  });
  EXPECT_EQ(Str(User(kWexlenRoot), "StyleEditorOleObject"), "MarvaneLite.Application");
  EXPECT_EQ(Str(User(kWexlenRoot) + "\\FileLocations", "StyleEditorEXEPath"), kProgram);
  if (!hadHookPath) RegRemoveKey(kAppPaths + "MVHook.dll", HKEY_LOCAL_MACHINE);
}

TEST_F(DialogsTest, ABoldFontIsToldAndStoredRegular) {
  TfOptionsLite dlg(nullptr);
  // The script answers the next common dialog with this callback instead of showing it; returning
  // true stands for OK.
  gui::DialogScript script({[](TCommonDialog& d) {
    auto& fd = dynamic_cast<TFontDialog&>(d);
    EXPECT_EQ(fd.Font().Name(), DrawnArial());
    EXPECT_EQ(fd.Font().Style(), 0);
    EXPECT_EQ(fd.Options & fdEffects, 0u) << "no effects part";
    fd.Font().SetName("Courier New");
    fd.Font().SetSize(12);
    // Choosing bold and italic makes OK report the one message checked below and store the font
    // regular.
    fd.Font().SetStyle(fsBold | fsItalic);
    return true;
  }});
  gui::RunModal(dlg, [&] {
    dlg.pgOptions->SetActivePage(dlg.tbsEditor);
    gui::Click(*dlg.btnEditFont, {10, 10});
    EXPECT_EQ(dlg.pnlEditFont->Caption(), " Courier New 12pt");
    gui::Click(*dlg.btnOK, {30, 12});
  });
  EXPECT_EQ(script.Shown(), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Please note that the default editor font can't be bold or italic. The selected font size "
                         "and name will be honored, but the font style will be reset to regular.");
  EXPECT_EQ(dlg.pnlEditFont->Font().Style(), 0);
  EXPECT_EQ(GetSetting(sidFontName).AsString(), "Courier New");
  EXPECT_EQ(GetSetting(sidFontSize).AsInt(), 12);
}

TEST_F(DialogsTest, TabWidthStaysBetweenOneAndSixteen) {
  struct Case {
    int start;
    WORD key;
    int presses;
    const char* shown;
  } cases[] = {{16, VK_UP, 2, "16"}, {1, VK_DOWN, 3, "1"}, {40, VK_DOWN, 1, "15"}, {8, VK_UP, 1, "9"}};
  for (const Case& c : cases) {
    SetSetting(sidTabWidth, c.start);
    TfOptionsLite dlg(nullptr);
    gui::RunModal(dlg, [&] {
      dlg.pgOptions->SetActivePage(dlg.tbsEditor);
      for (int i = 0; i < c.presses; ++i) gui::PressKey(*dlg.txtTabWidth, c.key);
      // Cancel keeps the settings unchanged; the text is read after the loop, while the dialog
      // object still lives.
      dlg.SetModalResult(mrCancel);
    });
    EXPECT_EQ(dlg.txtTabWidth->Text(), c.shown) << c.start;
  }
}

TEST_F(DialogsTest, TheGeneralPageAsShown) {
  TfOptionsLite dlg(nullptr);
  gui::RunModal(dlg, [&] {
    gui::CaptureToFile(dlg, "options-general");
    // The tab order of the page: the extensions, the quick preview box, then OK and Cancel.
    EXPECT_TRUE(dlg.txtCssFilter->Focused());
    gui::PressKey(*dlg.txtCssFilter, VK_TAB);
    EXPECT_TRUE(dlg.chkPreview_Quick->Focused());
    gui::PressKey(*dlg.chkPreview_Quick, VK_TAB);
    EXPECT_TRUE(dlg.btnOK->Focused());
    gui::PressKey(*dlg.btnOK, VK_TAB);
    EXPECT_TRUE(dlg.btnCancel->Focused());
    // The about text's web anchor opens the home address, the only one recorded.
    gui::Click(*dlg.htmlAboutLite, AnchorPoint(*dlg.htmlAboutLite, "http"));
    dlg.SetModalResult(mrCancel);
  });
  ASSERT_EQ(opened.size(), 1u);
  std::string home;
  WebSiteURL(wlHome, home);
  EXPECT_EQ(opened[0], home);
}

TEST_F(DialogsTest, WelcomeShowsItsPicturesAndOpensItsLinks) {
  TfWelcomeLiteDlg dlg(nullptr);
  EXPECT_EQ(dlg.Caption(), "Welcome to Marvane Lite!");
  EXPECT_EQ(dlg.ClientWidth(), 577);
  EXPECT_EQ(dlg.ClientHeight(), 331);
  for (TkqPicture* p : {dlg.imgLogo, dlg.imgPicture, dlg.imgMaker}) EXPECT_FALSE(p->Empty()) << p->ResourceName();
  const TModalResult r = gui::RunModal(dlg, [&] {
    gui::CaptureToFile(dlg, "welcome");
    gui::Click(*dlg.imgMaker, {20, 10});
    gui::Click(*dlg.lblURL, {5, 5});
    gui::Click(*dlg.htmlWelcome, AnchorPoint(*dlg.htmlWelcome, "http"));
    gui::PressKey(*dlg.btnOK, VK_RETURN);
  });
  EXPECT_EQ(r, mrOk);
  // The maker's picture, the address under it, then the anchor of the text.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], LinkUrl(wlHome));
  EXPECT_EQ(opened[1], LinkUrl(wlWelcome));
  // The third address comes from an anchor in the text, so only its query part is checked.
  EXPECT_NE(opened[2].find("id=1&"), std::string::npos) << opened[2];
}

TEST_F(DialogsTest, AboutShowsTheEditionOfTheRunningProgram) {
  struct Case {
    const char* program;
    bool fullInstalled;
    const char* logo;
    const char* picture;
    int secondLink;
  } cases[] = {
      {"C:\\Marvane\\MVLITE2.EXE", false, "IDB_MVLOGO_LITE", "IDB_WIZ_SELECTOR", wlEvaluationDownload},
      {"mvlite2.exe", true, "IDB_MVLOGO_LITE", "IDB_WIZ_SELECTOR", wlSupport},
      {"C:\\Marvane\\marvane2.exe", false, "IDB_MVLOGO_PRO", "IDB_WIZ_NEW_SITE", wlSupport},
  };
  TfAboutDlg dlg(nullptr);
  EXPECT_EQ(dlg.ClientWidth(), 542);
  EXPECT_EQ(dlg.BorderStyle(), TFormBorderStyle::bsNone);
  for (const Case& c : cases) {
    // Build is run again on the same dialog for each case, so each one replaces what the previous
    // case built.
    dlg.Build(c.program, c.fullInstalled);
    EXPECT_EQ(dlg.imgLogo->ResourceName(), c.logo) << c.program;
    EXPECT_EQ(dlg.imgPicture->ResourceName(), c.picture) << c.program;
    EXPECT_FALSE(dlg.imgPicture->Empty());
    const std::string html = dlg.htmlLinks->HTMLText().Text();
    // rfind with position 0 tests for a prefix: the home link and two breaks come first.
    EXPECT_EQ(html.rfind(TfAboutDlg::LinkHtml(wlHome, "Marvane Home Page") + "<br><br>", 0), 0u) << html;
    const char* text = c.secondLink == wlSupport ? "Technical Support Online" : "Download an Evaluation of Marvane Pro";
    EXPECT_NE(html.find(TfAboutDlg::LinkHtml(c.secondLink, text)), std::string::npos) << html;
  }
}

TEST_F(DialogsTest, AboutClosesOnAReleaseItSawPressedOutsideTheLinks) {
  TfAboutDlg dlg(nullptr);
  dlg.Build("mvlite2.exe", false);
  bool stillOpen = false;
  const TModalResult r = gui::RunModal(dlg, [&] {
    gui::CaptureToFile(dlg, "about");
    // A release whose press went elsewhere (the key that opened the box) leaves it open.
    PostMessageA(dlg.Handle(), WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001));
    gui::PumpUntilIdle(300);
    // A click on a link follows it and leaves the box open.
    gui::Click(*dlg.htmlLinks, AnchorPoint(*dlg.htmlLinks, "http"));
    // Read inside the loop, because the closing click sets the result.
    stillOpen = dlg.ModalResult() == mrNone;
    // A point away from the links; its release after the press closes the dialog with mrOk.
    gui::Click(dlg, {100, 200});
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(opened.size(), 1u);

  TfAboutDlg keyed(nullptr);
  // A fresh dialog shows that a key press alone, not only a click, closes it.
  EXPECT_EQ(gui::RunModal(keyed, [&] { gui::PressKey(keyed, VK_SPACE); }), mrOk) << "any key closes it";
}
