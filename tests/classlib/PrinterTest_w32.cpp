// Print jobs, through a printer that prints into bitmaps.
#include <gtest/gtest.h>

#include "GuiHarness.h"
#include "classlib/Printers.h"

namespace {

// The fixture installs a bitmap printer 200 wide and 300 high. SetPrinter hands back the previous
// printer, and TearDown reinstalls it. The global keeps ownership; printer only refers to it so
// the printed pages can be read.
class PrinterTest : public testing::Test {
protected:
  void SetUp() override {
    auto p = std::make_unique<gui::BitmapPrinter>(200, 300, 100);
    printer = p.get();
    previous = SetPrinter(std::move(p));
  }
  void TearDown() override { SetPrinter(std::move(previous)); }
  gui::BitmapPrinter* printer = nullptr;
  std::unique_ptr<TPrinter> previous;
};

// Each page keeps its own drawing. A pixel that was never drawn stays white, the job's title is
// recorded once, and PageWidth is the 200 given in SetUp.
TEST_F(PrinterTest, PagesArePrintedInOrderWithTheirOwnDrawing) {
  TPrinter* p = Printer();
  ASSERT_EQ(p, printer);
  p->Title = "main.css";
  p->BeginDoc();
  EXPECT_EQ(p->PageNumber(), 1);
  p->Canvas().Brush().SetColor(clRed);
  p->Canvas().FillRect(Rect(10, 10, 20, 20));
  p->NewPage();
  EXPECT_EQ(p->PageNumber(), 2);
  p->Canvas().Brush().SetColor(clBlue);
  p->Canvas().FillRect(Rect(10, 10, 20, 20));
  p->EndDoc();
  EXPECT_FALSE(p->Printing());
  ASSERT_EQ(printer->PageCount(), 2);
  EXPECT_EQ(gui::PixelOf(printer->Page(0), 15, 15), clRed);
  EXPECT_EQ(gui::PixelOf(printer->Page(1), 15, 15), clBlue);
  EXPECT_EQ(gui::PixelOf(printer->Page(1), 50, 50), clWhite);
  EXPECT_EQ(printer->JobTitles, (std::vector<std::string>{"main.css"}));
  EXPECT_EQ(p->PageWidth(), 200);
}

// Ending, paging and drawing outside a job each throw EPrinter, and so does starting a second job.
// An abort discards what was drawn. A job started afresh and ended with no drawing still gives one
// page.
TEST_F(PrinterTest, JobStateErrorsAndAbort) {
  TPrinter* p = Printer();
  EXPECT_THROW(p->EndDoc(), EPrinter);
  EXPECT_THROW(p->NewPage(), EPrinter);
  EXPECT_THROW(p->Canvas(), EPrinter);
  p->BeginDoc();
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  p->Canvas().FillRect(Rect(0, 0, 5, 5));
  p->Abort();
  EXPECT_TRUE(p->Aborted());
  EXPECT_FALSE(p->Printing());
  EXPECT_EQ(printer->PageCount(), 0) << "an aborted job prints nothing";
  p->BeginDoc();  // a new job after an aborted one
  EXPECT_FALSE(p->Aborted());
  p->EndDoc();
  EXPECT_EQ(printer->PageCount(), 1);
}

}  // namespace
