// The memo's selection exported as HTML or RTF: the exporter with this window's font, colours, title
// and the date in the system's short form.
#include "editor/MemoExport.h"
#include "editor/SourceMemo.h"
#include "editor/SourceMemoPaint.h"

namespace {

std::string ShortDateTime() {
  char date[64] = "", time[64] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, sizeof time);
  return std::string(date) + " " + time;
}

// The exporter's view of the memo: the settings' font (else the window's), its character set, the
// colours as painting resolves them and the tokens through the re-scan.
TExportInfo ExportInfoOf(TCustomSourceMemo& memo) {
  const TSM_Settings& settings = memo.Settings();
  TExportInfo info;
  info.FontName = settings.FontName.empty() ? memo.Font().Name() : settings.FontName;
  info.FontSize = settings.FontSize > 0 ? settings.FontSize : memo.Font().Size();
  info.CharSet = settings.CharSet;
  info.ResolveColor = [](int32_t c) { return static_cast<uint32_t>(memopaint::Resolve(c)); };
  info.TokensOf = [&memo](const TLineNode* node) { return memo.Model().LineTokens(node); };
  return info;
}

}  // namespace

void TCustomSourceMemo::ExportHtml(TStream& stream) {
  TExportInfo info = ExportInfoOf(*this);
  info.Title = FileName;
  info.Date = ShortDateTime();
  std::string out;
  ::ExportHtml(model_.Store(), *settings_, SelStart(), SelEnd(), info, out);
  stream.WriteBuffer(out.data(), static_cast<long long>(out.size()));
}

void TCustomSourceMemo::ExportRtf(TStream& stream) {
  std::string out;
  ::ExportRtf(model_.Store(), *settings_, SelStart(), SelEnd(), ExportInfoOf(*this), out);
  stream.WriteBuffer(out.data(), static_cast<long long>(out.size()));
}
