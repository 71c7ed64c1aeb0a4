// The main window's document: the save question, opening, saving, closing and starting anew, and the
// caption and title that name it. A save
// goes through the editor's safe save (a new file replaces the old one only when every byte arrived),
// so a failed save leaves both the user's file and the modified document as they were.
#include <algorithm>
#include <exception>
#include <optional>

#include "app/window/FileTypes.h"
#include "app/window/MainCommands.h"
#include "app/window/MainDocument.h"
#include "app/window/MainForm.h"
#include "app/window/StartUp.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "classlib/Streams.h"
#include "core/BrowserInfo.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "editor/SMExceptions.h"
#include "editor/SourceMemo.h"

namespace {
constexpr int kTitleLite = 62203;
constexpr int kCannotOpenFile = 62207;
constexpr int kCaptionLite = 62204;
constexpr int kTitleFull = 62205;
constexpr int kCaptionFull = 62206;
constexpr int kSaveChangesTo = 62300;
constexpr int kSaveNewDocument = 62301;
constexpr int kLooksLikeHtml = 62302;
constexpr int kAlreadyExists = 62303;
constexpr int kOpenTitle = 62306;
constexpr int kAllFilesFilter = 62307;
constexpr int kCannotOpenBecause = 62308;
constexpr int kDeviceNotOpened = 62390;
constexpr int kDeviceNotSaved = 62391;
constexpr int kLooksBinary = 62392;
constexpr int kChangedElsewhere = 62395;

// The first bytes of a file, enough to tell text from binary data.
std::string FileHead(const std::string& name) {
  TFileStream file(name, fmOpenRead | fmShareDenyNone);
  std::string head(1 << 20, '\0');
  const long long n = file.Read(head.data(), static_cast<long long>(head.size()));
  head.resize(static_cast<size_t>(std::max(0LL, n)));
  return head;
}

// The whole file, for a comparison with what the editor read or wrote; none when it cannot be read
// (held by another program, no room for it).
std::optional<std::string> DocumentFileBytes(const std::string& name, long long size) {
  try {
    TFileStream file(name, fmOpenRead | fmShareDenyNone);
    // One byte more than expected tells a file that grew meanwhile.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    bytes.resize(static_cast<size_t>(file.ReadUpTo(bytes.data(), size + 1)));
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The editor's state, as its undo log names it.
uint64_t EditorState() { return StyleMemo ? StyleMemo->Document().UndoLog().StateId() : 0; }
}  // namespace

// A host's text is the host's: no save writes it (over the user's file, or as a copy that would count
// it saved), and no close or new document empties it. Whatever way a command comes (a key, a menu).
bool TMainDocument::HostsSession() const { return form_.EditMode() != emFile; }

// The editor's text as it is now is the saved one; undo and redo past it read as modified again.
void TMainDocument::MarkSaved() {
  if (StyleMemo) StyleMemo->Document().UndoLog().MarkSaved();
  unreceived_ = false;
}

bool TMainDocument::Modified() const {
  if (!StyleMemo) return false;
  return StyleMemo->Modified() || (unreceived_ && EditorState() == unreceivedState_);
}

void TMainDocument::MarkUnreceived() {
  unreceived_ = true;
  unreceivedState_ = EditorState();
}

bool TMainDocument::QuerySaveChanges() {
  if (form_.EditMode() != emFile || !Modified()) return true;
  std::string question =
      fileName_.empty() ? LoadResString(kSaveNewDocument) : FmtLoadStr(kSaveChangesTo, {fileName_});
  switch (MsgBox(question, Application->Title(), mb::YesNoCancel | mb::IconQuestion)) {
    case mb::IdYes:
      return Save();
    case mb::IdNo:
      return true;
    default:
      return false;
  }
}

bool TMainDocument::Open(const std::string& Name) {
  if (!QuerySaveChanges()) return false;
  // A host's text stays in its own mode until the file has been read in its place: an open that
  // fails (no such file, the dialog or a warning answered No) leaves the window as it was, never
  // the host's text in file mode under the name of the user's file, where Save wrote it over it.
  std::string name = Name;
  if (name.empty()) {
    form_.cdgOpen->FileName.clear();
    form_.cdgOpen->Title = LoadResString(kOpenTitle);
    form_.cdgOpen->DefaultExt = "css";
    form_.cdgOpen->Options = ofHideReadOnly | ofEnableSizing | ofPathMustExist | ofFileMustExist;
    form_.cdgOpen->InitialDir = GetSetting(sidCssFileDir).AsString();
    form_.cdgOpen->Filter = CssFileFilter() + LoadResString(kAllFilesFilter);
    form_.cdgOpen->FilterIndex = 1;
    if (!form_.cdgOpen->Execute()) return false;
    name = form_.cdgOpen->FileName;
    SetSetting(sidCssFileDir, ExtractPathWithSlash(name));
    form_.Update();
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
  TFileStamp stamp;
  const bool hostText = form_.EditMode() != emFile && StyleMemo->Model().TextLength() > 0;
  try {
    // Binary data is asked about before the document is replaced; the editor keeps every byte
    // (NULs too) when the user goes on.
    if (LooksBinary(FileHead(name)) &&
        MsgBox(FmtLoadStr(kLooksBinary, {name}), Application->Title(), mb::YesNo | mb::IconWarning) != mb::IdYes)
      return false;
    // Taken before the read: a change made while it runs counts as one the text does not hold.
    stamp = GetFileStamp(name);
    StyleMemo->LoadFromFile(name);
  } catch (const ENoMemoryForText& e) {
    // Too large for the memory left. Refused before anything changed, the document stays; a load that
    // ran out part way left the editor empty and without a name: the window forgets the file too, so
    // that no save can write the empty text over it.
    MsgBox(e.what(), Application->Title(), mb::OK | mb::IconError);
    // A host's text the load emptied out is gone: the host's call ends without it (the host keeps
    // its own), and the window is in file mode as it was before a host's text went in.
    if (hostText && StyleMemo->Model().TextLength() == 0) form_.SetEditMode(emFile);
    if (form_.EditMode() == emFile && !fileName_.empty() && StyleMemo->FileName.empty()) {
      fileName_.clear();
      MarkSaved();
      UpdateCaption();
      form_.RefreshSelectorTree();
      form_.RefreshPreview();
      commands_.UpdateEditActions();
    }
    return false;
  } catch (const std::exception& e) {
    // The editor's own refusals (UTF-16, too large) name the file already: they are shown as they are.
    const std::string reason = e.what();
    const std::string message =
        reason.find(name) != std::string::npos ? reason : FmtLoadStr(kCannotOpenBecause, {name, reason});
    MsgBox(message, Application->Title(), mb::OK | mb::IconError);
    return false;
  }
  if (form_.EditMode() != emFile) form_.SetEditMode(emFile);
  Opened(name, stamp);
  return true;
}

void TMainDocument::Opened(const std::string& name, const TFileStamp& stamp) {
  StyleMemo->SetSelection(0, 0);
  MarkSaved();
  fileName_ = name;
  stamp_ = stamp;
  StyleMemo->FileName = name;
  UpdateCaption();
  form_.RefreshSelectorTree();
  form_.RefreshPreview();
  form_.LoadRuleAtCaret();
  commands_.UpdateEditActions();
}

bool TMainDocument::Write(const std::string& Name) {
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

bool TMainDocument::KeepOtherChange() {
  if (!GetSetting(sidReloadPrompt).AsBool()) return false;
  // A file that is gone holds nothing to lose.
  const TFileStamp now = GetFileStamp(fileName_);
  if (!now.Exists() || !stamp_.Exists()) return false;
  if (now == stamp_) {
    // Size and time agree, yet a copy that keeps times (or a program that puts the time back) may
    // have written other bytes of the same size: the bytes decide. A file that cannot be read now is
    // judged by size and time alone; the save that follows tells why it cannot get at it.
    const std::optional<std::string> bytes = DocumentFileBytes(fileName_, now.Size);
    if (!bytes || !StyleMemo || StyleMemo->IsFileAsReadOrWritten(*bytes)) return false;
  }
  return MsgBox(FmtLoadStr(kChangedElsewhere, {fileName_}), Application->Title(),
                mb::YesNo | mb::IconWarning | mb::DefButton2) != mb::IdYes;
}

bool TMainDocument::Save() {
  if (HostsSession()) return false;
  if (fileName_.empty()) return SaveAs("");
  // The other program's text stays as it is; the user's goes under another name.
  if (KeepOtherChange()) return SaveAs("");
  if (!Write(fileName_)) return false;
  stamp_ = GetFileStamp(fileName_);
  MarkSaved();
  commands_.UpdateEditActions();
  form_.RefreshPreview();
  form_.LoadRuleAtCaret();
  return true;
}

bool TMainDocument::SaveAs(const std::string& Name) {
  if (HostsSession()) return false;
  std::string name = Name;
  if (name.empty()) {
    form_.cdgSave->FileName = ExtractNameAfterSlash(fileName_);
    form_.cdgSave->DefaultExt = GetSetting(sidDefaultExt).AsString();
    // The question about an existing file is the window's own.
    form_.cdgSave->Options = ofHideReadOnly | ofEnableSizing | ofPathMustExist;
    form_.cdgSave->InitialDir = GetSetting(sidCssFileDir).AsString();
    form_.cdgSave->Filter = CssFileFilter() + HtmlFileFilter() + LoadResString(kAllFilesFilter);
    form_.cdgSave->FilterIndex = 1;
    if (!form_.cdgSave->Execute()) return false;
    name = form_.cdgSave->FileName;
    SetSetting(sidCssFileDir, ExtractPathWithSlash(name));
  }
  if (!IsDeviceName(name) && FileExists(name) &&
      MsgBox(FmtLoadStr(kAlreadyExists, {name}), Application->Title(), mb::YesNo | mb::IconWarning) != mb::IdYes)
    return false;
  if (!Write(name)) return false;
  MarkSaved();
  fileName_ = name;
  stamp_ = GetFileStamp(name);
  StyleMemo->FileName = name;
  UpdateCaption();
  commands_.UpdateEditActions();
  form_.RefreshPreview();
  form_.LoadRuleAtCaret();
  return true;
}

bool TMainDocument::Close() {
  if (HostsSession()) return false;
  if (!QuerySaveChanges()) return false;
  Empty();
  return true;
}

void TMainDocument::Empty() {
  const bool hadText = StyleMemo && StyleMemo->Model().TextLength() > 0;
  if (StyleMemo) {
    StyleMemo->Clear();
    StyleMemo->FileName.clear();
  }
  MarkSaved();
  fileName_.clear();
  stamp_ = {};
  UpdateCaption();
  commands_.UpdateEditActions();
  // The panes let go of the closed sheet: the preview would go on showing it, the tree listing it.
  if (hadText) {
    form_.RefreshSelectorTree();
    form_.RefreshPreview();
    form_.ClearInspector();
  }
}

void TMainDocument::ForgetFile() {
  fileName_.clear();
  if (StyleMemo) StyleMemo->FileName.clear();
  UpdateCaption();
}

void TMainDocument::ShowUsersDocumentAgain() {
  const std::string name = fileName_;
  form_.SetEditMode(emFile);
  if (!StyleMemo) return;
  // The file the user had open, read again as it is now; one that is gone or cannot be read (any
  // more) leaves an empty new document, with nothing to ask: the user already chose this file.
  if (!name.empty() && !IsDeviceName(name) && FileExists(name)) {
    try {
      const TFileStamp stamp = GetFileStamp(name);
      StyleMemo->LoadFromFile(name);
      Opened(name, stamp);
      return;
    } catch (const std::exception&) {
    }
  }
  Empty();
}

// ---- The caption and the title ------------------------------------------------------------------------

std::string TMainDocument::ProgramCaption() { return LoadResString(kCaptionLite); }

void TMainDocument::UpdateCaption() {
  std::string caption, title;
  const uint8_t mode = form_.EditMode();
  if (mode == emInline || mode == emBlock) {
    bool full = FullEditionInstalled();
    caption = LoadResString(full ? kCaptionFull : kCaptionLite);
    title = LoadResString(full ? kTitleFull : kTitleLite);
  } else {
    caption = LoadResString(kCaptionLite);
    title = LoadResString(kTitleLite);
    if (!fileName_.empty()) {
      caption += " [" + fileName_ + "]";
      title = ExtractNameAfterSlash(fileName_) + " - " + LoadResString(kTitleLite);
    }
  }
  if (form_.Caption() != caption) form_.SetCaption(caption);
  if (Application->Title() != title) Application->SetTitle(title);
}

void TMainDocument::OpenCommandLineFile(const std::vector<std::string>& args) {
  std::string name = CommandLineFileName(args);
  if (name.empty()) return;
  // A device is named as the user typed it ("nul", not the system's "\\.\nul").
  if (IsDeviceName(name)) {
    MsgBox(FmtLoadStr(kDeviceNotOpened, {name}), Application->Title(), mb::OK | mb::IconError);
    return;
  }
  // A file that is not there is said so: a user who named it wants to know why nothing opened.
  if (!FileExists(name)) {
    MsgBox(FmtLoadStr(kCannotOpenFile, {name}), Application->Title(), mb::OK | mb::IconError);
    return;
  }
  Open(LongPathName(name));
}

// ---- The form's established names ------------------------------------------------------------------------

const std::string& TfMVLiteMain::DocumentFileName() const { return document_->FileName(); }
bool TfMVLiteMain::QuerySaveChanges() { return document_->QuerySaveChanges(); }
bool TfMVLiteMain::OpenDocument(const std::string& Name) { return document_->Open(Name); }
bool TfMVLiteMain::SaveDocument() { return document_->Save(); }
bool TfMVLiteMain::SaveDocumentAs(const std::string& Name) { return document_->SaveAs(Name); }
bool TfMVLiteMain::CloseDocument() { return document_->Close(); }
bool TfMVLiteMain::NewDocument() { return document_->Close(); }
void TfMVLiteMain::UpdateCaption() { document_->UpdateCaption(); }
