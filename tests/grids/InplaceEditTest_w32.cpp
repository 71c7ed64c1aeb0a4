// In-place editing on real windows: an editor shown over a cell of a container, the keys it keeps
// and the ones it passes on, Escape and Enter, the mask editor's validation, a drop-down closed by a
// click elsewhere, and the hint window.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "classlib/StdCtrls.h"
#include "grids/InplaceEdit.h"
#include "grids/InplaceTextEdit.h"
#include "grids/MaskEdit.h"

namespace {

// A container with one cell; it records what the editor hands it.
class CellContainer : public TCustomgxContainer {
public:
  using TCustomgxContainer::TCustomgxContainer;
  std::string text = "cell", mask;
  bool canModify = true, acceptKeys = true, immediate = false;
  int border = 0;
  std::vector<WORD> ownKeys, editKeys;
  std::string pressed;
  int dblClicks = 0;
  static constexpr TRect cell{20, 20, 140, 38};

  std::string GetEditText() override { return text; }
  std::string GetEditMask() override { return mask; }
  bool CanEditModify() override { return canModify; }
  bool CanEditAcceptKey(char) override { return acceptKeys; }
  bool IsImmediateEditor() override { return immediate; }
  int GetEditBorderStyle() override { return border; }
  TColor GetEditColor() override { return clYellow; }
  void EditKeyDown(WORD& key, TShiftState shift) override {
    editKeys.push_back(key);
    TCustomgxContainer::EditKeyDown(key, shift);
  }

protected:
  void KeyDown(WORD& key, TShiftState shift) override {
    ownKeys.push_back(key);
    TCustomgxContainer::KeyDown(key, shift);
  }
  void KeyPress(char& key) override { pressed += key; }
  void DblClick() override { ++dblClicks; }
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush().SetColor(clWindow);
    c.FillRect(ClientRect());
    c.Pen().SetColor(clSilver);
    for (int y = 20; y <= 120; y += 18) {
      c.MoveTo(0, y);
      c.LineTo(Width(), y);
    }
    c.MoveTo(140, 0);
    c.LineTo(140, Height());
  }
};

class InplaceEditTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 360, 260);
    container = new CellContainer(form.get());
    container->SetParent(form.get());
    container->SetBounds(10, 10, 300, 160);
    container->SetTabStop(true);
    button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 180, 80, 25);
    button->OnClick = [this](TObject*) { ++buttonClicks; };
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(120, 180, 100, 21);
    Application->OnException = [this](TObject*, const std::exception& e) { errors.push_back(e.what()); };
  }
  void TearDown() override {
    Application->OnException = nullptr;
    form.reset();
  }
  template <class Editor>
  Editor* Open() {
    auto* editor = new Editor(container);
    editor->SetContainer(container);
    form->Show();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
    editor->Reset();
    editor->ShowAt(CellContainer::cell);
    gui::PumpUntilIdle();
    return editor;
  }
  static std::pair<int, int> Sel(TgxInplaceTextEdit* e) { return {e->GetSelStart(), e->GetSelStart() + e->GetSelLength()}; }

  std::unique_ptr<TForm> form;
  CellContainer* container = nullptr;
  TButton* button = nullptr;
  TEdit* other = nullptr;
  int buttonClicks = 0;
  std::vector<std::string> errors;
};

TEST_F(InplaceEditTest, EditorShowsOverTheCellWithTheCellsTextSelected) {
  auto* editor = Open<TgxInplaceTextEdit>();
  EXPECT_TRUE(editor->Showing());
  EXPECT_TRUE(IsWindowVisible(editor->Handle()));
  EXPECT_EQ(editor->BoundsRect(), CellContainer::cell);
  EXPECT_EQ(editor->Text(), "cell");
  EXPECT_EQ(Sel(editor), std::make_pair(0, 4));
  EXPECT_TRUE(editor->Focused());
  EXPECT_EQ(form->ActiveControl(), container) << "the form's focused control stays the grid";
  EXPECT_EQ(editor->Color(), static_cast<TColor>(ColorToRGB(clYellow)));
  gui::CaptureToFile(*form, "inplace-text-editor");

  editor->Hide();
  EXPECT_FALSE(editor->Showing());
  EXPECT_FALSE(IsWindowVisible(editor->Handle()));

  // A single border takes one more pixel on every side; an empty rectangle hides the editor.
  container->border = 1;
  editor->ShowAt(CellContainer::cell);
  TRect grown = CellContainer::cell;
  grown.Inflate(1, 1);
  EXPECT_EQ(editor->BoundsRect(), grown);
  EXPECT_EQ(editor->GetBorderStyle(), 1);
  editor->ShowAt(TRect());
  EXPECT_FALSE(editor->Showing());
}

TEST_F(InplaceEditTest, NavigationKeysGoToTheContainerAndTheRestToTheEditor) {
  auto* editor = Open<TgxInplaceTextEdit>();
  struct Case {
    WORD key;
    TShiftState shift;
    bool toContainer;
  } cases[] = {
      {VK_UP, 0, true},      {VK_DOWN, 0, true},  {VK_PRIOR, 0, true}, {VK_NEXT, 0, true},
      {VK_RETURN, 0, true},  {VK_TAB, 0, true},   {VK_INSERT, 0, true}, {VK_HOME, 0, false},
      {VK_INSERT, ssCtrl, false},
  };
  for (const Case& c : cases) {
    container->ownKeys.clear();
    container->editKeys.clear();
    gui::PressKey(*editor, c.key, c.shift);
    EXPECT_EQ(container->ownKeys, (c.toContainer ? std::vector<WORD>{c.key} : std::vector<WORD>{})) << c.key;
    EXPECT_EQ(container->editKeys, (c.toContainer ? std::vector<WORD>{} : std::vector<WORD>{c.key})) << c.key;
  }
  EXPECT_EQ(editor->Text(), "cell") << "Return and Tab typed nothing";

  // Typed characters pass the container's key press first.
  container->pressed.clear();
  editor->SelectAll();
  gui::TypeText(*editor, "ab");
  EXPECT_EQ(container->pressed, "ab");
  EXPECT_EQ(editor->Text(), "ab");
}

TEST_F(InplaceEditTest, EscapeBringsBackTheCellsTextAndReachesTheContainer) {
  auto* editor = Open<TgxInplaceTextEdit>();
  gui::TypeText(*editor, "xyz");
  EXPECT_EQ(editor->Text(), "xyz");
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_EQ(editor->Text(), "cell");
  EXPECT_EQ(container->ownKeys, std::vector<WORD>{VK_ESCAPE});
}

// The editor's undo takes its typing back once; a redo (the rich-edit messages a window asks any
// focused box with) puts it back, undoable again, until anything else changes the text.
TEST_F(InplaceEditTest, UndoneTypingComesBackByRedoUntilTheTextChangesOtherwise) {
  auto* editor = Open<TgxInplaceTextEdit>();
  struct Case {
    const char* name;
    std::function<void()> after;  // what happens between the undo and the redo
    const char* redone;           // the text after the redo
  } cases[] = {
      {"nothing", [] {}, "xyz"},
      {"typing", [&] { gui::TypeText(*editor, "q"); }, "cellq"},
      {"another text", [&] { editor->SetText("other"); }, "other"},
      {"loaded again", [&] { editor->Reset(); }, "cell"},
      {"Escape", [&] { gui::PressKey(*editor, VK_ESCAPE); }, "cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->Reset();
    editor->SelectAll();
    gui::TypeText(*editor, "xyz");
    ASSERT_EQ(editor->Text(), "xyz");
    EXPECT_EQ(editor->Perform(EM_CANREDO, 0, 0), 0) << "the typing is the newest change";
    editor->Perform(WM_UNDO, 0, 0);
    ASSERT_EQ(editor->Text(), "cell");
    EXPECT_EQ(editor->Perform(EM_CANUNDO, 0, 0), 0) << "taken back once";
    editor->SetSelStart(4);
    c.after();
    const bool redo = std::string(c.redone) == "xyz";
    EXPECT_EQ(editor->Perform(EM_CANREDO, 0, 0) != 0, redo);
    EXPECT_EQ(editor->Perform(EM_REDO, 0, 0) != 0, redo);
    EXPECT_EQ(editor->Text(), c.redone);
    if (!redo) continue;
    EXPECT_EQ(Sel(editor), std::make_pair(3, 3)) << "the caret where the typing left it";
    EXPECT_NE(editor->Perform(EM_CANUNDO, 0, 0), 0) << "the typing put back can be taken back again";
    editor->Perform(WM_UNDO, 0, 0);
    EXPECT_EQ(editor->Text(), "cell");
    EXPECT_NE(editor->Perform(EM_REDO, 0, 0), 0);
    EXPECT_EQ(editor->Text(), "xyz");
  }
}

TEST_F(InplaceEditTest, ACellThatMayNotChangeKeepsItsText) {
  container->canModify = false;
  auto* editor = Open<TgxInplaceTextEdit>();
  gui::TypeText(*editor, "x\b");
  gui::PressKey(*editor, VK_DELETE);
  gui::PutClipboardText("paste");
  gui::PressKey(*editor, VK_INSERT, ssShift);
  editor->Perform(WM_PASTE);
  EXPECT_EQ(editor->Text(), "cell");
  EXPECT_TRUE(container->editKeys.empty()) << "Delete and Shift+Insert are cleared";

  container->canModify = true;
  container->acceptKeys = false;
  gui::TypeText(*editor, "q");
  EXPECT_EQ(editor->Text(), "cell") << "the container refuses printable characters";
}

TEST_F(InplaceEditTest, F2PutsTheCaretAtTheEndUnlessTheContainerTakesIt) {
  auto* editor = Open<TgxInplaceTextEdit>();
  gui::PressKey(*editor, VK_F2);
  EXPECT_EQ(Sel(editor), std::make_pair(4, 4));
  editor->SelectAll();
  container->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
    if (key == VK_F2) key = 0;
  };
  gui::PressKey(*editor, VK_F2);
  EXPECT_EQ(Sel(editor), std::make_pair(0, 4));
}

TEST_F(InplaceEditTest, TheClickAfterTheOpeningClickIsADoubleClick) {
  container->immediate = true;
  auto* editor = Open<TgxInplaceTextEdit>();
  struct Case {
    DWORD age;  // ms since the opening click; 0: no opening click
    int dblClicks;
  } cases[] = {{1, 1}, {5000, 0}, {0, 0}};
  for (const Case& c : cases) {
    container->dblClicks = 0;
    editor->ClickTime = c.age ? GetTickCount() - c.age : 0;
    gui::MouseDown(*editor, {5, 5});
    gui::MouseUp(*editor, {5, 5});
    EXPECT_EQ(container->dblClicks, c.dblClicks) << c.age;
    EXPECT_EQ(editor->ClickTime, 0u);
  }
}

TEST_F(InplaceEditTest, AClickOutsideClosesTheDropDown) {
  auto* editor = Open<TgxInplaceTextEdit>();
  editor->ClickTestsClient = true;
  int editorPresses = 0;
  editor->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++editorPresses; };
  auto* popup = new TgxInplacePopupControl(form.get());
  popup->IsPopup = true;
  popup->SetEditor(editor);
  popup->SetColor(clWhite);
  TPoint below = editor->ClientToScreen({0, editor->Height()});
  popup->SetBounds(below.X, below.Y, 150, 80);

  auto open = [&] {
    popup->ShowPopup();
    gui::PumpUntilIdle();
    ASSERT_TRUE(IsWindowVisible(popup->Handle()));
    ASSERT_EQ(TgxInplacePopupControl::ActivePopup(), popup);
  };
  open();
  EXPECT_TRUE(editor->Focused()) << "the editor keeps the focus";
  gui::CaptureToFile(*form, "inplace-drop-down-open");
  // A click inside the drop-down leaves it open.
  gui::SendInputClick(popup->ClientToScreen({20, 20}));
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));

  // A click elsewhere closes it and still reaches its target.
  gui::SendInputClick(button->ClientToScreen({40, 12}));
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(TgxInplacePopupControl::ActivePopup(), nullptr);
  EXPECT_EQ(buttonClicks, 1);

  // A click on the editor itself closes it and is swallowed.
  editor->ShowAt(CellContainer::cell);
  gui::PumpUntilIdle();
  open();
  gui::SendInputClick(editor->ClientToScreen({10, 5}));
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(editorPresses, 0);
}

TEST_F(InplaceEditTest, MaskEditorFormatsTheCellAndTypesPlaceByPlace) {
  container->mask = "(000)000;0;_";
  container->text = "12";
  auto* editor = Open<TgxInplaceMaskEdit>();
  EXPECT_TRUE(editor->Masked());
  EXPECT_EQ(editor->Text(), "(12_)___");
  EXPECT_EQ(editor->MaxLength(), 8);
  gui::CaptureToFile(*form, "inplace-mask-editor");
  gui::TypeText(*editor, "123456");
  EXPECT_EQ(editor->Text(), "(123)456");
  std::string value;
  editor->GetEditingText(value);
  EXPECT_EQ(value, "123456");

  // Home and typing overwrite; Backspace blanks the place before the caret.
  gui::PressKey(*editor, VK_HOME);
  gui::TypeText(*editor, "9");
  EXPECT_EQ(editor->Text(), "(923)456");
  gui::PressKey(*editor, VK_BACK);
  EXPECT_EQ(editor->Text(), "(_23)456");
  EXPECT_EQ(Sel(editor), std::make_pair(1, 2));
  gui::TypeText(*editor, "x");
  EXPECT_EQ(editor->Text(), "(_23)456") << "a letter is refused at a digit place";

  // An empty mask makes it the plain text editor.
  container->mask.clear();
  container->text = "plain";
  editor->Reset();
  EXPECT_FALSE(editor->Masked());
  EXPECT_EQ(editor->Text(), "plain");
}

TEST_F(InplaceEditTest, AnUnfinishedMaskedValueKeepsTheFocusUntilEscape) {
  container->mask = "(000)000;0;_";
  container->text = "12";
  auto* editor = Open<TgxInplaceMaskEdit>();
  gui::PressKey(*editor, VK_END);
  gui::PressKey(*editor, VK_HOME);
  gui::TypeText(*editor, "7");
  EXPECT_EQ(editor->Text(), "(72_)___");

  // Enter: the user is told, the key stops here, and the caret waits at the empty place.
  container->ownKeys.clear();
  gui::PressKey(*editor, VK_RETURN);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Invalid input value.  Use escape key to abandon changes");
  EXPECT_TRUE(container->ownKeys.empty());
  EXPECT_TRUE(editor->Focused());
  EXPECT_EQ(Sel(editor), std::make_pair(3, 4));

  // Leaving for another control: told again, and the focus comes back.
  other->SetFocus();
  gui::PumpUntil([&] { return errors.size() == 2; });
  ASSERT_EQ(errors.size(), 2u);
  gui::PumpUntilIdle();
  EXPECT_TRUE(editor->Focused());

  // Escape brings back the value the cell had and reaches the container.
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_EQ(editor->Text(), "(12_)___");
  EXPECT_EQ(container->ownKeys, std::vector<WORD>{VK_ESCAPE});
  EXPECT_EQ(errors.size(), 2u);

  // With RestoreOnError the old value comes back without a word.
  gui::TypeText(*editor, "5");
  editor->RestoreOnError = true;
  EXPECT_NO_THROW(editor->ValidateEdit());
  EXPECT_EQ(editor->Text(), "(12_)___");
}

TEST_F(InplaceEditTest, MaskEditorPastesPlaceByPlace) {
  container->mask = "0000;0";
  container->text = "";
  auto* editor = Open<TgxInplaceMaskEdit>();
  gui::PutClipboardText("12ab");
  gui::PressKey(*editor, VK_HOME);
  editor->Perform(WM_PASTE);
  gui::PumpUntilIdle();
  EXPECT_EQ(editor->Text(), "12__");
  EXPECT_EQ(errors.size(), 1u) << "the pasted value is validated";
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_EQ(editor->Text(), "____");
}

// In the UTF-8 code page a character typed comes as one character message per byte: the editor
// places them together, and deletes and types over the character as a whole.
TEST_F(InplaceEditTest, MaskEditorKeepsTheBytesOfAUtf8CharacterTogether) {
  container->mask = "cc-cc;0;_";
  container->text = "";
  auto* editor = Open<TgxInplaceMaskEdit>();
  TMaskLocale utf8;
  utf8.CharLength = [](unsigned char c) { return c < 0x80 ? 1 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0; };
  editor->SetMaskLocale(utf8);
  const std::string eAcute = "\xC3\xA9", euro = "\xE2\x82\xAC";
  // The selection in byte places of the text (the edit window may count UTF-16 units).
  auto places = [&] {
    int start = 0, stop = 0;
    editor->GetSel(start, stop);
    return std::make_pair(start, stop);
  };
  gui::PressKey(*editor, VK_HOME);
  gui::TypeText(*editor, eAcute);
  EXPECT_EQ(editor->Text(), eAcute + "-__");
  EXPECT_EQ(places(), std::make_pair(3, 4)) << "past the literal, on the next place";
  // A character with more bytes than the places before the next literal is refused whole.
  gui::TypeText(*editor, "x" + euro);
  EXPECT_EQ(editor->Text(), eAcute + "-x_");
  // Backspace takes the whole character before the caret; typing over it replaces all its bytes.
  gui::PressKey(*editor, VK_HOME);
  EXPECT_EQ(places(), std::make_pair(0, 2)) << "both bytes selected";
  gui::PressKey(*editor, VK_RIGHT);
  EXPECT_EQ(places(), std::make_pair(2, 3)) << "over the whole character";
  gui::PressKey(*editor, VK_BACK);
  EXPECT_EQ(editor->Text(), "__-x_");
  EXPECT_EQ(places(), std::make_pair(0, 1));
  gui::TypeText(*editor, eAcute);
  gui::PressKey(*editor, VK_HOME);
  gui::TypeText(*editor, "z");
  EXPECT_EQ(editor->Text(), "z_-x_");
  std::string value;
  editor->GetEditingText(value);
  EXPECT_EQ(value, "z x");
}

// With the system's own UTF-8 code page (as the program runs), letters of several bytes are told
// from other characters and change case by the mask's directives.
TEST_F(InplaceEditTest, MaskEditorKnowsTheLettersOfTheUtf8CodePage) {
  if (GetACP() != CP_UTF8) GTEST_SKIP() << "the code page is not UTF-8 here";
  container->mask = ">LL<LL;0;_";
  container->text = "";
  auto* editor = Open<TgxInplaceMaskEdit>();
  gui::PressKey(*editor, VK_HOME);
  gui::TypeText(*editor, "\xE2\x82\xAC");  // a euro sign is no letter
  EXPECT_EQ(editor->Text(), "____");
  gui::TypeText(*editor, "\xC3\xA9\xC3\x89");  // é upper-cased, then É lower-cased
  EXPECT_EQ(editor->Text(), "\xC3\x89\xC3\xA9");
}

TEST_F(InplaceEditTest, HintNearTheScreenCornerStaysOnTheScreen) {
  TgxContainerHintWindow hint(nullptr);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  hint.ActivateHint({w - 5, h - 5}, "The whole text of a cell that is too narrow");
  gui::PumpUntilIdle();
  RECT r;
  GetWindowRect(hint.Handle(), &r);
  EXPECT_TRUE(IsWindowVisible(hint.Handle()));
  EXPECT_LE(r.right, w);
  EXPECT_LE(r.bottom, h);
  EXPECT_GT(r.right - r.left, 50);
  EXPECT_EQ(SendMessageA(hint.Handle(), WM_NCHITTEST, 0, MAKELPARAM(r.left + 2, r.top + 2)), HTTRANSPARENT);
  gui::CaptureToFile(hint, "container-hint");
}

}  // namespace
