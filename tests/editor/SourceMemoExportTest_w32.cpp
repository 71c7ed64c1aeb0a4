// The memo window's export of its selection: the highlighting's colours as the window shows them,
// its font and file name, system colours resolved.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "classlib/Streams.h"
#include "editor/SchemeBuilder.h"
#include "editor/SourceMemo.h"

// Loads a style-sheet scheme, exports the whole text as HTML and as RTF, then checks the escaping,
// the font and the colours in both outputs.
TEST(MemoWindowExport, SelectionAsHtmlAndRtf) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(60, 60, 420, 200);
  auto* memo = new TCustomSourceMemo(form.get());
  memo->SetParent(form.get());
  memo->SetBounds(4, 4, 400, 160);
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  memo->SetParser(1, &parser);
  form->Show();
  // The text is sent as a window message after Show, so the memo's window handle already exists.
  SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("/* note */\r\np { color: red; }\r\n"));
  // The ampersand checks that the HTML title escapes it as &amp;.
  memo->FileName = "c:\\site & co.css";
  memo->SetSelection(0, memo->Model().TextLength());
  TMemoryStream html, rtf;
  memo->ExportHtml(html);
  memo->ExportRtf(rtf);
  // The explicit size keeps the whole stream, even past any NUL byte.
  const std::string h(reinterpret_cast<const char*>(html.Memory()), static_cast<size_t>(html.Size()));
  const std::string r(reinterpret_cast<const char*>(rtf.Memory()), static_cast<size_t>(rtf.Size()));
  EXPECT_NE(h.find("<TITLE>c:\\site &amp; co.css</TITLE>"), std::string::npos) << h;
  EXPECT_NE(h.find("<FONT FACE=\"Courier New\">"), std::string::npos);
  EXPECT_NE(h.find("/* note */"), std::string::npos);
  EXPECT_NE(h.find("<META NAME=\"Date\" CONTENT=\""), std::string::npos);
  // No colour is written as a system colour's number.
  for (size_t p = h.find("=\"#"); p != std::string::npos; p = h.find("=\"#", p + 1))
    EXPECT_EQ(h[p + 9], '"') << h.substr(p, 12);
  EXPECT_NE(r.find("{\\fonttbl {\\f1 \\fnil\\fcharset1 Courier New;}}"), std::string::npos) << r;
  EXPECT_NE(r.find("{\\f1\\fs20\\cf0\\cb1 "), std::string::npos);
  // Braces start and end RTF groups, so the CSS braces must come out escaped.
  EXPECT_NE(r.find("\\{"), std::string::npos) << r;
  EXPECT_NE(r.find("\\}"), std::string::npos) << r;
  // Each line end is written as \par followed by CR LF.
  EXPECT_NE(r.find("\\par \r\n"), std::string::npos) << r;
  // Detaches the parser. The local parser is destroyed before the form that owns the memo, so the
  // memo would otherwise still point to it.
  memo->SetParser(1, nullptr);
}
