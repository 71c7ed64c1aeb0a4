// The main window's document: the save question, opening, saving, closing and starting anew. A save
// goes through the editor's safe save (a new file replaces the old one only when every byte arrived),
// so a failed save leaves both the user's file and the modified document as they were.
#include <algorithm>
#include <exception>

#include "app/window/FileTypes.h"
#include "app/window/MainForm.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "classlib/Streams.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "editor/SourceMemo.h"

namespace {
constexpr int kSaveChangesTo = 62300;
constexpr int kSaveNewDocument = 62301;
constexpr int kLooksLikeHtml = 62302;
constexpr int kAlreadyExists = 62303;
constexpr int kDocumentSaved = 62304;
constexpr int kOpenTitle = 62306;
constexpr int kAllFilesFilter = 62307;
constexpr int kCannotOpenBecause = 62308;
constexpr int kDeviceNotOpened = 62390;
constexpr int kDeviceNotSaved = 62391;
constexpr int kLooksBinary = 62392;

// The first bytes of a file, enough to tell text from binary data.
std::string FileHead(const std::string& name) {
  TFileStream file(name, fmOpenRead | fmShareDenyNone);
  std::string head(1 << 20, '\0');
  const long long n = file.Read(head.data(), static_cast<long long>(head.size()));
  head.resize(static_cast<size_t>(std::max(0LL, n)));
  return head;
}

// The editor's text as it is now is the saved one; undo and redo past it read as modified again.
void MarkEditorSaved() {
  if (StyleMemo) StyleMemo->Document().UndoLog().MarkSaved();
}
}  // namespace

bool TfMVLiteMain::QuerySaveChanges() {
  if (editMode_ != emFile || !StyleMemo || !StyleMemo->Modified()) return true;
  std::string question =
      fileName_.empty() ? LoadResString(kSaveNewDocument) : FmtLoadStr(kSaveChangesTo, {fileName_});
  switch (MsgBox(question, Application->Title(), mb::YesNoCancel | mb::IconQuestion)) {
    case mb::IdYes:
      return SaveDocument();
    case mb::IdNo:
      return true;
    default:
      return false;
  }
}

bool TfMVLiteMain::OpenDocument(const std::string& Name) {
  if (!QuerySaveChanges()) return false;
  if (editMode_ != emFile) SetEditMode(emFile);
  std::string name = Name;
  if (name.empty()) {
    cdgOpen->FileName.clear();
    cdgOpen->Title = LoadResString(kOpenTitle);
    cdgOpen->DefaultExt = "css";
    cdgOpen->Options = ofHideReadOnly | ofEnableSizing | ofPathMustExist | ofFileMustExist;
    cdgOpen->InitialDir = GetSetting(sidCssFileDir).AsString();
    cdgOpen->Filter = CssFileFilter() + LoadResString(kAllFilesFilter);
    cdgOpen->FilterIndex = 1;
    if (!cdgOpen->Execute()) return false;
    name = cdgOpen->FileName;
    SetSetting(sidCssFileDir, ExtractPathWithSlash(name));
    Update();
  }
  // A device ("nul.css") would open as an empty document and refuse every save.
  if (IsDeviceName(name)) {
    MsgBox(FmtLoadStr(kDeviceNotOpened, {name}), Application->Title(), mb::OK | mb::IconError);
    return false;
  }
  if (!FileExists(name)) return false;
  if (GetSetting(sidShowHtmlWarning).AsBool() && IsHtmlFileName(name) &&
      MsgBox(FmtLoadStr(kLooksLikeHtml, {name}), Application->Title(), mb::YesNo | mb::IconWarning) != mb::IdYes)
    return false;
  // The editor reads the whole file before it replaces its text: a file it cannot take (in use, too
  // large, written in UTF-16) is told and the document stays as it was.
  try {
    // Binary data is asked about before the document is replaced; the editor keeps every byte
    // (NULs too) when the user goes on.
    if (LooksBinary(FileHead(name)) &&
        MsgBox(FmtLoadStr(kLooksBinary, {name}), Application->Title(), mb::YesNo | mb::IconWarning) != mb::IdYes)
      return false;
    StyleMemo->LoadFromFile(name);
  } catch (const std::exception& e) {
    MsgBox(FmtLoadStr(kCannotOpenBecause, {name, e.what()}), Application->Title(), mb::OK | mb::IconError);
    return false;
  }
  StyleMemo->SetSelection(0, 0);
  MarkEditorSaved();
  fileName_ = name;
  StyleMemo->FileName = name;
  UpdateCaption();
  RefreshSelectorTree();
  RefreshPreview();
  LoadRuleAtCaret();
  UpdateEditActions();
  return true;
}

bool TfMVLiteMain::WriteDocument(const std::string& Name) {
  if (IsDeviceName(Name)) {
    MsgBox(FmtLoadStr(kDeviceNotSaved, {Name}), Application->Title(), mb::OK | mb::IconError);
    return false;
  }
  // SaveToFile reports its own failures (read-only, missing folder, in use...).
  try {
    return StyleMemo && StyleMemo->SaveToFile(Name);
  } catch (const std::exception& e) {
    MsgBox(e.what(), Application->Title(), mb::OK | mb::IconError);
    return false;
  }
}

bool TfMVLiteMain::SaveDocument() {
  if (fileName_.empty()) return SaveDocumentAs("");
  if (!WriteDocument(fileName_)) return false;
  MarkEditorSaved();
  UpdateEditActions();
  RefreshPreview();
  LoadRuleAtCaret();
  return true;
}

bool TfMVLiteMain::SaveDocumentAs(const std::string& Name) {
  std::string name = Name;
  if (name.empty()) {
    cdgSave->FileName = ExtractNameAfterSlash(fileName_);
    cdgSave->DefaultExt = GetSetting(sidDefaultExt).AsString();
    // The question about an existing file is the window's own.
    cdgSave->Options = ofHideReadOnly | ofEnableSizing | ofPathMustExist;
    cdgSave->InitialDir = GetSetting(sidCssFileDir).AsString();
    cdgSave->Filter = CssFileFilter() + HtmlFileFilter() + LoadResString(kAllFilesFilter);
    cdgSave->FilterIndex = 1;
    if (!cdgSave->Execute()) return false;
    name = cdgSave->FileName;
    SetSetting(sidCssFileDir, ExtractPathWithSlash(name));
  }
  if (!IsDeviceName(name) && FileExists(name) &&
      MsgBox(FmtLoadStr(kAlreadyExists, {name}), Application->Title(), mb::YesNo | mb::IconWarning) != mb::IdYes)
    return false;
  if (!WriteDocument(name)) return false;
  MarkEditorSaved();
  fileName_ = name;
  StyleMemo->FileName = name;
  UpdateCaption();
  UpdateEditActions();
  RefreshPreview();
  LoadRuleAtCaret();
  return true;
}

bool TfMVLiteMain::CloseDocument() {
  if (!QuerySaveChanges()) return false;
  const bool hadText = StyleMemo && StyleMemo->Model().TextLength() > 0;
  if (StyleMemo) {
    StyleMemo->Clear();
    StyleMemo->FileName.clear();
    MarkEditorSaved();
  }
  fileName_.clear();
  UpdateCaption();
  UpdateEditActions();
  // The panes let go of the closed sheet: the preview would go on showing it, the tree listing it.
  if (hadText) {
    RefreshSelectorTree();
    RefreshPreview();
    ClearInspector();
  }
  return true;
}

bool TfMVLiteMain::NewDocument() { return CloseDocument(); }

void TfMVLiteMain::SaveCommand() {
  if (SaveDocument()) SetStatusText(LoadResString(kDocumentSaved), 3);
}
