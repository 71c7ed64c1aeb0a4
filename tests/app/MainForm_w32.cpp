// The main window on a real desktop: its creation and what stops it, the pane layout kept in the
// settings, the close request with and without automation objects, the command-line file, the
// caption and the status text. Settings live in memory, the window placement under a scratch key.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

#include "GuiHarness.h"
#include "MainWindowFixture.h"
#include "app/widgets/AlignPanel.h"
#include "app/host/AutomationServer.h"
#include "app/preview/CssWebBrowser.h"
#include "app/window/EditLoop.h"
#include "app/widgets/EnhComboBox.h"
#include "app/window/MainForm.h"
#include "app/inspector/SelectorTree.h"
#include "app/widgets/SpeedButton.h"
#include "app/widgets/Splitter.h"
#include "app/widgets/StatusBar.h"
#include "app/inspector/StyleInspector.h"
#include "app/pickers/FontPicker.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/SysUtils.h"
#include "core/InstalledDefs.h"
#include "core/StyleDefs.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "editor/InsightPopup.h"
#include "editor/SourceMemo.h"
#include "editor/StyleMemo.h"

namespace {

const std::string kTestBase = "Software\\Kellamy\\MarvaneTest\\MainForm";

// A registry value of the current user as its raw bytes; empty when there is none.
std::string StoredBytes(const std::string& key, const std::string& name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  DWORD size = 0;
  std::string bytes;
  if (RegQueryValueExA(k, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    bytes.resize(size);
    if (RegQueryValueExA(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS)
      bytes.clear();
  }
  RegCloseKey(k);
  return bytes;
}

class MainFormTest : public MainWindowFixture {
protected:
  // The window is shown only where a test asks for it.
  MainFormTest() : MainWindowFixture(kTestBase, false) {}
};

}  // namespace

TEST_F(MainFormTest, TheWindowHoldsEveryPaneUnderTheClassHostsLookFor) {
  Create();
  Show();
  char cls[64] = {};
  GetClassNameA(form->Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "TfMVLiteMain");
  EXPECT_EQ(form->Caption(), "Marvane Lite 2.10");
  EXPECT_EQ(Application->Title(), "Marvane Lite");
  ASSERT_NE(StyleMemo, nullptr);
  EXPECT_TRUE(StyleMemo->Showing());
  EXPECT_EQ(StyleMemo->Parent(), form->pnlEditor);
  EXPECT_TRUE(form->kqStyleInspector->Showing());
  EXPECT_EQ(form->kqAlignInspector->HostDockSite(), form->kqDockRight) << "the default dock site";
  EXPECT_TRUE(form->PreviewPaneVisible()) << "shown by default";
  EXPECT_TRUE(form->barMainMenu->Visible());
  EXPECT_TRUE(form->barToolbar->Visible());
  EXPECT_TRUE(form->staMain->Showing());
  // The status bar lies below the preview, the preview below the editor.
  EXPECT_EQ(form->staMain->Top() + form->staMain->Height(), form->ClientHeight());
  EXPECT_EQ(form->staMain->Top(), form->kqAlignPreview->Top() + form->kqAlignPreview->Height());
  EXPECT_GE(form->kqAlignPreview->Top(), form->pnlEditor->Top() + form->pnlEditor->Height() - 1);
  // The definition of the settings is loaded and shown in the combo.
  EXPECT_EQ(form->kqStyleDefCombo->SelectedDefinitionFile(), GetSetting(sidStyleDefFile).AsString());
  EXPECT_GT(form->kqStyleDefinition->PropertyCount(), 0);
  EXPECT_TRUE(form->actViewPreview->Checked());
  EXPECT_TRUE(form->actViewInspector->Checked());
  EXPECT_FALSE(form->actDone->Visible()) << "Done and Cancel serve hosts only";
}

TEST_F(MainFormTest, TheRulePreviewLiesUnderTheInspectorGridAndShowsWhenAskedFor) {
  Create();
  Show();
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  TPanel& panel = *inspector.PreviewPanel();
  TSplitter& bar = *inspector.PreviewSplitter();
  EXPECT_EQ(panel.Parent(), form->pnlInspector) << "beside the grid, not over its rows";
  EXPECT_FALSE(panel.Visible()) << "hidden until asked for";
  EXPECT_FALSE(bar.Visible());
  EXPECT_FALSE(form->spdInspectorPreview->Down());
  const int gridHeight = inspector.Height();

  gui::Click(*form->spdInspectorPreview, {5, 5});
  EXPECT_TRUE(inspector.PreviewVisible());
  EXPECT_TRUE(panel.Visible());
  EXPECT_TRUE(GetSetting(sidShowInspectorPreview).AsBool());
  // Grid, bar and preview one under the other; the grid keeps the most of the height.
  EXPECT_EQ(inspector.Top() + inspector.Height(), bar.Top());
  EXPECT_EQ(bar.Top() + bar.Height(), panel.Top());
  EXPECT_GT(inspector.Height(), 2 * panel.Height());
  gui::CaptureToFile(*form, "main-window-rule-preview");

  gui::Click(*form->spdInspectorPreview, {5, 5});
  EXPECT_FALSE(panel.Visible());
  EXPECT_FALSE(GetSetting(sidShowInspectorPreview).AsBool());
  EXPECT_EQ(inspector.Height(), gridHeight) << "the grid takes the room back";
}

TEST_F(MainFormTest, WithoutStyleDefinitionsTheStartStopsAndKeepsTheSavedLayout) {
  TempDir empty;
  SetSetting(sidCSSDefDir, empty.Path() + "\\");
  SetSetting(sidInspectorWidth, 333);
  SetSetting(sidShowPreview, false);
  RegWriteValue(kTestBase + "\\WindowPos", "Marker", "kept");
  MsgBoxScript boxes({mb::IdOK});
  form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
  EXPECT_FALSE(form->IsInitialized());
  EXPECT_TRUE(Application->Terminated());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "No CSS definition files could be located in the directory \"" + empty.Path() +
                                       "\\\".  These files are required for Marvane to run.  To correct this error, "
                                       "please re-install Marvane.");
  EXPECT_EQ(boxes.Boxes()[0].flags & 0xF0, mb::IconError);
  form.reset();
  // The half-built window saved nothing over the user's layout.
  EXPECT_EQ(GetSetting(sidInspectorWidth).AsInt(), 333);
  EXPECT_FALSE(GetSetting(sidShowPreview).AsBool());
  EXPECT_FALSE(settings.backend.Has(kTestBase + "\\MVLite", "PreviewHeight"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (kTestBase + "\\WindowPos").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_NE(RegQueryValueExA(key, "FormData", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(MainFormTest, AHostCallWhileTheStartUpWaitsIsRefusedNotLetIntoAWindowWithoutEditor) {
  // The start-up's box runs a message loop before the editor exists: a host's call arriving there
  // is answered with an automation error.
  TempDir empty;
  SetSetting(sidCSSDefDir, empty.Path() + "\\");
  CoInitialize(nullptr);
  IApplication* app = nullptr;
  HRESULT inline_ = S_OK, block = S_OK, initialized = E_FAIL, front = S_OK;
  VARIANT_BOOL ready = VARIANT_TRUE;
  TMsgBoxHandler previous = SetMsgBoxHandler([&](const std::string&, const std::string&, unsigned) {
    if (!app) CreateApplicationObject(&app);
    if (!app) return mb::IdOK;
    BSTR text = SysAllocString(L"color: red");
    inline_ = app->EditInlineStyle(text);
    block = app->EditStyleText(text);
    initialized = app->get_Initialized(&ready);
    front = app->BringToFront();
    SysFreeString(text);
    return mb::IdOK;
  });
  form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
  SetMsgBoxHandler(previous);
  EXPECT_FALSE(form->IsInitialized());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(inline_, DISP_E_EXCEPTION);
  EXPECT_EQ(block, DISP_E_EXCEPTION);
  EXPECT_EQ(front, DISP_E_EXCEPTION);
  EXPECT_EQ(initialized, S_OK);
  EXPECT_EQ(ready, VARIANT_FALSE);
  // The refusal says why.
  BSTR text = SysAllocString(L"p {}");
  EXPECT_EQ(app->EditStyleText(text), DISP_E_EXCEPTION);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR description = nullptr;
  info->GetDescription(&description);
  EXPECT_EQ(FromBstr(description).rfind("No CSS definition files could be located", 0), 0u);
  SysFreeString(description);
  info->Release();
  SysFreeString(text);
  // The window gone, the object reaches nothing.
  form.reset();
  EXPECT_EQ(app->BringToFront(), E_UNEXPECTED);
  app->Release();
  CoUninitialize();
}

TEST_F(MainFormTest, StoredSizesAreKeptWithinTheWindow) {
  struct Case {
    int inspectorWidth, previewHeight;
    int wantInspector, wantPreview;  // -1: the window's limit
  } cases[] = {
      {10, 5, 40, 20},
      {250, 130, 250, 130},
      {100000, 100000, -1, -1},
  };
  for (const Case& c : cases) {
    SetSetting(sidInspectorWidth, c.inspectorWidth);
    SetSetting(sidPreviewHeight, c.previewHeight);
    form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
    int wantInspector = c.wantInspector < 0 ? form->ClientWidth() - 60 : c.wantInspector;
    int wantPreview = c.wantPreview < 0 ? form->ClientHeight() - 100 : c.wantPreview;
    EXPECT_EQ(form->kqAlignInspector->Width(), wantInspector) << c.inspectorWidth;
    EXPECT_EQ(form->kqAlignPreview->Height(), wantPreview) << c.previewHeight;
    form.reset();
  }
}

TEST_F(MainFormTest, TheLayoutIsSavedAtTheEndAndRestoredAtTheNextStart) {
  Create();
  Show();
  // The window first: a pane keeps its share of a window resized after it.
  form->SetBounds(70, 60, 700, 520);
  gui::PumpUntilIdle();
  form->kqAlignInspector->DockInto(*form->kqDockLeft);
  form->kqDockLeft->SetWidth(220);
  form->SetPreviewPaneVisible(false);
  gui::PumpUntilIdle();
  form.reset();
  EXPECT_EQ(GetSetting(sidInspectorDockSite).AsInt(), 0);
  EXPECT_EQ(GetSetting(sidInspectorWidth).AsInt(), 220);
  EXPECT_FALSE(GetSetting(sidShowPreview).AsBool());
  EXPECT_TRUE(GetSetting(sidShowStyleTab).AsBool());

  Create();
  Show();
  EXPECT_EQ(form->kqAlignInspector->HostDockSite(), form->kqDockLeft);
  EXPECT_EQ(form->kqAlignInspector->Width(), 220);
  EXPECT_FALSE(form->PreviewPaneVisible());
  EXPECT_FALSE(form->actViewPreview->Checked());
  EXPECT_EQ(form->Width(), 700);
  EXPECT_EQ(form->Height(), 520);
}

// The preview's height and the inspector's width in the window as it is now.
struct PaneSizes {
  int preview, inspector, clientHeight, clientWidth;
};
PaneSizes PanesOf(TfMVLiteMain& form) {
  return {form.kqAlignPreview->Height(), form.kqAlignInspector->Width(), form.ClientHeight(), form.ClientWidth()};
}

TEST_F(MainFormTest, MaximizedThePanesKeepTheirShareAndTheRestoredWindowsSizesAreStored) {
  SetSetting(sidShowPreview, true);
  Create();
  Show();
  form->SetBounds(40, 40, 640, 480);
  gui::PumpUntilIdle();
  // Sizes given in this window (as a splitter drag would).
  form->kqAlignPreview->SetHeight(95);
  form->kqAlignInspector->HostDockSite()->SetWidth(200);
  gui::PumpUntilIdle();
  const PaneSizes normal = PanesOf(*form);
  ASSERT_EQ(normal.preview, 95);
  ASSERT_EQ(normal.inspector, 200);

  ShowWindow(form->Handle(), SW_MAXIMIZE);
  gui::PumpUntilIdle();
  const PaneSizes maximized = PanesOf(*form);
  ASSERT_GT(maximized.clientHeight, normal.clientHeight + 200) << "the desktop is larger than the window";
  // Each pane its share of the larger client (to the pixel), not the ~95 pixels of the small window.
  EXPECT_NEAR(maximized.preview, 95.0 * maximized.clientHeight / normal.clientHeight, 1.0);
  EXPECT_NEAR(maximized.inspector, 200.0 * maximized.clientWidth / normal.clientWidth, 1.0);
  // The preview's rectangle is where its height says: at the bottom, above the status bar.
  RECT preview;
  GetWindowRect(form->kqAlignPreview->Handle(), &preview);
  EXPECT_EQ(preview.bottom - preview.top, maximized.preview);

  ShowWindow(form->Handle(), SW_RESTORE);
  gui::PumpUntilIdle();
  EXPECT_EQ(form->kqAlignPreview->Height(), 95) << "restored, the size the user gave";
  EXPECT_EQ(form->kqAlignInspector->Width(), 200);

  // A smaller window: a smaller preview, leaving the editor its part; larger again, its share back.
  form->SetBounds(40, 40, 640, 260);
  gui::PumpUntilIdle();
  EXPECT_NEAR(form->kqAlignPreview->Height(), 95.0 * form->ClientHeight() / normal.clientHeight, 1.0);
  EXPECT_LE(form->kqAlignPreview->Height(), std::max(20, form->ClientHeight() - 100));
  form->SetBounds(40, 40, 640, 480);
  gui::PumpUntilIdle();
  EXPECT_EQ(form->kqAlignPreview->Height(), 95);

  // A hidden inspector leaves no empty site behind when the window grows; shown, it has its share.
  form->SetInspectorVisible(false);
  ShowWindow(form->Handle(), SW_MAXIMIZE);
  gui::PumpUntilIdle();
  EXPECT_TRUE(form->kqDockRight->Collapsed());
  EXPECT_EQ(form->kqDockRight->Width(), 0);
  form->SetInspectorVisible(true);
  gui::PumpUntilIdle();
  EXPECT_NEAR(form->kqAlignInspector->Width(), 200.0 * form->ClientWidth() / normal.clientWidth, 1.0);
  ShowWindow(form->Handle(), SW_RESTORE);
  gui::PumpUntilIdle();
  EXPECT_EQ(form->kqAlignInspector->Width(), 200);

  // Closed maximized: the sizes of the restored window are stored, and come back at the next start.
  ShowWindow(form->Handle(), SW_MAXIMIZE);
  gui::PumpUntilIdle();
  form.reset();
  EXPECT_EQ(GetSetting(sidPreviewHeight).AsInt(), 95);
  EXPECT_EQ(GetSetting(sidInspectorWidth).AsInt(), 200);
  Create();
  Show();
  EXPECT_EQ(form->WindowState(), TWindowState::wsMaximized);
  EXPECT_NEAR(form->kqAlignPreview->Height(), 95.0 * form->ClientHeight() / normal.clientHeight, 1.0);
  ShowWindow(form->Handle(), SW_RESTORE);
  gui::PumpUntilIdle();
  EXPECT_EQ(form->kqAlignPreview->Height(), 95);
  EXPECT_EQ(form->kqAlignInspector->Width(), 200);
}

TEST_F(MainFormTest, ThePreviewsSplitterIsFoundByTheMouseAndADragResizesThePane) {
  SetSetting(sidShowPreview, true);
  Create();
  Show();
  form->SetBounds(40, 40, 640, 480);
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  form->kqAlignPreview->SetHeight(120);
  gui::PumpUntilIdle();
  ASSERT_EQ(form->kqAlignPreview->Height(), 120);
  TPanel* strip = form->kqAlignPreview->SplitterStrip();
  ASSERT_TRUE(strip->Visible());
  EXPECT_GE(strip->Height(), std::max(4, GetSystemMetrics(SM_CYSIZEFRAME)));
  // The strip lies on the preview's top edge, over the caption and the page.
  RECT stripRect, previewRect;
  GetWindowRect(strip->Handle(), &stripRect);
  GetWindowRect(form->kqAlignPreview->Handle(), &previewRect);
  EXPECT_EQ(stripRect.top, previewRect.top);
  EXPECT_EQ(stripRect.right - stripRect.left, previewRect.right - previewRect.left);

  // The system's mouse over the strip finds it and shows the resize cursor.
  const TPoint grab{(stripRect.left + stripRect.right) / 2, (stripRect.top + stripRect.bottom) / 2};
  gui::SendInputMouse(0, grab);
  gui::PumpUntilIdle();
  EXPECT_EQ(WindowFromPoint(POINT{grab.X, grab.Y}), strip->Handle());
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZENS));

  // Pressed, moved 60 pixels up, let go: the preview is 60 pixels taller.
  gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, grab);
  gui::PumpUntilIdle();
  for (int dy = 10; dy <= 60; dy += 10) {
    gui::SendInputMouse(0, {grab.X, grab.Y - dy});
    gui::PumpUntilIdle(300);
  }
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, {grab.X, grab.Y - 60});
  gui::PumpUntilIdle();
  EXPECT_EQ(form->kqAlignPreview->Height(), 180);

  // The dragged size is the pane's new share: maximized it grows from there, and it is stored.
  const int client = form->ClientHeight();
  ShowWindow(form->Handle(), SW_MAXIMIZE);
  gui::PumpUntilIdle();
  EXPECT_NEAR(form->kqAlignPreview->Height(), 180.0 * form->ClientHeight() / client, 1.0);
  form.reset();
  EXPECT_EQ(GetSetting(sidPreviewHeight).AsInt(), 180);
}

TEST_F(MainFormTest, TheAssignedPropertyColourIsANumberOrACssColour) {
  SetSetting(sidAssignedPropColor, "255");
  Create();
  EXPECT_EQ(form->kqStyleInspector->AssignedPropColor(), static_cast<TColor>(255));
  form.reset();
  SetSetting(sidAssignedPropColor, "green");
  Create();
  EXPECT_EQ(form->kqStyleInspector->AssignedPropColor(), static_cast<TColor>(0x008000));
}

TEST_F(MainFormTest, InlineModeNeverShowsThePreviewNorSavesItsLayout) {
  SetSetting(sidShowPreview, true);
  SetSetting(sidPreviewHeight, 140);
  Create();
  Show();
  form->SetEditMode(emInline);
  EXPECT_FALSE(form->PreviewPaneVisible());
  form->SetPreviewPaneVisible(true);
  EXPECT_FALSE(form->PreviewPaneVisible());
  EXPECT_FALSE(form->barMainMenu->Visible()) << "the menu bar is file mode's";
  EXPECT_TRUE(form->actDone->Visible());
  EXPECT_FALSE(form->actFileOpen->Visible());
  EXPECT_FALSE(GetWindowLongPtrA(form->Handle(), GWL_STYLE) & WS_MINIMIZEBOX);
  form->kqAlignPreview->SetHeight(60);
  form->SavePreviewLayout();
  EXPECT_TRUE(GetSetting(sidShowPreview).AsBool());
  EXPECT_EQ(GetSetting(sidPreviewHeight).AsInt(), 140);
  // Back in file mode the window takes its minimize button back.
  form->SetEditMode(emFile);
  EXPECT_TRUE(GetWindowLongPtrA(form->Handle(), GWL_STYLE) & WS_MINIMIZEBOX);
}

TEST_F(MainFormTest, AHostsSessionLeavesTheUsersLayoutAsItWas) {
  // The user's own layout: a maximized window, the preview shown, the inspector 250 wide on the right.
  Create();
  Show();
  form->SetWindowState(TWindowState::wsMaximized);
  form->SetPreviewPaneVisible(true);
  form->kqAlignInspector->SetWidth(250);
  form->kqDockRight->SetWidth(250);
  gui::PumpUntilIdle();
  form.reset();
  ASSERT_TRUE(GetSetting(sidShowPreview).AsBool());
  const int width = GetSetting(sidInspectorWidth).AsInt();
  const std::string placement = StoredBytes(kTestBase + "\\WindowPos", "FormData");
  ASSERT_FALSE(placement.empty());

  // COM starts the program for a host: an inline style (no preview), a block, the window resized.
  form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{"-Embedding"});
  ASSERT_TRUE(form->IsInitialized());
  EXPECT_TRUE(form->IsHostSession());
  ASSERT_TRUE(form->EditInlineText("color: red"));
  form->SetWindowState(TWindowState::wsNormal);
  form->SetBounds(30, 30, 500, 400);
  form->kqAlignInspector->SetWidth(120);
  gui::PumpUntilIdle();
  ASSERT_TRUE(form->EditBlockText("p { color: red }\r\nh1 { margin: 0 }"));
  form->SetPreviewPaneVisible(false);
  form.reset();
  EXPECT_TRUE(GetSetting(sidShowPreview).AsBool());
  EXPECT_EQ(GetSetting(sidInspectorWidth).AsInt(), width);
  EXPECT_EQ(StoredBytes(kTestBase + "\\WindowPos", "FormData"), placement);

  // The user's next start is laid out as the user left it.
  Create();
  Show();
  EXPECT_FALSE(form->IsHostSession());
  EXPECT_EQ(form->WindowState(), TWindowState::wsMaximized);
  EXPECT_TRUE(form->PreviewPaneVisible());
}

// The user's own window serves hosts' sessions (a host's style block, an inline style) and goes back
// to file mode, maximized or not: the preview pane comes back as the user had it, and the height
// stored at the end is the user's, whatever the sessions did with the pane. (A block's pane in a
// maximized window was stored at its share of the normal window: 190 came back as 93, then 45.)
TEST_F(MainFormTest, AHostsSessionInTheUsersWindowLeavesTheUsersPreviewHeight) {
  TempDir dir;
  const std::string sheet = dir.Write("file.css", "p { color: red }\r\n");
  const std::string block = "p { color: red }\r\nh1 { margin: 0 }";
  struct Case {
    const char* what;
    bool maximized;
    std::function<void(TfMVLiteMain&)> session;
    bool backInFileMode;
    bool hidden = false;  // the user hid the pane before the session
  } cases[] = {
      {"a block, the window closed in it", true, [&](TfMVLiteMain& f) { ASSERT_TRUE(f.EditBlockText(block)); }, false},
      {"two blocks", true,
       [&](TfMVLiteMain& f) {
         ASSERT_TRUE(f.EditBlockText(block));
         ASSERT_TRUE(f.EditBlockText(block));
       },
       false},
      {"an inline style, then a file", true,
       [&](TfMVLiteMain& f) {
         ASSERT_TRUE(f.EditInlineText("color: red"));
         ASSERT_TRUE(f.OpenDocument(sheet));
       },
       true},
      {"a block whose pane the user dragged, then a file", true,
       [&](TfMVLiteMain& f) {
         ASSERT_TRUE(f.EditBlockText(block));
         f.kqAlignPreview->SetHeight(60);
         gui::PumpUntilIdle();
         ASSERT_TRUE(f.OpenDocument(sheet));
       },
       true},
      {"an inline style in a normal window, closed in it", false,
       [&](TfMVLiteMain& f) { ASSERT_TRUE(f.EditInlineText("color: red")); }, false},
      {"a block while the user's pane is hidden, then a file", false,
       [&](TfMVLiteMain& f) {
         ASSERT_TRUE(f.EditBlockText(block));
         ASSERT_TRUE(f.OpenDocument(sheet));
       },
       true, true},
      {"a block while the user's pane is hidden, closed in it", true,
       [&](TfMVLiteMain& f) { ASSERT_TRUE(f.EditBlockText(block)); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegRemoveKey(kTestBase + "\\WindowPos");
    SetSetting(sidPreviewHeight, 190);
    SetSetting(sidShowPreview, true);
    Create();
    Show();
    if (c.maximized) form->SetWindowState(TWindowState::wsMaximized);
    gui::PumpUntilIdle();
    ASSERT_TRUE(form->PreviewPaneVisible());
    const int filePane = form->kqAlignPreview->Height();
    if (!c.maximized) {
      EXPECT_EQ(filePane, 190);
    }
    if (c.hidden) form->SetPreviewPaneVisible(false);
    c.session(*form);
    gui::PumpUntilIdle();
    if (c.backInFileMode) {
      EXPECT_EQ(form->EditMode(), emFile);
      EXPECT_EQ(form->PreviewPaneVisible(), !c.hidden);
      EXPECT_EQ(form->kqAlignPreview->Height(), filePane);
    }
    form.reset();
    EXPECT_EQ(GetSetting(sidPreviewHeight).AsInt(), 190);
    EXPECT_EQ(GetSetting(sidShowPreview).AsBool(), !c.hidden);
  }
}

// Uninstalled while it ran (its program file deleted or renamed, or left for the system's restart):
// the uninstaller removed the settings, and the end of the run stores none of them again, neither the
// window's layout and placement nor the shared pickers' sizes. With its file there, it stores them;
// so it does when its file was left for the restart before it started (an earlier uninstall, then a
// new installation).
TEST_F(MainFormTest, AProgramWhoseInstallationWentStoresNothingAtItsEnd) {
  enum When { Never, BeforeTheStart, WhileItRuns };
  const struct Case {
    const char* what;
    When deleted, leftForTheRestart;
    bool stores;
  } cases[] = {
      {"installation there", Never, Never, true},
      {"program file deleted", WhileItRuns, Never, false},
      {"program file left for the restart", Never, WhileItRuns, false},
      {"left for the restart by an earlier uninstall", Never, BeforeTheStart, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegRemoveKey(kTestBase + "\\WindowPos");
    SetSetting(sidPreviewHeight, SettingDefault(sidPreviewHeight));
    ASSERT_FALSE(settings.backend.Has(kTestBase + "\\MVLite", "PreviewHeight"));
    const std::string program = dir.Write(std::string(c.what) + ".exe", "MZ");
    std::unique_ptr<RemovalAtRestart> left;
    auto leaveForTheRestart = [&] {
      left = std::make_unique<RemovalAtRestart>(program);
      return left->Left();
    };
    if (c.leftForTheRestart == BeforeTheStart && !leaveForTheRestart()) GTEST_SKIP() << "no right to leave a file for the restart";
    Create();
    Show();
    form->InstalledProgram = TProgramFileWatch(program);
    form->SetPreviewPaneVisible(true);
    form->kqAlignPreview->SetHeight(123);
    gui::PumpUntilIdle();
    ASSERT_EQ(form->kqAlignPreview->Height(), 123);
    FontPicker(false)->SetBounds(0, 0, 260, 250);
    if (c.deleted == WhileItRuns) {
      ASSERT_TRUE(DeleteFileA(program.c_str()));
    }
    if (c.leftForTheRestart == WhileItRuns && !leaveForTheRestart()) GTEST_SKIP() << "no right to leave a file for the restart";
    form.reset();
    FreeFontPicker();
    EXPECT_EQ(settings.backend.Has(kTestBase + "\\MVLite", "PreviewHeight"), c.stores);
    EXPECT_EQ(StoredBytes(kTestBase + "\\WindowPos", "FormData").empty(), !c.stores);
    EXPECT_EQ(StoredBytes(kTestBase + "\\WindowPos\\FontPicker", "Width").empty(), !c.stores);
    if (c.stores) {
      EXPECT_EQ(GetSetting(sidPreviewHeight).AsInt(), 123);
    }
    EXPECT_EQ(StoringSettings(), c.stores);
    // The next run stores again, as a new start does.
    SetSettingsBaseKey(kTestBase);
  }
}

TEST_F(MainFormTest, TheUsersPreviewComesBackAfterAnInlineStyle) {
  SetSetting(sidShowPreview, true);
  Create();
  Show();
  ASSERT_TRUE(form->PreviewPaneVisible());
  // A host's inline style has no preview; the user's next file has it again, and it is stored so.
  form->SetEditMode(emInline);
  EXPECT_FALSE(form->PreviewPaneVisible());
  form->SetEditMode(emFile);
  EXPECT_TRUE(form->PreviewPaneVisible());
  EXPECT_TRUE(form->actViewPreview->Checked());
  form->SetEditMode(emInline);
  form->SetEditMode(emFile);
  form.reset();
  EXPECT_TRUE(GetSetting(sidShowPreview).AsBool());
}

TEST_F(MainFormTest, ACommandLineFileThatIsNotThereIsToldAndTheProgramGoesOn) {
  Create();
  Show();
  MsgBoxScript boxes({mb::IdOK});
  form->OpenCommandLineFile({"C:\\no\\such\\sheet.css"});
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("C:\\no\\such\\sheet.css"), std::string::npos);
  EXPECT_TRUE(form->IsInitialized());
  EXPECT_TRUE(form->Running());
  EXPECT_EQ(form->DocumentFileName(), "");
  EXPECT_EQ(form->Caption(), "Marvane Lite 2.10");
}

TEST_F(MainFormTest, ACommandLineFileSplitAtItsBlankIsOpenedWhole) {
  TempDir dir;
  std::string file = dir.Write("my sheet.css", "h1 { color: navy }\r\n");
  size_t blank = file.find("my sheet");
  std::string first = file.substr(0, blank + 2), second = file.substr(blank + 3);
  Create();
  Show();
  form->OpenCommandLineFile({first, second, "/x"});
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color: navy }\r\n");
  EXPECT_TRUE(EndsText("my sheet.css", form->DocumentFileName()));
  EXPECT_EQ(form->Caption(), "Marvane Lite 2.10 [" + form->DocumentFileName() + "]");
  EXPECT_EQ(Application->Title(), "my sheet.css - Marvane Lite");
  EXPECT_FALSE(StyleMemo->Modified());
}

TEST_F(MainFormTest, CloseRequestsWithAndWithoutAutomationObjects) {
  Create();
  Show();
  // An unsaved change: file mode asks to save it (No keeps nothing, Cancel stops the close).
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("p { }");
  ASSERT_TRUE(StyleMemo->Modified());
  // A host holds an object: the window never closes; a save question answered with Cancel keeps the
  // host's call waiting.
  IApplication* app = nullptr;
  ASSERT_EQ(CreateApplicationObject(&app), S_OK);
  {
    MsgBoxScript boxes({mb::IdCancel});
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(form->Running());
  }
  // Yes or No ends the host's call; the window stays open while the host holds it (a close only ends
  // the current edit). The declined save leaves the text unsaved.
  {
    MsgBoxScript boxes({mb::IdNo});
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(StyleMemo->Modified());
    EXPECT_TRUE(form->ClosesWhenHostsLetGo()) << "the user asked it to close";
  }
  // The user types on: the next close asks again, for the text as it is now.
  StyleMemo->ReplaceSelection("/* more */");
  {
    MsgBoxScript boxes({mb::IdNo});
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "a changed text is asked about again";
  }
  // The hosts let go of the window the user closed: it goes without asking a second time.
  {
    MsgBoxScript boxes;
    app->Release();
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_EQ(CreateApplicationObject(&app), S_OK);
  }
  form->Show();
  StyleMemo->ReplaceSelection("h1 { }");
  ASSERT_TRUE(StyleMemo->Modified());
  // In a host mode closing without Done cancels the edit.
  form->SetEditMode(emBlock);
  EXPECT_FALSE(form->CloseQuery());
  EXPECT_TRUE(form->Cancelled());
  app->Release();
  // Without objects file mode asks. So does a host mode whose edits nobody took: the text becomes a
  // new sheet of the user's (Cancel keeps it open as one); a host mode without such edits closes
  // without asking.
  form->SetEditMode(emFile);
  StyleMemo->ReplaceSelection("p { }");
  {
    MsgBoxScript boxes({mb::IdCancel, mb::IdNo});
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_TRUE(form->CloseQuery());
  }
  form->SetEditMode(emInline);
  {
    MsgBoxScript boxes({mb::IdCancel});
    EXPECT_FALSE(form->CloseQuery());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to this new document?");
    EXPECT_EQ(form->EditMode(), emFile);
    EXPECT_TRUE(StyleMemo->Modified());
  }
  StyleMemo->Document().UndoLog().MarkSaved();
  form->SetEditMode(emInline);
  {
    MsgBoxScript boxes;
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(MainFormTest, AStyleDefinitionThatIsMissingFallsBackAndOneThatDoesNotLoadChangesNothing) {
  Create();
  const std::string level1 = StyleDefinitionFileName("CSS Level 1");
  const std::string level2 = StyleDefinitionFileName("CSS Level 2");
  auto expectInUse = [&](const std::string& file, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(GetSetting(sidStyleDefFile).AsString(), file);
    EXPECT_EQ(form->kqStyleDefCombo->SelectedDefinitionFile(), file);
    EXPECT_EQ(form->kqStyleDefinition->FileName, file);
    EXPECT_EQ(form->kqStyleInspector->StyleDefinition(), form->kqStyleDefinition);
  };
  form->LoadStyleDefinition(level2);
  expectInUse(level2, "a definition chosen");

  TempDir dir;
  form->LoadStyleDefinition(dir.Write("broken.def", "no [definition] here\n\x01\x02\n"));
  expectInUse(level2, "a file that is no definition keeps the one in use");

  form->LoadStyleDefinition(dir.File("gone.def"));
  expectInUse(level1, "a file that is not there: the first level of CSS");
}

TEST_F(MainFormTest, AStatusTextWithALifetimeClearsItself) {
  Create();
  Show();
  form->SetStatusText("Document saved.", 1);
  EXPECT_EQ(form->StatusText(), "Document saved.");
  EXPECT_TRUE(form->tmrStatus->Enabled());
  EXPECT_TRUE(gui::PumpUntil([&] { return form->StatusText().empty(); }, 3000));
  EXPECT_FALSE(form->tmrStatus->Enabled());
  form->SetStatusText("stays", 0);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(form->StatusText(), "stays");
}

TEST_F(MainFormTest, TheSelectorTreesJumpLandsInsideTheRuleTheEditorFinds) {
  Create();
  Show();
  const std::string sheet =
      "/* see p, h1 */\r\n"
      "p { color: red }\r\n"
      "@media print {\r\n"
      "\th1 { margin: 0 }\r\n"
      "}\r\n";
  StyleMemo->SetText(sheet);
  struct Case {
    const char* selector;
    const char* ruleText;  // the rule's selector and "{" as they stand in the sheet
    const char* property;
    const char* value;
  };
  // What the selector tree calls when a selector is chosen in it.
  ASSERT_NE(form->kqSelectorTree->Editor(), nullptr);
  TkqSelectorTreeEditor& tree = *form->kqSelectorTree->Editor();
  for (const Case c : {Case{"p", "p {", "color", "red"}, Case{"h1", "\th1 {", "margin", "0"}}) {
    SCOPED_TRACE(c.selector);
    StyleMemo->SetSelection(0, 0);
    ASSERT_TRUE(tree.GotoSelectorRule(c.selector, false));
    // Right behind the rule's "{", not in the comment; the rule is marked and shown in the inspector.
    const size_t open = sheet.find(c.ruleText) + std::string(c.ruleText).size();
    EXPECT_EQ(StyleMemo->Model().ToExternal(StyleMemo->CaretOffset()), static_cast<int32_t>(open));
    EXPECT_TRUE(StyleMemo->RuleMarked());
    gui::PumpUntilIdle();
    EXPECT_EQ(form->kqStyleInspector->Model().Rule().GetValue(c.property), c.value);
  }
  EXPECT_FALSE(tree.GotoSelectorRule("see", false)) << "a word of a comment is no selector";
}

namespace {
// The node of a selector in the tree; null when it lists none.
TgxTreeListNode* SelectorNode(TkqSelectorTree& tree, const std::string& selector) {
  for (TgxTreeListNode* root : {tree.ElementsRoot(), tree.ClassesRoot(), tree.IDsRoot()})
    for (int i = 0; root && i < root->Count(); ++i)
      if (tree.SelectorOf(root->Items(i)) == selector) return root->Items(i);
  return nullptr;
}
}  // namespace

TEST_F(MainFormTest, ChoosingANestedSelectorInTheTreeMovesTheEditorToTheNestedRuleAsWritten) {
  Create();
  Show();
  ASSERT_TRUE(form->OpenDocument(FixturePath("sheets\\nesting.css")));
  form->pgInspector->SetActivePage(form->tbsSelectors);
  form->RefreshSelectorTree();
  gui::PumpUntilIdle();
  TkqSelectorTree& tree = *form->kqSelectorTree;
  const std::string text = StyleMemo->GetText();
  struct Case {
    const char* selector;  // as the tree lists it
    const char* written;   // the rule's selector as it stands in the sheet (the first such rule)
  };
  // The caret lands right behind the "{" of the rule written so.
  const Case cases[] = {
      // ".card .title" is written as it is in the @container block too: the nested rule comes first.
      {".card .title", "& .title"},
      {".card:hover", "&:hover"},
      {".card > p", "> p"},
      {".dark .card", ".dark &"},
      {"nav a span, nav button span", "& span"},
      {".card", ".card"},
      {"nav a, nav button", "nav a, nav button"},
      {":is(.alert, .notice) p", ":is(.alert, .notice) p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    StyleMemo->SetSelection(0, 0);
    tree.GoToSelector("");
    TgxTreeListNode* node = SelectorNode(tree, c.selector);
    ASSERT_NE(node, nullptr);
    node->SetFocused(true);
    gui::PumpUntilIdle();
    const size_t open = text.find(std::string(c.written) + " {") + std::string(c.written).size() + 2;
    EXPECT_EQ(StyleMemo->Model().ToExternal(StyleMemo->CaretOffset()), static_cast<int32_t>(open));
    EXPECT_TRUE(StyleMemo->RuleMarked());
  }
}

TEST_F(MainFormTest, AJumpToASelectorPassesOverANestedRuleWrittenTheSame) {
  Create();
  Show();
  const std::string sheet =
      ".list {\r\n"
      "\t.item { color: red; }\r\n"
      "}\r\n"
      ".item { color: blue; }\r\n"
      ".list {\r\n"
      "\t.item { color: green; }\r\n"
      "}\r\n";
  StyleMemo->SetText(sheet);
  TkqSelectorTreeEditor& tree = *form->kqSelectorTree->Editor();
  struct Case {
    const char* selector;
    size_t open;  // where the caret lands: right behind the rule's "{"
    const char* value;
  };
  const size_t nested = sheet.find(".item {") + 7, plain = sheet.find("\n.item {") + 8;
  for (const Case c : {Case{".item", plain, "blue"}, Case{".list .item", nested, "red"}}) {
    SCOPED_TRACE(c.selector);
    StyleMemo->SetSelection(0, 0);
    ASSERT_TRUE(tree.GotoSelectorRule(c.selector, false));
    EXPECT_EQ(StyleMemo->Model().ToExternal(StyleMemo->CaretOffset()), static_cast<int32_t>(c.open));
    gui::PumpUntilIdle();
    EXPECT_EQ(form->kqStyleInspector->Model().Rule().GetValue("color"), c.value);
  }
  // Selected whole: from the nested rule's own selector to its "}".
  ASSERT_TRUE(StyleMemo->GotoSelectorRule(".list .item", true));
  const size_t from = sheet.find(".item {");
  EXPECT_EQ(StyleMemo->Model().ToExternal(StyleMemo->SelStart()), static_cast<int32_t>(from));
  EXPECT_EQ(StyleMemo->Model().ToExternal(StyleMemo->SelEnd()), static_cast<int32_t>(sheet.find('}', from) + 1));
}

TEST_F(MainFormTest, ThePreviewBackAtTheBottomStartsItsEngineAfreshAndShowsTheSheetAgain) {
  SetSetting(sidShowPreview, true);
  Create();
  Show();
  StyleMemo->SetText("p.note { color: red }");
  form->RefreshPreview();
  ASSERT_TRUE(form->kqBrowsePreview->HasBrowserEngine());
  DeleteFileA(form->kqBrowsePreview->PreviewFile().c_str());
  int completed = 0;
  form->kqBrowsePreview->OnDocumentComplete = [&](TObject*, const std::string&) { ++completed; };
  // What the pane reports once it floated or docked again and stands at the bottom.
  ASSERT_EQ(form->kqAlignPreview->Align(), TAlign::alBottom);
  ASSERT_TRUE(form->kqAlignPreview->OnEndDock);
  form->kqAlignPreview->OnEndDock(form->kqAlignPreview);
  EXPECT_TRUE(form->kqBrowsePreview->HasBrowserEngine());
  EXPECT_GE(completed, 1) << "the sheet shown again";
  EXPECT_NE(ReadWholeFile(form->kqBrowsePreview->PreviewFile()).find("Element p.note"), std::string::npos)
      << "a new engine takes its first page from the file";
}

TEST_F(MainFormTest, TheDoubleBufferSettingBuffersTheInspectorsPages) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    SetSetting(sidDoubleBuffer, on);
    Create();
    Show();
    EXPECT_EQ((GetWindowLongPtrA(form->pgInspector->Handle(), GWL_EXSTYLE) & WS_EX_COMPOSITED) != 0, on);
    form.reset();
    gui::PumpUntilIdle(200);
  }
}

TEST_F(MainFormTest, TheHelpKeyOpensTheContents) {
  ShellRecorder shell;
  Create();
  Show();
  MSG msg{form->Handle(), WM_KEYUP, VK_HELP, 0, 0, {}};
  bool handled = false;
  Application->OnMessage(msg, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_F1));
  msg.message = WM_KEYDOWN;
  handled = false;
  Application->OnMessage(msg, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(shell.HelpTopics, (std::vector<ShellRecorder::HelpTopic>{{300, "DefaultWin"}}));
}

TEST_F(MainFormTest, AShippedTemplateOpenInTheProgram) {
  SetSetting(sidPreviewHeight, 170);
  Create();
  Show();
  ASSERT_TRUE(form->OpenDocument(FixturePath("..\\..\\data\\user\\templates\\sample.css")));
  // The caret inside the first rule: the inspector shows its declarations.
  std::string text = StyleMemo->GetText();
  size_t brace = text.find('{');
  ASSERT_NE(brace, std::string::npos);
  StyleMemo->SetSelection(StyleMemo->Model().FromExternal(static_cast<int32_t>(brace + 1)),
                          StyleMemo->Model().FromExternal(static_cast<int32_t>(brace + 1)));
  form->LoadRuleAtCaret();
  gui::PumpUntilIdle();
  EXPECT_TRUE(form->kqStyleInspector->Enabled());
  gui::CaptureToFile(*form, "main-window-template");
  form->pgInspector->SetActivePage(form->tbsSelectors);
  form->RefreshSelectorTree();
  gui::PumpUntilIdle();
  EXPECT_NE(form->kqSelectorTree->ElementsRoot(), nullptr);
  gui::CaptureToFile(*form, "main-window-selectors");
}

TEST_F(MainFormTest, TheEditorTracksFoldsAndMarksTheRulesOfTheSheet) {
  SetSetting(sidPreviewHeight, 170);
  SetSetting(sidEnableRuleCollapsing, true);
  SetSetting(sidShowGutter, true);
  SetSetting(sidAutoCompleteBraces, true);
  SetSetting(sidRuleMarkColor, 0x00C0FFFF);
  Create();
  Show();
  ASSERT_TRUE(form->OpenDocument(FixturePath("..\\..\\data\\user\\templates\\sample.css")));
  // The settings reached the editor; it validates against the window's definition.
  EXPECT_TRUE(StyleMemo->AllowRuleCollapse());
  EXPECT_TRUE(StyleMemo->AutoCompleteBraces);
  EXPECT_TRUE(StyleMemo->AllowPropertyHelp);
  EXPECT_FALSE(StyleMemo->AutoReplaceEnabled);
  EXPECT_EQ(StyleMemo->RuleMarkColor(), static_cast<TColor>(0x00C0FFFF));
  EXPECT_EQ(StyleMemo->StyleDefinition(), form->kqStyleDefinition);
  EXPECT_TRUE(StyleMemo->NotifyOnRuleEnterExit);

  // The caret going into a rule loads it into the inspector; out of every rule empties it.
  auto offsetOf = [](const std::string& what) {
    const std::string text = StyleMemo->GetText();
    return StyleMemo->Model().FromExternal(static_cast<int32_t>(text.find(what)));
  };
  // (The inspector follows the caret once the editor rests.)
  auto inspectorAfterPause = [this] {
    EXPECT_TRUE(gui::PumpUntil([this] { return form->EditLoop().Pending() == 0; }));
    return form->kqStyleInspector->Enabled();
  };
  StyleMemo->SetCaretPosition(offsetOf("padding: 1em"));
  EXPECT_TRUE(inspectorAfterPause());
  StyleMemo->SetCaretPosition(0);
  EXPECT_FALSE(inspectorAfterPause());

  // A rule folded behind its marker and another marked, as the user sees them.
  StyleMemo->SetCaretPosition(offsetOf("h1, h2, h3"));
  ASSERT_TRUE(StyleMemo->CollapseNextRule());
  StyleMemo->SetCaretPosition(offsetOf("border: 1px"));
  StyleMemo->MarkCurrentRule();
  ASSERT_TRUE(StyleMemo->RuleMarked());
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "main-window-style-memo");
  EXPECT_EQ(StyleMemo->Store().Regions()->Items.Count(), 1u);
}

TEST_F(MainFormTest, CtrlSpaceOpensTheCompletionListBelowTheCaretAndEnterTakesTheEntry) {
  SetSetting(sidInsightDelay, 1500);
  Create();
  Show();
  ASSERT_NE(StyleInsight, nullptr);
  EXPECT_EQ(StyleInsight->StyleDefinition(), form->kqStyleDefinition);
  EXPECT_EQ(StyleInsight->Delay(), 1500);
  SetForegroundWindow(form->Handle());
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  auto type = [](const std::string& text) {
    for (char c : text) {
      const SHORT scan = VkKeyScanA(c);
      TShiftState shift = 0;
      if (scan & 0x100) shift = ssShift;
      gui::SendInputKey(static_cast<WORD>(scan & 0xFF), shift);
    }
    gui::PumpUntilIdle();
  };
  // The user types a property and a colon into a rule, then asks for the list.
  StyleMemo->SetText("h1 {  }");
  StyleMemo->SetCaretPosition(5);
  type("color:");
  ASSERT_EQ(StyleMemo->GetText(), "h1 { color: }");
  gui::SendInputKey(VK_SPACE, ssCtrl);
  ASSERT_TRUE(gui::PumpUntil([] { return StyleInsight->Showing(); }, 5000));
  EXPECT_EQ(StyleInsight->Mode(), TkqStyleInsightModel::smValues);
  EXPECT_EQ(StyleInsight->PropertyName(), "color");
  auto hasEntry = [](const std::string& text) {
    for (int i = 0; i < StyleInsight->Count(); ++i)
      if (StyleInsight->Items()[i] == text) return true;
    return false;
  };
  EXPECT_TRUE(hasEntry("Red"));
  EXPECT_FALSE(hasEntry("bold"));
  // Under the caret's line, at the caret.
  const TPoint caret = StyleMemo->PointFromOffset(StyleMemo->CaretOffset());
  POINT screen{caret.X, caret.Y};
  ClientToScreen(StyleMemo->Handle(), &screen);
  RECT list{};
  GetWindowRect(StyleInsight->Handle(), &list);
  EXPECT_EQ(list.left, screen.x);
  EXPECT_GE(list.top, screen.y + StyleMemo->LineHeight());
  EXPECT_LT(list.top, screen.y + 3 * StyleMemo->LineHeight() + 8);
  EXPECT_EQ(GetFocus(), StyleMemo->Handle());
  gui::CaptureWindowToFile(form->Handle(), "main-window-insight");

  // Typing narrows the list; Enter puts in the rest of the entry and the ";".
  type("re");
  ASSERT_GE(StyleInsight->ItemIndex(), 0);
  EXPECT_EQ(StyleInsight->Items()[StyleInsight->ItemIndex()], "Red");
  gui::SendInputKey(VK_RETURN);
  gui::PumpUntilIdle();
  EXPECT_FALSE(StyleInsight->Showing());
  EXPECT_EQ(StyleMemo->GetText(), "h1 { color:red; }");
}

TEST_F(MainFormTest, CtrlSpaceAfterAPartOfANameNarrowsToItAndEnterAtOnceTakesTheFirstEntry) {
  Create();
  Show();
  ASSERT_NE(StyleInsight, nullptr);
  SetForegroundWindow(form->Handle());
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  auto firstProperty = [](const std::string& prefix) {
    for (int i = 0; i < StyleInsight->Count(); ++i)
      if (StyleInsight->Items()[i].rfind(prefix, 0) == 0) return StyleInsight->Items()[i];
    return std::string();
  };
  struct Case {
    const char* name;
    std::string text;  // the caret at its end
    std::string typed; // the part of a name before the caret
  };
  const Case cases[] = {
      {"right after the brace", "h1 {", ""},
      {"a part of a name at a line's start", "h1 {\r\nbackg", "backg"},
      {"a part of a name after a declaration", "h1 { margin: 0; PADD", "PADD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyleInsight->Hide();  // the values the last entry asked for
    StyleMemo->SetText(c.text);
    StyleMemo->SetCaretPosition(StyleMemo->Model().TextLength());
    gui::PumpUntilIdle();
    gui::SendInputKey(VK_SPACE, ssCtrl);
    ASSERT_TRUE(gui::PumpUntil([] { return StyleInsight->Showing(); }, 5000));
    EXPECT_EQ(StyleInsight->Mode(), TkqStyleInsightModel::smProperties);
    // Enter at once takes the entry selected: the first that begins with what was typed.
    ASSERT_GE(StyleInsight->ItemIndex(), 0);
    std::string lower = c.typed;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string entry = firstProperty(lower);
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(StyleInsight->Items()[StyleInsight->ItemIndex()], entry);
    if (!c.typed.empty()) gui::CaptureWindowToFile(form->Handle(), "main-window-insight-narrowed");
    gui::SendInputKey(VK_RETURN);
    gui::PumpUntilIdle();
    EXPECT_FALSE(StyleInsight->Showing());
    // Only the rest of the name goes in, and no line break.
    EXPECT_EQ(StyleMemo->GetText(), c.text + entry.substr(c.typed.size()) + ": ");
  }
  // Nothing begins with what was typed: no list.
  StyleInsight->Hide();
  StyleMemo->SetText("h1 { zzzq");
  StyleMemo->SetCaretPosition(StyleMemo->Model().TextLength());
  gui::SendInputKey(VK_SPACE, ssCtrl);
  gui::PumpUntilIdle();
  EXPECT_FALSE(StyleInsight->Showing());
}

TEST_F(MainFormTest, TheMouseWheelScrollsTheEditorUnlessTheSettingSaysOtherwise) {
  Create();
  Show();
  std::string sheet;
  for (int i = 0; i < 200; ++i) sheet += ".r" + std::to_string(i) + " { margin: 0 }\r\n";
  StyleMemo->SetText(sheet);
  SetForegroundWindow(form->Handle());
  StyleMemo->SetFocus();
  gui::PumpUntilIdle();
  // A turn of the wheel over the editor, through the system's input as a person's mouse sends it.
  auto wheel = [](int notches) {
    RECT r{};
    GetWindowRect(StyleMemo->Handle(), &r);
    INPUT in = gui::MouseInputAt(MOUSEEVENTF_WHEEL, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    in.mi.mouseData = static_cast<DWORD>(-notches * WHEEL_DELTA);
    SendInput(1, &in, sizeof in);
    gui::PumpUntilIdle();
  };
  // The setting's default: the wheel is not ignored.
  EXPECT_FALSE(GetSetting(sidIgnoreWheelEvents).AsBool());
  ASSERT_EQ(StyleMemo->TopLine(), 0);
  wheel(2);
  EXPECT_GT(StyleMemo->TopLine(), 0) << "the wheel scrolled the editor down";
  const int32_t down = StyleMemo->TopLine();
  wheel(-1);
  EXPECT_LT(StyleMemo->TopLine(), down);
  EXPECT_GT(StyleMemo->TopLine(), 0);
  // Switched on, the editor leaves the wheel alone.
  SetSetting(sidIgnoreWheelEvents, true);
  form->ApplyEditorSettings();
  const int32_t kept = StyleMemo->TopLine();
  wheel(3);
  EXPECT_EQ(StyleMemo->TopLine(), kept);
  SetSetting(sidIgnoreWheelEvents, false);
}
