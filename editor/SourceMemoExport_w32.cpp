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

}  // namespace

void TCustomSourceMemo::ExportHtml(TStream& stream) {
  TExportInfo info;
  info.Title = FileName;
  info.Date = ShortDateTime();
  info.FontName = settings_->FontName.empty() ? Font().Name() : settings_->FontName;
  info.FontSize = settings_->FontSize > 0 ? settings_->FontSize : Font().Size();
  info.CharSet = settings_->CharSet;
  info.ResolveColor = [](int32_t c) { return static_cast<uint32_t>(memopaint::Resolve(c)); };
  info.TokensOf = [this](const TLineNode* node) { return model_.LineTokens(node); };
  std::string out;
  ::ExportHtml(model_.Store(), *settings_, SelStart(), SelEnd(), info, out);
  stream.WriteBuffer(out.data(), static_cast<long long>(out.size()));
}

void TCustomSourceMemo::ExportRtf(TStream& stream) {
  TExportInfo info;
  info.FontName = settings_->FontName.empty() ? Font().Name() : settings_->FontName;
  info.FontSize = settings_->FontSize > 0 ? settings_->FontSize : Font().Size();
  info.CharSet = settings_->CharSet;
  info.ResolveColor = [](int32_t c) { return static_cast<uint32_t>(memopaint::Resolve(c)); };
  info.TokensOf = [this](const TLineNode* node) { return model_.LineTokens(node); };
  std::string out;
  ::ExportRtf(model_.Store(), *settings_, SelStart(), SelEnd(), info, out);
  stream.WriteBuffer(out.data(), static_cast<long long>(out.size()));
}
