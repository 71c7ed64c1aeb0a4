// The property help strip: support marks from the shipped property.dat, the levels to show from the
// registry, the help button and the scroller.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/window/PropertyHelp.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"
#include "core/PropertySupport.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "editor/HelpTopics.h"

namespace {

// This test's own settings key is removed in both SetUp and TearDown, so no levels value carries
// over from one test to the next.
const char* const kPropertyHelpBase = "Software\\Kellamy\\MarvaneTest\\PropertyHelp";

class PropertyHelpTest : public testing::Test {
protected:
  void SetUp() override {
    RegRemoveKey(kPropertyHelpBase);
    // Settings now read and write under the test key; TearDown points them back at
    // kSettingsBaseKey.
    SetSettingsBaseKey(kPropertyHelpBase);
    // Every level known, so that the labels carry no "-?".
    SetSetting(sidPropertySupportFile,
               temp.Write("property.dat", "[color]\nCSS1=Y\nCSS2=Y\nIE3=Y\nIE4=Y\nIE5=Y\nIE55=Y\nIE6=Y\n"
                                          "NS4=Y\nO35=Y\nO4=Y\nO5=Y\nNS6=Y\n"));
    // The cache is freed after the file is written, so the pane reads this property.dat and not
    // one read earlier.
    FreePropertySupportCache();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 80);
    form->SetColor(clBtnFace);
    // Links is static and shared by every pane. It is cleared in SetUp and TearDown so a
    // HasPropertyHelp hook set by one test never reaches another.
    TkqPropertyHelp::Links = {};
  }
  void TearDown() override {
    // The form goes first, taking the panes it parents with it, before the links and the cache are
    // cleared.
    form.reset();
    TkqPropertyHelp::Links = {};
    FreePropertySupportCache();
    RegRemoveKey(kPropertyHelpBase);
    SetSettingsBaseKey(kSettingsBaseKey);
  }
  // Each pane has the form as owner and parent and is docked at the bottom with AutoHeight,
  // starting 15 pixels high.
  TkqPropertyHelp* NewPane() {
    auto* p = new TkqPropertyHelp(form.get());
    p->SetParent(form.get());
    p->AutoHeight = true;
    p->SetBevelOuter(TBevelCut::bvNone);
    p->SetAlign(TAlign::alBottom);
    p->SetHeight(15);
    return p;
  }
  void WriteLevels(DWORD type, const std::vector<uint8_t>& bytes) {
    HKEY key;
    std::string path = std::string(kPropertyHelpBase) + "\\PropertyHelp";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The type and length are written as given, with no check, so the cases below can feed the
    // pane wrong types and lengths.
    RegSetValueExA(key, "LevelsToShow", 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  }
  TempDir temp;
  std::unique_ptr<TForm> form;
};

}  // namespace

// With no LevelsToShow value the five default levels show.
TEST_F(PropertyHelpTest, WithoutTheRegistryValueFiveLevelsShowInDrawingOrder) {
  auto* pane = NewPane();
  pane->SetCurrentProperty("color");
  EXPECT_EQ(pane->ShownLabels(), (std::vector<std::string>{"CSS1", "IE4", "NS4", "NS6", "O5"}));
  form->Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "property-help");
}

// Each byte turns one level on. In the first case bytes 0, 1 and 11 give CSS1, CSS2 and NS6; a
// short value is zero-filled, a long one is cut, a non-binary type falls back to the defaults, and
// an empty binary value shows nothing.
TEST_F(PropertyHelpTest, TheLevelsValueIsReadUpToFifteenBytesAndOtherwiseIgnored) {
  struct Case {
    DWORD type;
    std::vector<uint8_t> bytes;
    std::vector<std::string> labels;
  } cases[] = {
      {REG_BINARY, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {"CSS1", "CSS2", "NS6"}},
      {REG_BINARY, {0, 1}, {"CSS2"}},                                                     // short: zero-filled
      {REG_BINARY, std::vector<uint8_t>(40, 1), {"CSS1", "CSS2", "IE3", "IE4", "IE5", "IE55", "IE6", "NS4",
                                                  "NS6", "O35", "O4", "O5"}},            // long: cut
      {REG_SZ, {'1', 0}, {"CSS1", "IE4", "NS4", "NS6", "O5"}},                           // not binary: defaults
      {REG_BINARY, {}, {}},
  };
  for (const Case& c : cases) {
    WriteLevels(c.type, c.bytes);
    auto* pane = NewPane();
    pane->SetCurrentProperty("color");
    EXPECT_EQ(pane->ShownLabels(), c.labels) << c.type << " " << c.bytes.size();
    // A fresh pane is made after each write and deleted afterwards, so the form holds one pane per
    // case.
    delete pane;
  }
}

TEST_F(PropertyHelpTest, UnknownSupportGetsAQuestionMarkAndNoCircle) {
  // This local TempDir hides the fixture's. IE4=U gives "IE4-?", while P and N still show plain
  // labels.
  TempDir temp;
  std::string file = temp.Write("property.dat", "[color]\nCSS1=Y\nIE4=U\nNS4=P\nO5=N\nNS6=Y\n");
  SetSetting(sidPropertySupportFile, file);
  FreePropertySupportCache();
  auto* pane = NewPane();
  pane->SetCurrentProperty("color");
  EXPECT_EQ(pane->ShownLabels(), (std::vector<std::string>{"CSS1", "IE4-?", "NS4", "NS6", "O5"}));
  form->Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "property-help-unknown");
}

TEST_F(PropertyHelpTest, TheHelpButtonOpensThePropertyPageOrTheGeneralTopic) {
  ShellRecorder shell;
  const std::vector<ShellRecorder::HelpPage>& opened = shell.HelpPages;
  // Only "color" has a page of its own. The "-moz-opacity" click must still open a non-empty page,
  // which checks the fallback to the general topic.
  TkqPropertyHelp::Links.HasPropertyHelp = [](const std::string& p) { return p == "color"; };
  auto* pane = NewPane();
  form->Show();
  gui::PumpUntilIdle();
  EXPECT_FALSE(pane->HelpEnabled()) << "no property: no ?";
  TRect b = pane->HelpButtonRect();
  // The middle of the help button is worked out once and used for every click.
  TPoint mid{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
  // With no property the button is disabled, so this click opens nothing.
  gui::Click(*pane, mid);
  EXPECT_TRUE(opened.empty());

  pane->SetCurrentProperty("color");
  EXPECT_TRUE(pane->HelpEnabled());
  EXPECT_TRUE(pane->HasHelp());
  gui::Click(*pane, mid);
  pane->SetCurrentProperty("-moz-opacity");
  EXPECT_FALSE(pane->HasHelp());
  gui::Click(*pane, mid);
  // Released outside the button: nothing opens.
  gui::MouseDown(*pane, mid);
  // A press inside and a release at (5, 5) opens nothing, so the two pages counted are from the
  // two enabled clicks.
  gui::MouseUp(*pane, {5, 5});
  ASSERT_EQ(opened.size(), 2u);
  // The reference's page of the property, else its list of properties; in the reference's window.
  EXPECT_EQ(opened[0], (ShellRecorder::HelpPage{PropertyHelpPage("color"), kCssPropertyWindow}));
  EXPECT_EQ(opened[1], (ShellRecorder::HelpPage{PropertyHelpPage("-moz-opacity"), kCssPropertyWindow}));
  EXPECT_FALSE(opened[1].Page.empty());
}

TEST_F(PropertyHelpTest, ANarrowStripGetsAScrollerThatStopsAtTheLastLabel) {
  // All fifteen bytes set show twelve labels, too wide for a 220-pixel form.
  WriteLevels(REG_BINARY, std::vector<uint8_t>(15, 1));
  form->SetWidth(220);
  auto* pane = NewPane();
  form->Show();
  gui::PumpUntilIdle();
  EXPECT_FALSE(pane->ScrollerShown()) << "no property: no scroller";
  pane->SetCurrentProperty("color");
  gui::PumpUntilIdle();
  ASSERT_TRUE(pane->ScrollerShown());
  TScroller* s = pane->Scroller();
  // A hundred clicks near the right end push the scroller as far as it goes. The offset must stop
  // at Width minus StripWidth, e.g. -280 for a 220 pane and a 500 strip.
  for (int i = 0; i < 100; ++i) gui::Click(*s, {s->Width() - 3, s->Height() / 2});
  EXPECT_LT(pane->ScrollOffset(), 0);
  EXPECT_GE(pane->ScrollOffset(), pane->Width() - pane->StripWidth());
  gui::CaptureToFile(*form, "property-help-scrolled");
  // With no property the strip is empty and the scroller hides again.
  pane->SetCurrentProperty("");
  gui::PumpUntilIdle();
  EXPECT_FALSE(pane->ScrollerShown());
}
