/*
 * Window-free rules of the completion list: case-insensitive prefix matching of record texts
 * against the typed filter, the longest record text, and trigger-character matching.
 */
#include "editor/InsightList.h"

#include <cctype>

namespace {
// The unsigned char cast keeps toupper defined for characters above 127.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool BeginsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}
}  // namespace

namespace insight {

int LongestText(const TkqInsightRecordArray& records) {
  int best = -1;
  size_t length = 0;
  for (size_t i = 0; i < records.size(); ++i)
    if (best < 0 || records[i].Text.size() > length) {
      best = static_cast<int>(i);
      length = records[i].Text.size();
    }
  return best;
}

int FindPrefix(const TkqInsightRecordArray& records, const std::string& filter) {
  for (size_t i = 0; i < records.size(); ++i)
    if (BeginsWithNoCase(records[i].Text, filter)) return static_cast<int>(i);
  return -1;
}

std::string RestAfterFilter(const std::string& text, const std::string& filter) {
  // An empty filter, or text that does not begin with it, returns the text whole.
  if (!filter.empty() && BeginsWithNoCase(text, filter)) return text.substr(filter.size());
  return text;
}

bool IsTrigger(const std::string& triggers, char key) {
  for (char t : triggers)
    if (Upper(t) == Upper(key)) return true;
  return false;
}

}  // namespace insight
