// Printing the selected lines onto pages held as bitmaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "editor/SourceMemo.h"

namespace {

// The fonts deleted while a watched device is current, and how many of them it still had selected:
// a font deleted while selected is not freed (or not until the device lets it go).
struct FontDeletions {
  static inline HDC device = nullptr;
  static inline int deleted = 0, whileSelected = 0;
  static inline decltype(&DeleteObject) real = nullptr;
  static BOOL WINAPI Watch(HGDIOBJ object) {
    if (device && GetObjectType(object) == OBJ_FONT) {
      ++deleted;
      if (GetCurrentObject(device, OBJ_FONT) == object) ++whileSelected;
    }
    return real(object);
  }
};

// While it lives, the program's calls of DeleteObject (through its import table) go to
// FontDeletions::Watch.
class WatchedDeleteObject {
public:
  WatchedDeleteObject() {
    FontDeletions::real = reinterpret_cast<decltype(&DeleteObject)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("gdi32.dll"), "DeleteObject")));
    slot_ = ImportSlot(reinterpret_cast<ULONG_PTR>(FontDeletions::real));
    if (slot_) Set(reinterpret_cast<ULONG_PTR>(&FontDeletions::Watch));
  }
  ~WatchedDeleteObject() {
    if (slot_) Set(reinterpret_cast<ULONG_PTR>(FontDeletions::real));
  }
  bool Installed() const { return slot_ != nullptr; }

private:
  // The entry of the program's import table that holds the address.
  static ULONG_PTR* ImportSlot(ULONG_PTR address) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll)
      for (auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk); entry->u1.Function; ++entry)
        if (entry->u1.Function == address) return reinterpret_cast<ULONG_PTR*>(&entry->u1.Function);
    return nullptr;
  }
  void Set(ULONG_PTR address) {
    DWORD old = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
    *slot_ = address;
    VirtualProtect(slot_, sizeof *slot_, old, &old);
  }
  ULONG_PTR* slot_ = nullptr;
};

// A page printer whose device is watched while it exists.
class WatchedPrinter : public gui::BitmapPrinter {
protected:
  HDC CreateDevice() override { return FontDeletions::device = gui::BitmapPrinter::CreateDevice(); }
  void ReleaseDevice(HDC dc) override {
    FontDeletions::device = nullptr;
    gui::BitmapPrinter::ReleaseDevice(dc);
  }
};

class MemoPrint : public testing::Test {
protected:
  void SetUp() override {
    auto p = std::make_unique<gui::BitmapPrinter>(850, 1100, 100);
    printer = p.get();
    previous = SetPrinter(std::move(p));
    form = std::make_unique<TForm>(nullptr);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(0, 0, 300, 200);
    form->Show();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    form.reset();
    SetPrinter(std::move(previous));
  }
  void Options(uint32_t set, uint32_t clear = 0) {
    memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>((memo->Model().Options() | set) & ~clear));
  }
  // Rows of the page with any dark pixel, counted in runs (one run per printed text row or rule).
  static int DarkRows(TBitmap& page, int left, int right, int top, int bottom) {
    int runs = 0;
    bool in = false;
    for (int y = top; y < bottom; ++y) {
      bool dark = false;
      for (int x = left; x < right && !dark; ++x) dark = (gui::PixelOf(page, x, y) & 0xFF) < 0x80;
      if (dark && !in) ++runs;
      in = dark;
    }
    return runs;
  }

  gui::BitmapPrinter* printer = nullptr;
  std::unique_ptr<TPrinter> previous;
  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

}  // namespace

TEST_F(MemoPrint, SelectedLinesOnlyAndNotTheLineTheSelectionEndsAt) {
  Options(0, 0x40 | 0x80 | 0x100 | 0x200 | smoWordWrap);
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree\r\nfour\r\nfive"));
  // From "two" to the very start of "four": two lines.
  memo->SetSelection(4, 14);
  memo->PrintSelection();
  ASSERT_EQ(printer->PageCount(), 1);
  // No header or footer: the text starts at the top.
  EXPECT_EQ(DarkRows(printer->Page(0), 0, 850, 0, 1100), 2);
  EXPECT_FALSE(memo->Printing());
}

TEST_F(MemoPrint, HeaderPageNumbersAndLineNumbersAcrossPages) {
  Options(0x40 | 0x80 | 0x200, 0x100 | smoWordWrap);
  memo->FileName = "C:\\sheets\\site.css";
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "p.c" + std::to_string(i) + " { color: red; }\r\n";
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  memo->SetSelection(-1, 0);  // everything
  memo->PrintSelection();
  ASSERT_GE(printer->PageCount(), 2);
  EXPECT_EQ(printer->JobTitles.back(), "C:\\sheets\\site.css");
  TBitmap& page = printer->Page(0);
  // A rule across the page under the header, and one above the page number.
  auto ruleAt = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      int dark = 0;
      for (int x = 0; x < 850; ++x) dark += (gui::PixelOf(page, x, y) & 0xFF) < 0x80;
      if (dark > 800) return true;
    }
    return false;
  };
  EXPECT_TRUE(ruleAt(0, 120));
  EXPECT_TRUE(ruleAt(950, 1100));
  // Line numbers on the left of every text row of the page.
  EXPECT_GT(DarkRows(page, 0, 60, 120, 950), 20);
  if (const char* bin = std::getenv("MV_BINARY_DIR")) page.SaveToFile("Z:" + std::string(bin) + "/screenshots/memo-print-page1.bmp");
}

// The fonts made for the printer go once the device has its own font back: none is deleted while
// the device still holds it, whether the job ends normally or a page-start handler fails.
TEST_F(MemoPrint, ThePrintersFontsAreDeletedOnlyOnceTheDeviceLetsThemGo) {
  SetPrinter(std::make_unique<WatchedPrinter>());
  printer = nullptr;
  WatchedDeleteObject watch;
  ASSERT_TRUE(watch.Installed());
  Options(smoSyntaxColouring | 0x40, 0x80 | 0x100 | 0x200 | smoWordWrap);
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("p.a { color: red; }\r\n/* note */ b { }"));
  memo->SetSelection(-1, 0);
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a page-start handler that fails" : "a job that ends normally");
    memo->OnPrintPageStart = [&](TObject*, TRect&) {
      if (failing) throw std::runtime_error("no paper");
    };
    FontDeletions::deleted = FontDeletions::whileSelected = 0;
    if (failing) EXPECT_THROW(memo->PrintSelection(), std::runtime_error);
    else memo->PrintSelection();
    EXPECT_GE(FontDeletions::deleted, 1) << "the base font at least";
    EXPECT_EQ(FontDeletions::whileSelected, 0);
    EXPECT_FALSE(memo->Printing());
  }
}
