// A document whose file another program wrote while it was open, through the real main window: the
// save asks before it writes over the other program's change; Yes writes, No leaves the other
// program's bytes as they are and offers Save As. A file that nobody else touched, or that only the
// program itself wrote, is saved without a word.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "GuiHarness.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "app/window/MainForm.h"
#include "classlib/Dialogs.h"
#include "classlib/Guards.h"
#include "core/Settings.h"
#include "editor/SourceMemo.h"

namespace {

const std::string kChangedOnDiskTestBase = "Software\\Kellamy\\MarvaneTest\\ChangedOnDisk";

class ChangedOnDisk : public MainWindowFixture {
protected:
  ChangedOnDisk() : MainWindowFixture(kChangedOnDiskTestBase) {}
  void SetUp() override {
    MainWindowFixture::SetUp();
    SetSetting(sidShowPreview, false);
    Create();
  }
  // The sheet opened and typed into: the document is modified.
  void OpenAndEdit(const std::string& file, const std::string& typed) {
    ASSERT_TRUE(form->OpenDocument(file));
    Type(typed);
  }
  // Typed at the start of the sheet.
  static void Type(const std::string& typed) {
    StyleMemo->SetSelection(0, 0);
    StyleMemo->ReplaceSelection(typed.c_str());
    ASSERT_TRUE(StyleMemo->Modified());
  }
  static std::string Question(const std::string& file) {
    return file +
           " has been changed by another program since Marvane read or last saved it.\r\n\r\nDo you want to "
           "replace it with your text?  The other program's changes will be lost.\r\n\r\nChoose No to leave the "
           "file as the other program wrote it and save your text under another name.";
  }
  TempDir dir;
};

// Writes the file's last-write time an hour later than it is: a change that keeps the size.
void TouchLater(const std::string& file) {
  HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME written{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  ULARGE_INTEGER t{};
  t.LowPart = written.dwLowDateTime;
  t.HighPart = written.dwHighDateTime;
  t.QuadPart += 36000000000ULL;
  written.dwLowDateTime = t.LowPart;
  written.dwHighDateTime = t.HighPart;
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
}

// Writes bytes into the file and puts its time of last write back to what it was, as copy tools that
// keep times do.
void WriteKeepingTime(const std::string& file, const std::string& bytes) {
  WIN32_FILE_ATTRIBUTE_DATA before{};
  ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &before));
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, TRUNCATE_EXISTING,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &before.ftLastWriteTime));
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
}

// How the other program changes the file; what it holds afterwards.
struct OtherChange {
  const char* name;
  std::function<void(const TempDir&, const std::string& file)> make;
  std::string bytes;
};

const OtherChange kOtherChanges[] = {
    {"a longer text", [](const TempDir& d, const std::string&) { d.Write("site.css", "theirs { color: red }"); },
     "theirs { color: red }"},
    {"the same bytes written later", [](const TempDir&, const std::string& f) { TouchLater(f); }, "mine { }"},
    {"a text of the same size", [](const TempDir& d, const std::string& f) {
       d.Write("site.css", "MINE { }");
       TouchLater(f);
     },
     "MINE { }"},
    {"a text of the same size with its time put back",
     [](const TempDir&, const std::string& f) { WriteKeepingTime(f, "MINE { }"); }, "MINE { }"},
};

TEST_F(ChangedOnDisk, YesWritesOverTheOtherProgramsChange) {
  for (const OtherChange& change : kOtherChanges) {
    SCOPED_TRACE(change.name);
    const std::string file = dir.Write("site.css", "mine { }");
    OpenAndEdit(file, "a ");
    change.make(dir, file);
    MsgBoxScript boxes({mb::IdYes});
    gui::DialogScript noDialog({});
    EXPECT_TRUE(form->SaveDocument());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, Question(file));
    EXPECT_EQ(boxes.Boxes()[0].flags, mb::YesNo | mb::IconWarning | mb::DefButton2);
    EXPECT_EQ(noDialog.Shown(), 0);
    EXPECT_EQ(ReadWholeFile(file), "a mine { }");
    EXPECT_FALSE(StyleMemo->Modified());
    EXPECT_EQ(form->DocumentFileName(), file);
  }
}

TEST_F(ChangedOnDisk, NoKeepsTheOtherProgramsBytesAndOffersSaveAs) {
  for (const OtherChange& change : kOtherChanges) {
    SCOPED_TRACE(change.name);
    const std::string file = dir.Write("site.css", "mine { }");
    const std::string elsewhere = dir.File("mine.css");
    DeleteFileA(elsewhere.c_str());
    OpenAndEdit(file, "a ");
    change.make(dir, file);
    // Save As cancelled: nothing is written, the document stays modified and named as it was.
    {
      MsgBoxScript boxes({mb::IdNo});
      std::string offered;
      gui::DialogScript dialogs({[&](TCommonDialog& d) {
        auto& save = dynamic_cast<TOpenDialog&>(d);
        EXPECT_EQ(&save, form->cdgSave);
        offered = save.FileName;
        return false;
      }});
      EXPECT_FALSE(form->SaveDocument());
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, Question(file));
      EXPECT_EQ(dialogs.Shown(), 1);
      EXPECT_EQ(offered, "site.css");
    }
    EXPECT_EQ(ReadWholeFile(file), change.bytes);
    EXPECT_TRUE(StyleMemo->Modified());
    EXPECT_EQ(form->DocumentFileName(), file);
    // Saved under another name: the text goes there, the changed file stays the other program's.
    {
      MsgBoxScript boxes({mb::IdNo});
      gui::DialogScript dialogs({[&](TCommonDialog& d) {
        dynamic_cast<TOpenDialog&>(d).FileName = elsewhere;
        return true;
      }});
      EXPECT_TRUE(form->SaveDocument());
      EXPECT_EQ(boxes.Boxes().size(), 1u);
    }
    EXPECT_EQ(ReadWholeFile(file), change.bytes);
    EXPECT_EQ(ReadWholeFile(elsewhere), "a mine { }");
    EXPECT_EQ(form->DocumentFileName(), elsewhere);
    EXPECT_FALSE(StyleMemo->Modified());
  }
}

TEST_F(ChangedOnDisk, AnOpenRefusedForAWriteWhileItWasReadKeepsTheDocumentAndTheSaveStillAsks) {
  // The document's own sheet opened again while another program, which holds it open, writes it
  // between the load's two readings: the open is refused, and the document stays as it was, its
  // caret too. The file is not what the editor read any more, so the save still asks.
  const std::string file = dir.Write("site.css", "mine { }");
  OpenAndEdit(file, "a ");
  StyleMemo->SetSelection(2, 6);
  HANDLE other = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  TScopeExit close([&] {
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  });
  const std::string theirs = "theirs { color: red }";
  SetBetweenReadingsForTests([&] {
    DWORD put = 0;
    WriteFile(other, theirs.data(), static_cast<DWORD>(theirs.size()), &put, nullptr);
  });
  TScopeExit unhook([] { SetBetweenReadingsForTests(nullptr); });
  {
    // Not saved first (No), then told.
    MsgBoxScript boxes({mb::IdNo, mb::IdOK});
    EXPECT_FALSE(form->OpenDocument(file));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "File '" + file + "' changed while it was being read; it was not opened.");
  }
  SetBetweenReadingsForTests(nullptr);
  CloseHandle(std::exchange(other, INVALID_HANDLE_VALUE));
  EXPECT_EQ(form->DocumentFileName(), file);
  EXPECT_EQ(StyleMemo->GetText(), "a mine { }");
  EXPECT_TRUE(StyleMemo->Modified());
  EXPECT_EQ(StyleMemo->SelStart(), 2);
  EXPECT_EQ(StyleMemo->GetSelLength(), 4);
  MsgBoxScript boxes({mb::IdYes});
  gui::DialogScript noDialog({});
  EXPECT_TRUE(form->SaveDocument());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, Question(file));
  EXPECT_EQ(ReadWholeFile(file), "a mine { }");
}

TEST_F(ChangedOnDisk, TheSaveQuestionOfClosingAsksToo) {
  const std::string file = dir.Write("site.css", "mine { }");
  OpenAndEdit(file, "a ");
  dir.Write("site.css", "theirs { color: red }");
  // Yes, save the changes; No, keep the other program's; Save As cancelled: the close stops.
  MsgBoxScript boxes({mb::IdYes, mb::IdNo});
  gui::DialogScript dialogs({[](TCommonDialog&) { return false; }});
  EXPECT_FALSE(form->CloseDocument());
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, Question(file));
  EXPECT_EQ(ReadWholeFile(file), "theirs { color: red }");
  EXPECT_EQ(StyleMemo->GetText(), "a mine { }");
  EXPECT_EQ(form->DocumentFileName(), file);
}

TEST_F(ChangedOnDisk, FilesNobodyElseWroteAreSavedWithoutAWord) {
  const std::string file = dir.Write("site.css", "mine { }");
  OpenAndEdit(file, "a ");
  MsgBoxScript none;
  gui::DialogScript noDialog({});
  // Saved again and again by the program alone: none of these saves asks.
  for (const char* typed : {"b ", "c ", "d "}) {
    EXPECT_TRUE(form->SaveDocument());
    Type(typed);
  }
  EXPECT_TRUE(form->SaveDocument());
  EXPECT_EQ(ReadWholeFile(file), "d c b a mine { }");
  // Under a new name, and saved there again.
  const std::string other = dir.File("other.css");
  EXPECT_TRUE(form->SaveDocumentAs(other));
  Type("e ");
  EXPECT_TRUE(form->SaveDocument());
  EXPECT_EQ(ReadWholeFile(other), "e d c b a mine { }");
  // A file deleted behind the program's back holds nothing to lose: it is written anew.
  ASSERT_TRUE(DeleteFileA(other.c_str()));
  Type("f ");
  EXPECT_TRUE(form->SaveDocument());
  EXPECT_EQ(ReadWholeFile(other), "f e d c b a mine { }");
  EXPECT_TRUE(none.Boxes().empty());
  EXPECT_EQ(noDialog.Shown(), 0);
}

TEST_F(ChangedOnDisk, CtrlSAsksWhenTheBytesDifferThoughSizeAndTimeAgree) {
  // The file as loaded, then as saved by the program: either is what the bytes are held against.
  struct Case {
    const char* name;
    bool savedFirst;
    const char* written;  // written with the time put back; none: the file is left alone
    bool asked;
  };
  const Case cases[] = {
      {"untouched since the load", false, nullptr, false},
      {"the same bytes written again since the load", false, "mine { }", false},
      {"other bytes since the load", false, "MINE { }", true},
      {"untouched since the save", true, nullptr, false},
      {"the same bytes written again since the save", true, "a mine { }", false},
      {"other bytes since the save", true, "A MINE { }", true},
  };
  SetForegroundWindow(form->Handle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("site.css", "mine { }");
    OpenAndEdit(file, "a ");
    if (c.savedFirst) {
      EXPECT_TRUE(form->SaveDocument());
      Type("b ");
    }
    if (c.written) WriteKeepingTime(file, c.written);
    const std::string onDisk = ReadWholeFile(file);
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
    // No: the other program's bytes stay, and Save As is cancelled.
    MsgBoxScript boxes({mb::IdNo});
    std::vector<gui::DialogScript::Answer> cancel;
    if (c.asked) cancel.push_back([](TCommonDialog&) { return false; });
    gui::DialogScript dialogs(std::move(cancel));
    gui::SendInputKey('S', ssCtrl);
    if (c.asked) {
      EXPECT_EQ(boxes.Boxes().size(), 1u);
      if (!boxes.Boxes().empty()) {
        EXPECT_EQ(boxes.Boxes()[0].text, Question(file));
      }
      EXPECT_EQ(dialogs.Shown(), 1);
      EXPECT_EQ(ReadWholeFile(file), onDisk);
      EXPECT_TRUE(StyleMemo->Modified());
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ(dialogs.Shown(), 0);
      EXPECT_EQ(ReadWholeFile(file), StyleMemo->GetText());
      EXPECT_FALSE(StyleMemo->Modified());
    }
    // Left unmodified for the next case's open.
    StyleMemo->Document().UndoLog().MarkSaved();
  }
}

TEST_F(ChangedOnDisk, WithTheQuestionSwitchedOffTheSaveWritesOver) {
  SetSetting(sidReloadPrompt, false);
  const std::string file = dir.Write("site.css", "mine { }");
  OpenAndEdit(file, "a ");
  dir.Write("site.css", "theirs { color: red }");
  MsgBoxScript none;
  EXPECT_TRUE(form->SaveDocument());
  EXPECT_TRUE(none.Boxes().empty());
  EXPECT_EQ(ReadWholeFile(file), "a mine { }");
}

}  // namespace
