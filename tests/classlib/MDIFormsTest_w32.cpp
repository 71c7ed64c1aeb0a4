// Multiple-document forms under Xvfb: a frame form with its MDI client and child forms inside it,
// their activation, maximizing, closing and the frame's keys of the children.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "classlib/Exception.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"

namespace {

std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

class MDIForms : public testing::Test {
protected:
  void SetUp() override {
    previousMain = Application->MainForm();
    frame = std::make_unique<TForm>(nullptr);
    frame->SetFormStyle(TFormStyle::fsMDIForm);
    frame->SetBounds(40, 40, 600, 420);
    frame->SetCaption("Frame");
    Application->SetMainForm(frame.get());
  }
  void TearDown() override {
    frame.reset();
    Application->SetMainForm(previousMain);
    gui::PumpUntilIdle(300);
  }
  // A child form (owned by the frame) with an edit, shown, so it becomes the active child.
  TForm* Child(const std::string& caption, int left) {
    auto* f = new TForm(frame.get());
    f->SetFormStyle(TFormStyle::fsMDIChild);
    f->SetCaption(caption);
    f->SetBounds(left, 10, 240, 180);
    auto* edit = new TEdit(f);
    edit->SetParent(f);
    edit->SetBounds(10, 10, 120, 22);
    f->OnActivate = [this, caption](TObject*) { log.push_back(caption + " on"); };
    f->OnDeactivate = [this, caption](TObject*) { log.push_back(caption + " off"); };
    return f;
  }
  void ShowFrame() {
    frame->Show();
    SetForegroundWindow(frame->Handle());
    gui::PumpUntilIdle();
  }
  std::vector<TCustomForm*> Children() const {
    std::vector<TCustomForm*> out;
    for (int i = 0; i < frame->MDIChildCount(); ++i) out.push_back(frame->MDIChildren(i));
    return out;
  }

  TCustomForm* previousMain = nullptr;
  std::unique_ptr<TForm> frame;
  std::vector<std::string> log;
};

TEST_F(MDIForms, FrameHoldsASystemClientBelowItsAlignedControlsAndFollowsItsSize) {
  auto* top = new TPanel(frame.get());
  top->SetParent(frame.get());
  top->SetHeight(30);
  top->SetAlign(TAlign::alTop);
  ShowFrame();
  HWND client = frame->ClientHandle();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(lstrcmpiA(ClassOf(client).c_str(), "MDICLIENT"), 0) << ClassOf(client);
  EXPECT_EQ(GetParent(client), frame->Handle());
  auto clientRectInFrame = [&] {
    RECT r;
    GetWindowRect(client, &r);
    MapWindowPoints(nullptr, frame->Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT r = clientRectInFrame();
  EXPECT_EQ(r.top, 30) << "the client starts below the aligned panel";
  EXPECT_EQ(r.bottom, frame->ClientRect().Bottom);
  frame->SetBounds(40, 40, 500, 300);
  gui::PumpUntilIdle();
  r = clientRectInFrame();
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, frame->ClientRect().Right);
  EXPECT_EQ(r.bottom, frame->ClientRect().Bottom);
  top->SetVisible(false);
  gui::PumpUntilIdle();
  EXPECT_EQ(clientRectInFrame().top, 0) << "a hidden aligned control leaves its room to the client";

  // A form that is no frame has no client; its children list is empty.
  TForm plain(nullptr);
  plain.Show();
  gui::PumpUntilIdle();
  EXPECT_EQ(plain.ClientHandle(), nullptr);
  EXPECT_EQ(plain.ActiveMDIChild(), nullptr);
  EXPECT_EQ(plain.MDIChildCount(), 0);
}

TEST_F(MDIForms, ShowingChildrenActivatesThemInTurnAndTheFrameKnowsTheActiveOne) {
  ShowFrame();
  TForm* a = Child("A", 10);
  TForm* b = Child("B", 200);
  a->Show();
  gui::PumpUntilIdle();
  EXPECT_EQ(GetParent(a->Handle()), frame->ClientHandle());
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  b->Show();
  gui::PumpUntilIdle();
  EXPECT_EQ(frame->ActiveMDIChild(), b);
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(Children(), (std::vector<TCustomForm*>{b, a})) << "most recently active first";
  EXPECT_EQ(Screen->ActiveForm(), b);

  frame->Next();
  gui::PumpUntilIdle();
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  EXPECT_EQ(Screen->ActiveForm(), a);
  EXPECT_EQ(log, (std::vector<std::string>{"A on", "A off", "B on", "B off", "A on"}));

  // Activating the child's control focuses it; coming back to the frame gives it back the focus.
  auto* edit = dynamic_cast<TEdit*>(a->Controls(0));
  ASSERT_NE(edit, nullptr);
  edit->SetFocus();
  gui::PumpUntilIdle();
  TForm other(nullptr);
  other.SetBounds(700, 40, 150, 100);
  other.Show();
  gui::PumpUntilIdle();
  SetActiveWindow(frame->Handle());
  gui::PumpUntilIdle();
  EXPECT_TRUE(edit->Focused()) << "the frame's activation goes on to its active child's control";
  EXPECT_EQ(Screen->ActiveForm(), a);
}

TEST_F(MDIForms, MaximizeRestoreAndMinimizeActOnTheChildInsideTheFrame) {
  ShowFrame();
  TForm* a = Child("A", 10);
  TForm* b = Child("B", 200);
  a->Show();
  b->Show();
  gui::PumpUntilIdle();
  b->SetWindowState(TWindowState::wsMaximized);
  gui::PumpUntilIdle();
  EXPECT_TRUE(IsZoomed(b->Handle()));
  EXPECT_EQ(b->WindowState(), TWindowState::wsMaximized);
  RECT client;
  GetClientRect(frame->ClientHandle(), &client);
  RECT inner;
  GetClientRect(b->Handle(), &inner);
  EXPECT_GE(inner.right, client.right - 1) << "a maximized child fills the client";
  // Another child activated meanwhile takes the maximized state over.
  frame->Next();
  gui::PumpUntilIdle();
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  EXPECT_TRUE(IsZoomed(a->Handle()));
  a->SetWindowState(TWindowState::wsNormal);
  gui::PumpUntilIdle();
  EXPECT_FALSE(IsZoomed(a->Handle()));
  EXPECT_EQ(a->WindowState(), TWindowState::wsNormal);
  a->SetWindowState(TWindowState::wsMinimized);
  gui::PumpUntilIdle();
  EXPECT_TRUE(IsIconic(a->Handle()));
  EXPECT_EQ(GetParent(a->Handle()), frame->ClientHandle()) << "minimized inside the frame, not on the desktop";

  // A child shown maximized starts so.
  TForm* c = Child("C", 30);
  c->SetWindowState(TWindowState::wsMaximized);
  c->Show();
  gui::PumpUntilIdle();
  EXPECT_EQ(frame->ActiveMDIChild(), c);
  EXPECT_TRUE(IsZoomed(c->Handle()));
}

TEST_F(MDIForms, ClosingAChildFreesItAndActivatesTheNext) {
  ShowFrame();
  TForm* a = Child("A", 10);
  TForm* b = Child("B", 200);
  TForm* c = Child("C", 100);
  a->Show();
  b->Show();
  c->Show();
  gui::PumpUntilIdle();
  ASSERT_EQ(frame->MDIChildCount(), 3);
  bool bGone = false;
  b->OnDestroy = [&](TObject*) { bGone = true; };
  c->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caHide; };

  // The system's close of the active child (its caption button, Ctrl+F4) hides C as its handler says.
  SendMessageA(c->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  gui::PumpUntilIdle();
  EXPECT_FALSE(c->Visible());
  EXPECT_EQ(frame->ActiveMDIChild(), b) << "the next child takes over from a hidden one";

  // Without a handler a child goes.
  b->Close();
  gui::PumpUntilIdle();
  EXPECT_TRUE(bGone);
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  EXPECT_EQ(Children(), (std::vector<TCustomForm*>{a, c}));

  // Deleting a child object takes its window out of the client too.
  delete a;
  gui::PumpUntilIdle();
  EXPECT_EQ(Children(), (std::vector<TCustomForm*>{c}));
  EXPECT_EQ(frame->ActiveMDIChild(), nullptr) << "only the hidden child is left";
}

TEST_F(MDIForms, CtrlF4FromTheMessageLoopClosesTheActiveChildAndCtrlF6MovesOn) {
  ShowFrame();
  TForm* a = Child("A", 10);
  TForm* b = Child("B", 200);
  a->Show();
  b->Show();
  gui::PumpUntilIdle();
  auto* editB = dynamic_cast<TEdit*>(b->Controls(0));
  ASSERT_NE(editB, nullptr);
  gui::PressKey(*editB, VK_F6, ssCtrl);
  gui::PumpUntilIdle();
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  bool closed = false;
  a->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
  auto* editA = dynamic_cast<TEdit*>(a->Controls(0));
  ASSERT_NE(editA, nullptr);
  gui::PressKey(*editA, VK_F4, ssCtrl);
  gui::PumpUntilIdle();
  EXPECT_TRUE(closed);
  EXPECT_EQ(frame->ActiveMDIChild(), b);
}

TEST_F(MDIForms, AChildNeedsTheMainFormToBeAFrame) {
  Application->SetMainForm(nullptr);
  TForm child(nullptr);
  child.SetFormStyle(TFormStyle::fsMDIChild);
  try {
    child.HandleNeeded();
    ADD_FAILURE() << "a child without a frame was made";
  } catch (const EInvalidOperation& e) {
    EXPECT_NE(std::string(e.what()).find("MDI frame"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(child.HandleAllocated());
  // With the frame as the main form the same child is made inside it.
  Application->SetMainForm(frame.get());
  ShowFrame();
  child.Show();
  gui::PumpUntilIdle();
  ASSERT_TRUE(child.HandleAllocated());
  EXPECT_EQ(GetParent(child.Handle()), frame->ClientHandle());
}

TEST_F(MDIForms, ScreenshotOfAFrameWithTwoTiledChildren) {
  ShowFrame();
  Child("First document", 10)->Show();
  Child("Second document", 200)->Show();
  gui::PumpUntilIdle();
  frame->Tile();
  gui::PumpUntilIdle();
  std::string file = gui::CaptureWindowToFile(frame->Handle(), "mdi_frame_tiled");
  EXPECT_FALSE(file.empty());
  // Tiled horizontally: the children lie one above the other, each the client's width.
  RECT client, first, second;
  GetClientRect(frame->ClientHandle(), &client);
  GetWindowRect(frame->MDIChildren(0)->Handle(), &first);
  GetWindowRect(frame->MDIChildren(1)->Handle(), &second);
  EXPECT_EQ(first.right - first.left, client.right);
  EXPECT_EQ(second.right - second.left, client.right);
  EXPECT_NE(first.top, second.top);
  // Each child paints its own background in the form's colour (not the client's grey, nor what lay
  // there before the children moved).
  for (int i = 0; i < 2; ++i) {
    TCustomForm* child = frame->MDIChildren(i);
    TBitmap shot;
    gui::CaptureToBitmap(*child, shot);
    TRect r = child->ClientRect();
    EXPECT_EQ(gui::PixelOf(shot, r.Right - 5, r.Bottom - 5), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)))
        << "child " << i;
  }
}

}  // namespace
