// The main window and the files a user meets: names with characters of any script open and save
// (from the window and from the command line), devices are refused with a word, binary files are
// asked about first, a sheet keeps its encoding, and a sheet written while it is opened is refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "ProgramRun.h"
#include "TestSettings.h"
#include "TestSupport.h"
#include "app/window/MainForm.h"
#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/Guards.h"
#include "classlib/SafeSave.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "editor/SourceMemo.h"

namespace {

const std::string kTextFilesTestBase = "Software\\Kellamy\\MarvaneTest\\TextFiles";

class TextFiles : public testing::Test {
protected:
  void SetUp() override {
    SetSetting(sidShowPreview, false);
    quiet.AnswerAllWith(mb::IdOK);
    form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
    ASSERT_TRUE(form->IsInitialized());
    form->Show();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    form.reset();
    gui::PumpUntilIdle(200);
    Application->CancelTerminate();
  }
  MainWindowSettings settings{kTextFilesTestBase};
  MsgBoxScript quiet;
  std::unique_ptr<TfMVLiteMain> form;
  TempDir dir;
};

// Folder and file names in several scripts, as the program holds them (UTF-8).
const char* const kNames[] = {
    "\xE6\x97\xA5\xE6\x9C\xAC.css",                      // 日本.css
    "Z\xC3\xBCrich \xE2\x86\x92 Grotesk.css",            // Zürich → Grotesk.css
    "\xD0\xA1\xD1\x82\xD0\xB8\xD0\xBB\xD1\x8C.css",      // Стиль.css
    "\xF0\x9F\x98\x80.css",                              // an emoji
};

}  // namespace

TEST_F(TextFiles, NamesInAnyScriptOpenAndSave) {
  ASSERT_TRUE(TextIsUtf8());
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string folder = dir.File("\xE6\x96\x87\xE4\xBB\xB6");  // 文件
    CreateDirectoryW(FromAnsi(folder).c_str(), nullptr);
    const std::string file = folder + "\\" + name;
    {
      // Written by the system under its UTF-16 name: the same file the program names in UTF-8.
      HANDLE h = CreateFileW(FromAnsi(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      WriteFile(h, "a { }", 5, &written, nullptr);
      CloseHandle(h);
    }
    ASSERT_TRUE(form->OpenDocument(file));
    EXPECT_EQ(StyleMemo->GetText(), "a { }");
    EXPECT_EQ(form->DocumentFileName(), file);
    EXPECT_NE(form->Caption().find(name), std::string::npos);
    StyleMemo->SetSelection(0, 0);
    StyleMemo->ReplaceSelection("b ");
    ASSERT_TRUE(form->SaveDocument());
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(FromAnsi(file).c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 7u);
    // Saved under a new name of another script.
    const std::string copy = folder + "\\\xCE\xB1\xCE\xB2.css";  // αβ.css
    ASSERT_TRUE(form->SaveDocumentAs(copy));
    EXPECT_EQ(ReadWholeFile(copy), "b a { }");
    DeleteFileW(FromAnsi(copy).c_str());
    ASSERT_TRUE(form->NewDocument());
  }
}

TEST_F(TextFiles, ASheetKeepsItsEncodingAndShowsItsCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"ansi", "a { content: '\xE9' }", "a { content: '\xC3\xA9' }"},
      {"utf-8", "a { content: '\xE2\x80\x94' }", "a { content: '\xE2\x80\x94' }"},
      {"utf-8 with mark", "\xEF\xBB\xBF" "a { content: '\xE2\x80\x94' }", "a { content: '\xE2\x80\x94' }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write(std::string(c.name) + ".css", c.bytes);
    ASSERT_TRUE(form->OpenDocument(file));
    EXPECT_EQ(StyleMemo->GetText(), c.shown);
    StyleMemo->SetSelection(0, 0);
    StyleMemo->ReplaceSelection(" ");
    StyleMemo->SetSelection(0, 1);
    StyleMemo->ReplaceSelection("");
    ASSERT_TRUE(form->SaveDocument());
    EXPECT_EQ(ReadWholeFile(file), c.bytes);
  }
}

TEST_F(TextFiles, ADeviceIsNeitherOpenedNorSavedAndTheUserIsToldWhy) {
  const std::string device = dir.File("nul.css");
  {
    MsgBoxScript boxes({mb::IdOK});
    EXPECT_FALSE(form->OpenDocument(device));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "\"" + device + "\" is the name of a device, not of a file: it cannot be opened as a document.");
    EXPECT_EQ(boxes.Boxes()[0].flags & 0xF0, mb::IconError);
  }
  EXPECT_EQ(form->DocumentFileName(), "");
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("keep { }");
  for (const std::string& name : {device, std::string("COM1"), dir.File("aux.min.css")}) {
    SCOPED_TRACE(name);
    MsgBoxScript boxes({mb::IdOK});
    EXPECT_FALSE(form->SaveDocumentAs(name));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "one clear word, no question about replacing it";
    EXPECT_EQ(boxes.Boxes()[0].text,
              "\"" + name + "\" is the name of a device, not of a file: the document cannot be saved under it.");
    EXPECT_TRUE(StyleMemo->Modified());
    EXPECT_EQ(form->DocumentFileName(), "");
  }
  EXPECT_EQ(StyleMemo->GetText(), "keep { }");
}

TEST_F(TextFiles, ASaveWritesTheFileTheUserOpenedThroughALinkOrASecondName) {
  CreateDirectoryA(dir.File("real").c_str(), nullptr);
  const std::string target = dir.Write("real\\site.css", "a { }");
  const std::string link = dir.File("site.css");
  ASSERT_TRUE(MakeSymbolicLink(target, link));
  // The folder's removal stumbles on a link under Wine: the link goes first.
  TScopeExit removeLink([&] { DeleteFileA(link.c_str()); });
  const std::string second = dir.File("real\\second.css");
  ASSERT_TRUE(CreateHardLinkA(second.c_str(), target.c_str(), nullptr));
  for (const std::string& name : {link, second}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(form->OpenDocument(name));
    StyleMemo->SetSelection(0, 0);
    StyleMemo->ReplaceSelection("b ");
    ASSERT_TRUE(form->SaveDocument());
    EXPECT_EQ(form->DocumentFileName(), name) << "the name the user opened stays the document's";
    // Every name of the file shows the saved text...
    const std::string saved = StyleMemo->GetText();
    for (const std::string& each : {target, link, second}) EXPECT_EQ(ReadWholeFile(each), saved) << each;
    // ...and is still a name of the same file.
    dir.Write("real\\site.css", "a { }");
    for (const std::string& each : {link, second}) EXPECT_EQ(ReadWholeFile(each), "a { }") << each;
  }
}

TEST_F(TextFiles, ARefusedSaveNamesItsReasonAndTheWayOut) {
  const std::string file = dir.Write("kept.css", "a { }");
  ASSERT_TRUE(form->OpenDocument(file));
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("b ");
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  {
    MsgBoxScript boxes({mb::IdOK});
    EXPECT_FALSE(form->SaveDocument());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to save - file " + file +
                                         " is read-only.\r\n\r\nUse Save As to save the text under another "
                                         "name or in another folder.");
  }
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(StyleMemo->Modified());
  EXPECT_EQ(ReadWholeFile(file), "a { }");
  // A folder that takes no new files: the file the user may change is saved all the same.
  const std::string folder = dir.Path() + "\\";
  const TSaveFolderRefusal old = SetSaveFolderRefusal(
      [&](const std::string& f) { return _stricmp(f.c_str(), folder.c_str()) == 0 ? ERROR_ACCESS_DENIED : 0; });
  const bool saved = form->SaveDocument();
  SetSaveFolderRefusal(old);
  EXPECT_TRUE(saved);
  EXPECT_EQ(ReadWholeFile(file), "b a { }");
  EXPECT_FALSE(StyleMemo->Modified());
}

namespace {

TEST_F(TextFiles, ASheetInARealFolderThatTakesNoNewFilesIsSaved) {
  CreateDirectoryA(dir.File("locked").c_str(), nullptr);
  const std::string file = dir.Write("locked\\site.css", "a { }");
  ASSERT_TRUE(form->OpenDocument(file));
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("b ");
  if (!SetFolderTakesNoNewFiles(dir.File("locked"), true)) GTEST_SKIP() << "no folder here can be made to refuse new files";
  TScopeExit giveBack([&] { SetFolderTakesNoNewFiles(dir.File("locked"), false); });
  {
    MsgBoxScript none;
    EXPECT_TRUE(form->SaveDocument());
    EXPECT_TRUE(none.Boxes().empty());
  }
  EXPECT_EQ(ReadWholeFile(file), "b a { }");
  EXPECT_FALSE(StyleMemo->Modified());
  // A new file there is refused, and the user is told the way out.
  StyleMemo->ReplaceSelection("c ");
  const std::string made = dir.File("locked\\made.css");
  MsgBoxScript boxes({mb::IdOK});
  EXPECT_FALSE(form->SaveDocumentAs(made));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("Error #5.  Unable to save file " + made + ".", 0), 0u) << boxes.Boxes()[0].text;
  EXPECT_NE(boxes.Boxes()[0].text.find("Use Save As"), std::string::npos);
  EXPECT_EQ(GetFileAttributesA(made.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(StyleMemo->Modified());
}

}  // namespace

TEST_F(TextFiles, RefusalsOfOpeningNameTheFileOnceAndAsTyped) {
  // A sheet in UTF-16: the editor's own words name the file, once.
  const std::string wide = dir.Write("wide.css", std::string("\xFF\xFE" "a\0{\0}\0", 8));
  {
    MsgBoxScript boxes({mb::IdOK});
    EXPECT_FALSE(form->OpenDocument(wide));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string& text = boxes.Boxes()[0].text;
    EXPECT_EQ(text.find(wide), text.rfind(wide)) << text;
    EXPECT_NE(text.find("UTF-16"), std::string::npos) << text;
  }
  // A device named on the command line is refused under the name typed, not the system's.
  for (const char* typed : {"nul", "COM1.css"}) {
    SCOPED_TRACE(typed);
    MsgBoxScript boxes({mb::IdOK});
    form->OpenCommandLineFile({typed});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "\"" + std::string(typed) + "\" is the name of a device, not of a file: it cannot be opened as a document.");
  }
  EXPECT_EQ(form->DocumentFileName(), "");
}

TEST_F(TextFiles, ABinaryFileIsAskedAboutAndKeptWholeWhenOpened) {
  const std::string keep = dir.Write("keep.css", "keep { }");
  ASSERT_TRUE(form->OpenDocument(keep));
  const std::string bytes("GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0!\xF9\x04\x01\0\0\0\0,", 28);
  const std::string binary = dir.Write("picture.css", bytes);
  {
    MsgBoxScript boxes({mb::IdNo});
    EXPECT_FALSE(form->OpenDocument(binary));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The file \"" + binary +
                                         "\" holds binary data (NUL or other control characters) and does not look "
                                         "like a style sheet.  Editing and saving it may damage it.  Do you want to "
                                         "open it anyway?");
    EXPECT_EQ(boxes.Boxes()[0].flags, mb::YesNo | mb::IconWarning);
  }
  EXPECT_EQ(StyleMemo->GetText(), "keep { }");
  EXPECT_EQ(form->DocumentFileName(), keep);
  {
    MsgBoxScript boxes({mb::IdYes});
    ASSERT_TRUE(form->OpenDocument(binary));
  }
  // Every byte is in the document, NULs too, and goes back as it came.
  EXPECT_EQ(form->DocumentFileName(), binary);
  ASSERT_TRUE(form->SaveDocument());
  EXPECT_EQ(ReadWholeFile(binary), bytes);
}

TEST_F(TextFiles, ASheetRewrittenWhileItIsOpenedIsRefusedAndTheDocumentKept) {
  // The document: a sheet typed into and not saved.
  const std::string mine = dir.Write("mine.css", "mine { }");
  ASSERT_TRUE(form->OpenDocument(mine));
  StyleMemo->SetSelection(0, 0);
  StyleMemo->ReplaceSelection("/* typed */ ");
  ASSERT_TRUE(StyleMemo->Modified());
  // Another program holds the sheet open for writing (it is still opened, shared) and writes other
  // characters into it, each line as long as before, while the editor reads it.
  std::string sheet;
  for (int i = 0; i < 400; ++i) sheet += ".rule-" + std::to_string(1000 + i) + " { color: red; }\r\n";
  const std::string path = dir.Write("rewritten.css", sheet);
  const HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  TScopeExit close([&] { CloseHandle(other); });
  std::string rewritten = sheet;
  for (size_t at = rewritten.find("red"); at != std::string::npos; at = rewritten.find("red", at))
    rewritten.replace(at, 3, "tan");
  SetBetweenReadingsForTests([&] {
    DWORD put = 0;
    WriteFile(other, rewritten.data(), static_cast<DWORD>(rewritten.size()), &put, nullptr);
  });
  TScopeExit unhook([] { SetBetweenReadingsForTests(nullptr); });
  {
    // Asked whether to save the typing first (No), then told.
    MsgBoxScript boxes({mb::IdNo, mb::IdOK});
    EXPECT_FALSE(form->OpenDocument(path));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "File '" + path + "' changed while it was being read; it was not opened.");
  }
  EXPECT_EQ(form->DocumentFileName(), mine);
  EXPECT_EQ(StyleMemo->GetText(), "/* typed */ mine { }");
  EXPECT_TRUE(StyleMemo->Modified());
  // Opened again once the other program is done, it shows what that program wrote.
  SetBetweenReadingsForTests(nullptr);
  {
    MsgBoxScript boxes({mb::IdNo});
    ASSERT_TRUE(form->OpenDocument(path));
  }
  EXPECT_EQ(StyleMemo->GetText(), rewritten);
  EXPECT_FALSE(StyleMemo->Modified());
}

TEST(TextFilesProgram, AFileNamedOnTheCommandLineInAnyScriptIsOpened) {
  const std::string program = BuiltProgram();
  ASSERT_TRUE(FileExists(program)) << program;
  ProgramSettings settings;
  TempDir dir;
  const std::string file = dir.Write("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x86\x92 Z\xC3\xBCrich.css", "p { }");
  std::wstring command = L"\"" + FromAnsi(program) + L"\" " + FromAnsi(file);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND w = nullptr;
  std::wstring caption;
  for (int i = 0; i < 600 && caption.find(L"Z\u00FCrich") == std::wstring::npos; ++i) {
    Sleep(100);
    w = FindWindowA("TfMVLiteMain", nullptr);
    wchar_t buffer[1024] = {};
    if (w) GetWindowTextW(w, buffer, 1024);
    caption = buffer;
  }
  EXPECT_NE(caption.find(FromAnsi(file)), std::wstring::npos) << ToAnsi(caption);
  if (w) PostMessageA(w, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}
