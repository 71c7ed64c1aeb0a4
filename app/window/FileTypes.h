// The file types the main window's dialogs offer and tell apart: style sheets, HTML documents and
// images, each a ";"-separated extension list kept in the settings.
#pragma once
#include <string>

// "css;scss" gives "*.css;*.scss": one trailing ";" dropped, every ";" followed by "*.", "*." in
// front. An empty list gives an empty pattern.
std::string ExtensionListPattern(const std::string& list);

// Description + "|" + pattern + "|" of the lists in the settings, ready to be joined into a dialog's
// filter.
std::string CssFileFilter();
std::string HtmlFileFilter();
std::string ImageFileFilter();
// The filter of the URL picker: images, HTML documents, cursors, everything.
std::string UrlFileFilter();

// Whether an extension (with or without its leading ".") is one of a ";"-separated list, without
// regard to case. False when either is empty.
bool ExtensionInList(const std::string& ext, const std::string& list);

// The extension of a file name without its dot, looked for only after the last folder separator
// ("C:\a.b\file" has none).
std::string FileNameExtension(const std::string& name);

// A name whose extension is one of the HTML extensions; a name without one counts as HTML when
// the settings say so.
bool IsHtmlFileName(const std::string& name);

// The address of a file chosen for a url() value: relative to the document's folder when the
// document has a file name, and a "file:" address when it is still a drive path then.
std::string DocumentUrl(const std::string& ChosenFile, const std::string& DocumentFile);
// The url() value of an address, the address quoted or not; characters that would end or break the
// address are escaped.
std::string CssUrlValue(const std::string& Address, bool Quoted);
