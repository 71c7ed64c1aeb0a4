// Windows under Xvfb: painting, mouse and keys, focus and the tab order, alignment, modal forms,
// message boxes and exceptions thrown by handlers, all through real windows and the message loop.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/ActnList.h"
#include "classlib/Application.h"
#include "classlib/Exception.h"
#include "classlib/ExtCtrls.h"

namespace {

// A small custom-drawn control: white, with a red 10 x 10 marker that the arrow keys move, and a
// blue frame while it has the focus.
class TPad : public TCustomControl {
public:
  // Placed at 10,10 in its parent, 100 by 60, with a tab stop so the focus and Tab tests can reach
  // it.
  explicit TPad(TComponent* owner) : TCustomControl(owner) {
    SetBounds(10, 10, 100, 60);
    SetColor(clWhite);
    SetTabStop(true);
  }
  // The marker's column in steps of 10 pixels: the arrows change it by one and Paint draws the red
  // square at x = Marker * 10.
  int Marker = 0;
  std::vector<std::string> Log;

protected:
  // The whole client area is filled first, so a moved marker leaves no trace. Example: at Marker 1
  // the square spans x 10 to 19, so pixel (5,5) turns white and (15,5) red; the focus frame is
  // drawn last, over everything.
  void Paint() override {
    Canvas().Brush().SetColor(Color());
    Canvas().FillRect(ClientRect());
    Canvas().Brush().SetColor(clRed);
    Canvas().FillRect(Bounds(Marker * 10, 0, 10, 10));
    if (Focused()) {
      Canvas().Brush().SetColor(clBlue);
      Canvas().FrameRect(ClientRect());
    }
  }
  // The base KeyDown runs first; only the left and right arrows move the marker, and key is set to
  // 0 so the arrow counts as used.
  void KeyDown(WORD& key, TShiftState shift) override {
    TCustomControl::KeyDown(key, shift);
    if (key == VK_RIGHT || key == VK_LEFT) {
      Marker += key == VK_RIGHT ? 1 : -1;
      Invalidate();
      key = 0;
    }
  }
  void WndProc(TMessage& m) override {
    // Answering WM_GETDLGCODE with DLGC_WANTARROWS keeps the arrow keys with the pad instead of
    // letting dialog navigation take them.
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DLGC_WANTARROWS;
      return;
    }
    // A focus change repaints the pad, so the blue frame appears or goes with the focus.
    if (m.Msg == WM_SETFOCUS || m.Msg == WM_KILLFOCUS) Invalidate();
    TCustomControl::WndProc(m);
  }
};

// A graphic control: a green square drawn by its parent.
class TDot : public TGraphicControl {
public:
  // At 150,20 in the form, 20 by 20; having no window, it is painted by its parent, which the test
  // checks at form pixel (160,30).
  explicit TDot(TComponent* owner) : TGraphicControl(owner) { SetBounds(150, 20, 20, 20); }

protected:
  void Paint() override {
    Canvas().Brush().SetColor(clLime);
    // Coordinates are the dot's own: 0,0 to its width and height.
    Canvas().FillRect(Rect(0, 0, Width(), Height()));
  }
};

// Each test gets a new form with the pad as its only child; the unique_ptr frees the form, and
// with it every control the form owns.
class GuiTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetCaption("Test form");
    form->SetBounds(100, 100, 300, 200);
    pad = new TPad(form.get());
    pad->SetParent(form.get());
  }
  // Showing and pumping until idle makes the windows exist and paint before the test reads pixels
  // or sends input.
  void ShowForm() {
    form->Show();
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
  TPad* pad = nullptr;
};

TEST_F(GuiTest, PaintsItsCanvasAndGraphicChildrenAndRepaintsAfterAKey) {
  auto* dot = new TDot(form.get());
  dot->SetParent(form.get());
  ShowForm();
  pad->SetFocus();
  gui::PumpUntilIdle();

  TBitmap shot;
  gui::CaptureToBitmap(*pad, shot);
  gui::CaptureToFile(*form, "pad-before-key");
  // (5,5) lies in the marker at Marker 0, (50,30) in the white background, and (0,30) on the left
  // edge, where the focus frame is drawn.
  EXPECT_EQ(gui::PixelOf(shot, 5, 5), clRed);
  EXPECT_EQ(gui::PixelOf(shot, 50, 30), clWhite);
  EXPECT_EQ(gui::PixelOf(shot, 0, 30), clBlue) << "focus frame";

  gui::PressKey(*pad, VK_RIGHT);
  EXPECT_EQ(pad->Marker, 1);
  gui::CaptureToBitmap(*pad, shot);
  EXPECT_EQ(gui::PixelOf(shot, 5, 5), clWhite);
  EXPECT_EQ(gui::PixelOf(shot, 15, 5), clRed);

  TBitmap whole;
  gui::CaptureToBitmap(*form, whole);
  EXPECT_EQ(gui::PixelOf(whole, 160, 30), clLime) << "graphic child painted by the form";
  // (200,150) lies outside both the pad (10 to 110, 10 to 70) and the dot, so it shows the form's
  // own face colour.
  EXPECT_EQ(gui::PixelOf(whole, 200, 150), static_cast<TColor>(ColorToRGB(clBtnFace)));
  gui::CaptureToFile(*form, "pad-after-key");
}

TEST_F(GuiTest, MouseEventsClicksAndDoubleClicks) {
  std::vector<std::string> log;
  pad->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    log.push_back("down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," +
                  std::to_string(y) + ((s & ssCtrl) ? " ctrl" : "") + ((s & ssDouble) ? " double" : ""));
  };
  pad->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  pad->OnClick = [&](TObject* sender) { log.push_back(sender == pad ? "click" : "click from elsewhere"); };
  pad->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  ShowForm();

  gui::Click(*pad, {20, 30}, TMouseButton::mbLeft, ssCtrl);
  // The click is expected between the down and the up handlers, and Ctrl is reported with the
  // press.
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 20,30 ctrl", "click", "up 20,30"}));

  // Pressed inside and released outside: no click.
  log.clear();
  // Released at x 200, outside the pad's 100-pixel width, so no click follows.
  gui::MouseDown(*pad, {20, 30});
  gui::MouseUp(*pad, {200, 30});
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 20,30", "up 200,30"}));

  // A right click is not a click.
  log.clear();
  gui::Click(*pad, {5, 5}, TMouseButton::mbRight);
  EXPECT_EQ(log, (std::vector<std::string>{"down 1 5,5", "up 5,5"}));

  log.clear();
  // The second press of a double click comes after OnDblClick, carries ssDouble, and gives no
  // second click.
  gui::DoubleClick(*pad, {7, 8});
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 7,8", "click", "up 7,8", "dblclick", "down 0 7,8 double",
                                           "up 7,8"}));
}

TEST_F(GuiTest, GraphicChildGetsTheMouseInItsOwnCoordinates) {
  auto* dot = new TDot(form.get());
  dot->SetParent(form.get());
  std::vector<std::string> log;
  dot->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("dot " + std::to_string(x) + "," + std::to_string(y));
  };
  dot->OnClick = [&](TObject*) { log.push_back("dot click"); };
  form->OnClick = [&](TObject*) { log.push_back("form click"); };
  ShowForm();
  // (3,4) is in the dot's own coordinates; (250,150) on the form misses both the pad and the dot,
  // so the form gets the click.
  gui::Click(*dot, {3, 4});
  gui::Click(*form, {250, 150});
  EXPECT_EQ(log, (std::vector<std::string>{"dot 3,4", "dot click", "form click"}));

  // The dot holds the mouse while pressed; when another window takes the mouse the press ends,
  // and later input goes where it points again.
  log.clear();
  int cancels = 0;
  dot->WindowProc = [&, inner = dot->WindowProc](TMessage& m) {
    if (m.Msg == CM_CANCELMODE) ++cancels;
    inner(m);
  };
  // The press is never released, so the dot holds the mouse; another window taking and releasing
  // the capture is expected to reach the dot as one CM_CANCELMODE, and the next click goes to the
  // form.
  gui::MouseDown(*dot, {3, 4});
  TForm other(nullptr);
  SetCapture(other.Handle());
  ReleaseCapture();
  gui::Click(*form, {250, 150});
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"dot 3,4", "form click"}));
}

TEST_F(GuiTest, KeysReachTheFormFirstWithKeyPreviewAndTabFollowsTheTabOrder) {
  auto* second = new TPad(form.get());
  second->SetParent(form.get());
  second->SetLeft(150);
  auto* skipped = new TPad(form.get());
  skipped->SetParent(form.get());
  skipped->SetTop(100);
  // Without a tab stop this pad must be passed over by Tab.
  skipped->SetTabStop(false);
  ShowForm();

  std::vector<std::string> log;
  pad->OnKeyDown = [&](TObject*, WORD& key, TShiftState s) {
    log.push_back("pad " + std::to_string(key) + ((s & ssCtrl) ? " ctrl" : ""));
  };
  form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    log.push_back("form " + std::to_string(key));
    if (key == 'X') key = 0;  // the form keeps this one
  };
  // With KeyPreview the form's handler runs before the pad's: Ctrl+A (65) is logged by both, while
  // 'X' (88), zeroed by the form, never reaches the pad.
  form->KeyPreview = true;
  gui::PressKey(*pad, 'A', ssCtrl);
  gui::PressKey(*pad, 'X');
  EXPECT_EQ(log, (std::vector<std::string>{"form 65", "pad 65 ctrl", "form 88"}));

  // The pad wants arrows, so they stay with it; Tab moves on, leaving out the control without a tab stop.
  gui::PressKey(*pad, VK_RIGHT);
  EXPECT_TRUE(pad->Focused());
  gui::PressKey(*pad, VK_TAB);
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(form->ActiveControl(), second);
  gui::PressKey(*second, VK_TAB);
  EXPECT_TRUE(pad->Focused()) << "goes round, past the control without a tab stop";
  // Shift+Tab goes backwards, from pad round to second.
  gui::PressKey(*pad, VK_TAB, ssShift);
  EXPECT_TRUE(second->Focused());

  // Moving second to position 0 makes it the first stop; FindNextControl from no control is
  // expected to return it.
  second->SetTabOrder(0);
  EXPECT_EQ(form->FindNextControl(nullptr, true, true), second);
}

TEST_F(GuiTest, FreedControlLeavesTheTabOrderOfItsParent) {
  auto* second = new TPad(form.get());
  second->SetParent(form.get());
  second->SetLeft(150);
  auto* third = new TPad(form.get());
  third->SetParent(form.get());
  third->SetTop(100);
  ShowForm();
  // Deleting second leaves pad and third, and third's tab order closes up from 2 to 1.
  delete second;
  std::vector<TWinControl*> list;
  form->GetTabOrderList(list);
  EXPECT_EQ(list, (std::vector<TWinControl*>{pad, third}));
  EXPECT_EQ(third->TabOrder(), 1);
  pad->SetFocus();
  gui::PressKey(*pad, VK_TAB);
  EXPECT_TRUE(third->Focused());
}

TEST_F(GuiTest, AWindowAskedForBeforeItsParentsIsMadeOnceAndPaintsOnlyWhenNeeded) {
  // The pad's window is asked for while neither its panel nor the form has one: making the
  // parents' windows makes the pad's too, and no second window may follow. A second one would be
  // left behind with the control's messages, painted into the other window and never validated.
  auto* panel = new TPanel(form.get());
  panel->SetBounds(120, 10, 150, 120);
  panel->SetParent(form.get());
  auto* inner = new TPad(form.get());
  inner->SetParent(panel);
  // The form has no window yet, so asking for the inner pad's handle has to make the form's and
  // the panel's windows first.
  ASSERT_FALSE(form->HandleAllocated());
  const HWND window = inner->Handle();
  EXPECT_TRUE(IsWindow(window));
  // One window each: the form holds the pad and the panel, the panel the inner pad.
  auto children = [](HWND parent) {
    int n = 0;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++n;
    return n;
  };
  // Two children under the form and one under the panel: a second window made for inner would
  // raise one of these counts.
  EXPECT_EQ(children(form->Handle()), 2);
  EXPECT_EQ(children(panel->Handle()), 1);
  EXPECT_EQ(GetParent(window), panel->Handle());
  ShowForm();
  EXPECT_EQ(inner->Handle(), window);
  // Fewer than 10 paints during this pump means the windows settle instead of repainting while
  // nothing changes.
  EXPECT_LT(gui::CountPaints(300), 10) << "a window painted again and again while nothing changes";
}

TEST_F(GuiTest, CanvasOutsidePaintingFollowsANewWindow) {
  ShowForm();
  // The font is set and text measured outside any paint; after RecreateWnd the same measurement
  // must agree, so the canvas has to move to the new window and keep its font.
  pad->Canvas().Font().SetSize(12);
  const int width = pad->Canvas().TextWidth("selector");
  ASSERT_GT(width, 0);
  HWND before = pad->Handle();
  pad->RecreateWnd();
  ASSERT_NE(pad->Handle(), before);
  EXPECT_EQ(pad->Canvas().TextWidth("selector"), width) << "measured on the new window, not the gone one";
}

TEST_F(GuiTest, AlignedChildrenShareTheClientAreaAndFollowResizing) {
  form->SetClientSize(300, 200);
  auto* top = new TPad(form.get());
  auto* left = new TPad(form.get());
  auto* client = new TPad(form.get());
  // Each child gets its size before its alignment: top is 30 high, left 40 wide, and client takes
  // whatever is left.
  for (auto [c, a, size] : {std::tuple{top, TAlign::alTop, 30}, {left, TAlign::alLeft, 40}, {client, TAlign::alClient, 0}}) {
    c->SetParent(form.get());
    c->SetBounds(0, 0, size, size);
    c->SetAlign(a);
  }
  pad->SetAlign(TAlign::alBottom);  // 60 high
  ShowForm();
  // Worked from a 300 by 200 client area: top takes y 0 to 30, the 60-high bottom pad 140 to 200,
  // left 40 wide sits between at y 30 to 140, and client fills x 40 to 300 there.
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 30));
  EXPECT_EQ(pad->BoundsRect(), Rect(0, 140, 300, 200));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 40, 140));
  EXPECT_EQ(client->BoundsRect(), Rect(40, 30, 300, 140));

  form->SetClientSize(400, 300);
  gui::PumpUntilIdle();
  // At 400 by 300 the bottom pad moves to y 240, so client spans x 40 to 400 and y 30 to 240.
  EXPECT_EQ(client->BoundsRect(), Rect(40, 30, 400, 240));
  // Hiding top gives its 30 pixels back, so left now starts at y 0.
  top->Hide();
  EXPECT_EQ(left->BoundsRect(), Rect(0, 0, 40, 240));
}

TEST_F(GuiTest, AnchoredChildrenKeepTheirDistancesAndConstraintsLimitSizes) {
  form->SetClientSize(300, 200);
  auto* corner = new TPad(form.get());
  corner->SetParent(form.get());
  corner->SetBounds(200, 150, 75, 25);
  corner->Anchors = akRight | akBottom;
  auto* wide = new TPad(form.get());
  wide->SetParent(form.get());
  wide->SetBounds(10, 10, 280, 21);
  wide->Anchors = akLeft | akTop | akRight;
  pad->SetBounds(10, 50, 40, 40);  // the default anchors: stays put
  ShowForm();
  // The client area grows by 100 and 60: corner, anchored right and bottom, moves from 200,150 to
  // 300,210; wide, anchored left and right, stretches from 280 to 380; pad stays put.
  form->SetClientSize(400, 260);
  gui::PumpUntilIdle();
  EXPECT_EQ(corner->BoundsRect(), Bounds(300, 210, 75, 25));
  EXPECT_EQ(wide->BoundsRect(), Bounds(10, 10, 380, 21));
  EXPECT_EQ(pad->BoundsRect(), Bounds(10, 50, 40, 40));

  // MaxWidth caps the width the resize would give wide; MinHeight raises a requested height of 5
  // to 60, and the form's MinWidth raises a width of 100 to 250.
  wide->Constraints.MaxWidth = 100;
  form->SetClientSize(420, 260);
  EXPECT_EQ(wide->Width(), 100);
  pad->Constraints.MinHeight = 60;
  pad->SetHeight(5);
  EXPECT_EQ(pad->Height(), 60);
  form->Constraints.MinWidth = 250;
  form->SetWidth(100);
  EXPECT_EQ(form->Width(), 250);
}

// Records each Popup call, the name of the clicked control and the point given, instead of showing
// a real menu.
class TRecordingMenu : public TPopupMenuBase {
public:
  using TPopupMenuBase::TPopupMenuBase;
  std::vector<std::string> Log;
  void Popup(int x, int y) override {
    Log.push_back(PopupComponent->Name() + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

TEST_F(GuiTest, RightClickOpensThePopupMenuOfTheControlOrItsParent) {
  pad->SetName("pad");
  auto* dot = new TDot(form.get());
  dot->SetName("dot");
  dot->SetParent(form.get());
  form->SetName("form");
  auto* menu = new TRecordingMenu(form.get());
  auto* dotMenu = new TRecordingMenu(form.get());
  form->SetPopupMenu(menu);
  dot->SetPopupMenu(dotMenu);
  ShowForm();
  gui::Click(*pad, {5, 5}, TMouseButton::mbRight);  // the pad has none: its form's opens
  TPoint formPoint = pad->ClientToScreen({5, 5});
  gui::Click(*dot, {2, 2}, TMouseButton::mbRight);
  TPoint dotPoint = dot->ClientToScreen({2, 2});
  // The expected point is the click in screen coordinates, so Popup is given screen points, not
  // client ones.
  EXPECT_EQ(menu->Log, (std::vector<std::string>{"pad " + std::to_string(formPoint.X) + "," +
                                                 std::to_string(formPoint.Y)}))
      << "PopupComponent is the control clicked";
  EXPECT_EQ(dotMenu->Log, (std::vector<std::string>{"dot " + std::to_string(dotPoint.X) + "," +
                                                    std::to_string(dotPoint.Y)}));

  // A handled context popup stops the menu from opening; the log keeps its one entry.
  pad->OnContextPopup = [](TObject*, TPoint, bool& handled) { handled = true; };
  gui::Click(*pad, {5, 5}, TMouseButton::mbRight);
  EXPECT_EQ(menu->Log.size(), 1u) << "a handled context popup opens no menu";
  // Freeing the menu must clear the form's pointer to it.
  delete menu;
  EXPECT_EQ(form->PopupMenu(), nullptr);
}

TEST_F(GuiTest, DraggingOneControlOntoAnother) {
  auto* target = new TPad(form.get());
  target->SetParent(form.get());
  target->SetBounds(150, 10, 100, 60);
  pad->DragMode = TDragMode::dmAutomatic;
  std::vector<std::string> log;
  pad->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start"); };
  pad->OnEndDrag = [&](TObject*, TObject* t, int x, int y) {
    log.push_back(t == target ? "end on target " + std::to_string(x) + "," + std::to_string(y) : "end nowhere");
  };
  target->OnDragOver = [&](TObject*, TObject* source, int x, int, TDragState state, bool& accept) {
    static const char* names[] = {"enter", "leave", "move"};
    std::string entry = std::string(names[static_cast<int>(state)]) + (source == pad ? "" : " ?");
    // The system adds moves of its own when the cursor is placed: one "move" stands for a run.
    if (!(entry == "move" && !log.empty() && log.back() == "move")) log.push_back(entry);
    accept = x < 50;  // only the left half takes drops
  };
  target->OnDragDrop = [&](TObject*, TObject*, int x, int y) {
    log.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
  };
  int clicks = 0;
  pad->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();

  gui::MouseDown(*pad, {10, 10});
  // A move of 20 pixels from 10,10 to 30,10 is what starts the drag; the moves after it are in the
  // target's coordinates.
  gui::MouseMove(*pad, {30, 10});  // past the drag distance: the drag starts
  gui::MouseMove(*target, {10, 20});
  gui::MouseMove(*target, {20, 20});
  gui::MouseUp(*target, {20, 20});
  // The drop at 20,20 lies left of x 50, so it is accepted, and OnEndDrag gets the target and the
  // same point.
  EXPECT_EQ(log, (std::vector<std::string>{"start", "enter", "move", "drop 20,20", "end on target 20,20"}));
  EXPECT_FALSE(pad->Dragging());
  EXPECT_EQ(clicks, 0) << "a drag is not a click";

  // Released where the target refuses: no drop.
  log.clear();
  gui::MouseDown(*pad, {10, 10});
  // x 80 is in the right half, so accept is false: the target gets a leave instead of a drop, and
  // the drag ends on no target.
  gui::MouseMove(*target, {80, 20});
  gui::MouseUp(*target, {80, 20});
  EXPECT_EQ(log, (std::vector<std::string>{"start", "enter", "move", "leave", "end nowhere"}));

  // Escape cancels.
  log.clear();
  gui::MouseDown(*pad, {10, 10});
  gui::MouseMove(*target, {10, 20});
  // Escape arrives while the button is still down; the drag ends as a leave with no target, so the
  // later release drops nothing.
  PostMessageA(pad->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  gui::PumpUntilIdle();
  gui::MouseUp(*target, {10, 20});
  EXPECT_EQ(log, (std::vector<std::string>{"start", "enter", "move", "leave", "end nowhere"}));

  // A press and release in place stays a click.
  log.clear();
  // Without a move there is no drag, so the press and release give OnClick its one run and no drag
  // events.
  gui::MouseDown(*pad, {10, 10});
  gui::MouseUp(*pad, {10, 10});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(clicks, 1);
}

// A new border style makes the window anew; a form on screen stays there, active, without a second
// OnShow, and one never shown stays hidden.
TEST_F(GuiTest, ANewBorderStyleKeepsTheFormOnScreen) {
  ShowForm();
  int shows = 0;
  form->OnShow = [&](TObject*) { ++shows; };
  HWND before = form->Handle();
  // Changing to bsDialog makes a new window; the test expects it visible, active, without a sizing
  // frame, at the old 100,100, and without OnShow.
  form->SetBorderStyle(TFormBorderStyle::bsDialog);
  HWND after = form->Handle();
  EXPECT_NE(after, before) << "the frame comes with a new window";
  EXPECT_TRUE(IsWindowVisible(after));
  EXPECT_EQ(GetActiveWindow(), after);
  EXPECT_FALSE(GetWindowLongA(after, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_EQ(shows, 0);
  RECT r;
  GetWindowRect(after, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);

  TForm hidden(nullptr);
  hidden.SetBounds(50, 50, 120, 80);
  // HandleNeeded makes the window without showing it; the style change must leave it hidden and
  // leave the first form active.
  hidden.HandleNeeded();
  hidden.SetBorderStyle(TFormBorderStyle::bsToolWindow);
  EXPECT_FALSE(IsWindowVisible(hidden.Handle()));
  EXPECT_EQ(GetActiveWindow(), after);
}

TEST_F(GuiTest, ModalFormEndsWithItsModalResultAndCloseQueryCanRefuse) {
  TForm dialog(nullptr);
  dialog.SetBounds(150, 150, 200, 100);
  int queries = 0;
  // The first query refuses and every later one allows, so the first posted close is refused and
  // the second ends the modal loop.
  dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  std::vector<std::string> log;
  dialog.OnShow = [&](TObject*) {
    log.push_back("show");
    // Two close requests from outside, as a person clicking the close box would send them.
    PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
    PostMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
  };
  dialog.OnHide = [&](TObject*) { log.push_back("hide"); };
  ShowForm();
  // A close that ends the loop gives mrCancel; OnHide runs once and the owner window is enabled
  // again.
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"show", "hide"}));
  EXPECT_FALSE(dialog.Visible());
  EXPECT_TRUE(IsWindowEnabled(form->Handle())) << "other windows enabled again";

  // A result set by a handler ends the loop with that result; the owner was disabled meanwhile.
  bool ownerDisabled = false;
  dialog.OnCloseQuery = nullptr;
  auto* pad2 = new TPad(&dialog);
  pad2->SetParent(&dialog);
  dialog.SetActiveControl(pad2);
  pad2->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    // Records whether the owner form is disabled while the modal loop runs, before F2 sets the
    // result that ends it.
    ownerDisabled = !IsWindowEnabled(form->Handle());
    if (key == VK_F2) dialog.SetModalResult(mrOk);
  };
  dialog.OnShow = [&](TObject*) { PostMessageA(pad2->Handle(), WM_KEYDOWN, VK_F2, 0); };
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_TRUE(ownerDisabled);

  // Hidden by a handler, the form ends its loop as cancelled and the other windows work again.
  pad2->OnKeyDown = [&](TObject*, WORD&, TShiftState) { dialog.Hide(); };
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  // ShowModal on a form already visible is expected to throw.
  EXPECT_THROW(
      {
        dialog.Show();
        dialog.ShowModal();
      },
      Exception);
}

TEST_F(GuiTest, MessageBoxFromAHandlerIsAnsweredByTheTest) {
  std::string answer;
  pad->OnClick = [&](TObject*) {
    answer = MsgBox("Save changes?", "", mb::YesNo | mb::IconQuestion) == mb::IdYes ? "yes" : "no";
  };
  ShowForm();
  // The script answers the next box with No instead of waiting for a person, and records each
  // box's text and flags.
  MsgBoxScript boxes({mb::IdNo});
  gui::Click(*pad, {10, 10});
  EXPECT_EQ(answer, "no");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Save changes?");
}

TEST_F(GuiTest, ExceptionInAHandlerShowsItsMessageAndTheProgramGoesOn) {
  int clicks = 0;
  pad->OnClick = [&](TObject*) {
    // Only the first click throws, so the second shows whether the program still handles input.
    if (++clicks == 1) throw EConvertError("'abc' is not a valid number");
  };
  pad->OnPaint = nullptr;
  ShowForm();
  MsgBoxScript boxes({mb::IdOK});
  gui::Click(*pad, {10, 10});
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // The shown text is the message with a full stop added.
  EXPECT_EQ(boxes.Boxes()[0].text, "'abc' is not a valid number.");
  // The mask keeps the icon part of the flags, which must be the error icon.
  EXPECT_EQ(boxes.Boxes()[0].flags & 0xF0, mb::IconError);
  gui::Click(*pad, {10, 10});
  EXPECT_EQ(clicks, 2) << "still running and handling input";
  // The mouse capture taken on the press must be gone, even though the click handler threw.
  EXPECT_FALSE(pad->MouseCapture()) << "the capture ended with the button";

  // A program may take the exceptions itself.
  std::string seen;
  // With OnException set, the exception goes to it together with the control whose handler threw.
  Application->OnException = [&](TObject* sender, const std::exception& e) {
    seen = std::string(e.what()) + (sender == pad ? " from pad" : "");
  };
  pad->OnClick = [&](TObject*) { throw Exception("second"); };
  gui::Click(*pad, {10, 10});
  Application->OnException = nullptr;
  EXPECT_EQ(seen, "second from pad");
}

TEST_F(GuiTest, ExceptionWhilePaintingDoesNotLeaveTheWindowInvalid) {
  int paints = 0;
  // Throws on its first paint only, then paints as a pad; paints points at the test's counter.
  class TBadPad : public TPad {
  public:
    using TPad::TPad;
    int* paints = nullptr;

  protected:
    void Paint() override {
      if (++*paints == 1) throw Exception("paint failed");
      TPad::Paint();
    }
  };
  auto* bad = new TBadPad(form.get());
  bad->paints = &paints;
  bad->SetLeft(150);
  MsgBoxScript boxes;
  // Every box is answered with OK, however many the failed paint produces.
  boxes.AnswerAllWith(mb::IdOK);
  bad->SetParent(form.get());
  ShowForm();
  EXPECT_GE(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "paint failed.");
  // At most 3 paints: after the error the window must be left valid, not repainted in a loop.
  EXPECT_LE(paints, 3) << "no endless repainting after the error";
}

TEST_F(GuiTest, ActionShortcutRunsThroughTheMessageLoopAndTheLinkFollowsTheAction) {
  auto* list = new TActionList(form.get());
  auto* save = new TAction(form.get());
  save->SetActionList(list);
  save->SetCaption("Save");
  save->SetHint("Save|Saves the file");
  save->SetShortCut(ShortCut('S', ssCtrl));
  int runs = 0;
  save->OnExecute = [&](TObject*) { ++runs; };
  // Linking the action gives the pad its caption and hint and makes a click on the pad run the
  // action.
  pad->SetAction(save);
  std::vector<WORD> keysSeen;
  pad->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keysSeen.push_back(key); };
  ShowForm();

  gui::PressKey(*pad, 'S', ssCtrl);
  EXPECT_EQ(runs, 1);
  // The shortcut is taken before the pad's OnKeyDown, so the control never sees Ctrl+S.
  EXPECT_TRUE(keysSeen.empty()) << "the shortcut does not reach the control";
  gui::Click(*pad, {5, 5});
  EXPECT_EQ(runs, 2) << "a click runs the linked action";
  EXPECT_EQ(pad->Caption(), "Save");
  EXPECT_EQ(pad->Hint(), "Save|Saves the file");

  // Disabling the action disables the linked pad as well.
  save->SetEnabled(false);
  EXPECT_FALSE(pad->Enabled());
  // If an update runs before the shortcut is checked, it keeps the action disabled, so the
  // shortcut must not run it.
  save->OnUpdate = [&](TObject*) { save->SetEnabled(false); };
  gui::PressKey(*form, 'S', ssCtrl);
  EXPECT_EQ(runs, 2) << "a disabled action does not run";
  // Deleting the action must clear the pad's link to it.
  delete save;
  EXPECT_EQ(pad->Action(), nullptr) << "the link forgets a freed action";
}

// Units register their cursors while the program starts, before main(): the screen is there then.
HCURSOR startupCursor = nullptr;
// Runs during static initialisation, before main, so Screen must already exist by then; CopyCursor
// gives the table a cursor of its own.
const bool startupCursorRegistered = [] {
  startupCursor = CopyCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)));
  Screen->SetCursors(77, startupCursor);
  return true;
}();

TEST(GuiCursorTest, CursorsRegisteredWhileTheProgramStartsAreKept) {
  ASSERT_TRUE(startupCursorRegistered);
  EXPECT_EQ(Screen->Cursors(77), startupCursor);
}

TEST(GuiCursorTest, ScreenCursorTableKeepsProgramCursors) {
  HCURSOR own = CopyCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32515)));
  Screen->SetCursors(31, own);
  EXPECT_EQ(Screen->Cursors(31), own);
  // crIBeam is expected to map to the system cursor with that id, and an index never registered to
  // the arrow.
  EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)));
  EXPECT_EQ(Screen->Cursors(12345), LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))) << "unknown: the arrow";
  // Also checks that the screen lists fonts, counts at least one monitor and has a work area.
  EXPECT_GT(Screen->Fonts().Count(), 0);
  EXPECT_GE(Screen->MonitorCount(), 1);
  EXPECT_FALSE(Screen->WorkAreaRect().IsEmpty());
}

// A form whose painting throws still ends its paint bracket: the window is left valid, not
// painted again and again.
TEST_F(GuiTest, APaintHandlerThatThrowsStillEndsThePaint) {
  // A bare custom control at 150,100, 40 by 40, whose only painting is the OnPaint set below.
  auto* broken = new TCustomControl(form.get());
  broken->SetParent(form.get());
  broken->SetBounds(150, 100, 40, 40);
  ShowForm();
  int paints = 0;
  broken->OnPaint = [&](TObject*) {
    ++paints;
    throw std::runtime_error("broken paint");
  };
  MsgBoxScript boxes;
  boxes.AnswerAllWith(mb::IdOK);
  // Invalidate followed by Update paints at once, so the counts can be checked on the next line.
  broken->Invalidate();
  broken->Update();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(boxes.Boxes().size(), 1u) << "the exception is shown once";
  // No update region remains, so the window will not be painted again on its own.
  EXPECT_FALSE(GetUpdateRect(broken->Handle(), nullptr, FALSE)) << "the paint bracket was ended";
  broken->OnPaint = nullptr;
  // The canvas works again outside painting.
  EXPECT_GT(broken->Canvas().TextWidth("x"), 0);
}

// The tab order is its own order, kept apart from the z-order by the one child list.
TEST_F(GuiTest, TabOrderStaysWhenTheZOrderChanges) {
  auto* second = new TPad(form.get());
  second->SetParent(form.get());
  second->SetLeft(150);
  auto* third = new TPad(form.get());
  third->SetParent(form.get());
  third->SetTop(100);
  third->SetTabOrder(0);
  // The z-order changes put second first and pad last in the child list, yet the tab order stays
  // third, pad, second.
  pad->BringToFront();
  second->SendToBack();
  EXPECT_EQ(form->Controls(0), second);
  EXPECT_EQ(form->Controls(form->ControlCount() - 1), pad);
  std::vector<TWinControl*> list;
  form->GetTabOrderList(list);
  EXPECT_EQ(list, (std::vector<TWinControl*>{third, pad, second}));
  EXPECT_EQ(third->TabOrder(), 0);
  EXPECT_EQ(pad->TabOrder(), 1);
  EXPECT_EQ(second->TabOrder(), 2);

  second->SetTabOrder(99);  // past the end: last
  // A removed child has tab order -1 and the others close up.
  third->SetParent(nullptr);
  EXPECT_EQ(third->TabOrder(), -1);
  list.clear();
  form->GetTabOrderList(list);
  EXPECT_EQ(list, (std::vector<TWinControl*>{pad, second}));
  // Brought back, third is put after the two children still there.
  third->SetParent(form.get());
  EXPECT_EQ(third->TabOrder(), 2) << "a returning child comes last";
  delete third;
}

}  // namespace
