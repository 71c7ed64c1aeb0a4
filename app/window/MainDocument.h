// The main window's document: its file name, the save question, opening, saving, closing and
// starting anew, and the window's caption and the program's title that name it.
#pragma once
#include <string>
#include <vector>

#include "core/FileUtils.h"

class TfMVLiteMain;
class TMainCommands;

class TMainDocument {
public:
  TMainDocument(TfMVLiteMain& form, TMainCommands& commands) : form_(form), commands_(commands) {}
  TMainDocument(const TMainDocument&) = delete;
  TMainDocument& operator=(const TMainDocument&) = delete;

  // The document's file name (empty for a new one).
  const std::string& FileName() const { return fileName_; }
  // The save question of file mode: true when the caller may go on (saved, not wanted, nothing to
  // save, or a host mode); false for Cancel or a save that failed.
  bool QuerySaveChanges();
  // The text differs from what its file (or, for a new document, the empty one) holds: edited since
  // it was last read or written, or marked as received by nobody.
  bool Modified() const;
  // The text as it stands reached nobody (a host's answer that may never have arrived): it reads as
  // modified until it is written, or edited and brought back to the state last read or written.
  void MarkUnreceived();
  // Opens a document in file mode (a host mode is left once the file is read); an empty name asks
  // with the open dialog. False when the user stopped it, the file is not there, or it cannot be
  // read (told): then the mode, the text and the file name stay as they were.
  bool Open(const std::string& Name);
  // Writes the document to its file (an unnamed one asks for a name); true when written. False,
  // and nothing written, while the editor holds a host's text.
  bool Save();
  // Writes the document under a new name (empty: asked with the save dialog); true when written.
  // False, and nothing written, while the editor holds a host's text.
  bool SaveAs(const std::string& Name);
  // Empties the editor after the save question; false when the user stopped it, and while the
  // editor holds a host's text (it stays).
  bool Close();
  // The editor's text is a new sheet from now on, named by no file (the text stays as it is).
  void ForgetFile();
  // After a host's session the window shows the user's document again, in file mode: their file as
  // it is now, or an empty new document when there is none (or it cannot be read). Nothing is asked.
  void ShowUsersDocumentAgain();
  // Opens the file the program's arguments name (without the program), if any; a named file that is
  // not there is said so.
  void OpenCommandLineFile(const std::vector<std::string>& args);
  // The window's caption and the program's title for the edit mode and the document.
  void UpdateCaption();
  // The window's caption before any document.
  static std::string ProgramCaption();

private:
  // The editor holds a host's text (inline style or style block): the document's commands leave it.
  bool HostsSession() const;
  bool Write(const std::string& Name);
  // An empty new document, named by no file, without a question.
  void Empty();
  // The editor's text as it is now is the one its file holds (or, unnamed, the saved state).
  void MarkSaved();
  // The file just read into the editor becomes the document (stamp: the file as it was read).
  void Opened(const std::string& name, const TFileStamp& stamp);
  // Whether another program wrote the document's file since this window read or wrote it, and the
  // user wants it kept (asked; only while the setting for it is on).
  bool KeepOtherChange();


  TfMVLiteMain& form_;
  TMainCommands& commands_;
  std::string fileName_;
  TFileStamp stamp_;  // the document's file as this window last read or wrote it
  // The editor's state that was marked as received by nobody (MarkUnreceived), if one was.
  bool unreceived_ = false;
  uint64_t unreceivedState_ = 0;
};
