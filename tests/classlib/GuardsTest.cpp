// The windowless guards and the report seam: what was taken is given back on every way out.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "classlib/Guards.h"
#include "classlib/Report.h"
#include "classlib/StringList.h"

namespace {

// Three scopes: a plain exit, a throw and a dismissed guard; runs counts the callbacks and goes 1,
// 2, 2.
TEST(GuardsTest, ScopeExitRunsOnReturnAndExceptionButNotWhenDismissed) {
  int runs = 0;
  { TScopeExit count([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  try {
    TScopeExit count([&] { ++runs; });
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 2);
  {
    TScopeExit count([&] { ++runs; });
    count.Dismiss();
  }
  EXPECT_EQ(runs, 2);
}

TEST(GuardsTest, ValueRestorerPutsTheOldValueBack) {
  std::string mode = "normal";
  {
    // The two-argument form sets the new value at once; whatever the value becomes meanwhile, the
    // old one is put back.
    TValueRestorer saved(mode, std::string("loading"));
    EXPECT_EQ(mode, "loading");
    mode = "changed meanwhile";
  }
  EXPECT_EQ(mode, "normal");
  int depth = 3;
  try {
    // The one-argument form only saves the value, so the throw still brings back 3, not 7.
    TValueRestorer saved(depth);
    depth = 7;
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(depth, 3);
}

// A bracketed bulk change reports once, also when it fails half way; a change handler that throws
// reaches the caller on a normal exit and gives way to the first exception otherwise.
TEST(GuardsTest, UpdateBracketEndsTheUpdateOnEveryWayOut) {
  TStringList list;
  int changes = 0;
  bool failInHandler = false;
  list.OnChange = [&](TObject*) {
    ++changes;
    if (failInHandler) throw std::logic_error("handler");
  };
  {
    // The Adds inside the bracket raise OnChange once, at the bracket's end, not once for each
    // Add.
    TUpdateBracket bracket(list);
    list.Add("a");
    list.Add("b");
  }
  EXPECT_EQ(changes, 1);

  try {
    TUpdateBracket bracket(list);
    list.Add("c");
    throw std::runtime_error("body");
  } catch (const std::runtime_error&) {
  }
  // The body's exception still ends the update, and it counts as one change.
  EXPECT_EQ(changes, 2);
  list.Add("d");
  EXPECT_EQ(changes, 3) << "the list is not left locked";

  failInHandler = true;
  // With no other exception pending, the handler's logic_error leaves the bracket's destructor and
  // reaches EXPECT_THROW.
  EXPECT_THROW(
      {
        TUpdateBracket bracket(list);
        list.Add("e");
      },
      std::logic_error);
  std::string caught;
  try {
    TUpdateBracket bracket(list);
    list.Add("f");
    throw std::runtime_error("body");
  } catch (const std::exception& e) {
    caught = e.what();
  }
  // The body's runtime_error is what the caller catches; the handler's exception during unwinding
  // does not take its place.
  EXPECT_EQ(caught, "body");
  failInHandler = false;
  list.Add("g");
  // All seven Adds, "a" to "g", stay in the list, even those during which a handler threw.
  EXPECT_EQ(list.Count(), 7);
}

TEST(ReportTest, ReportsGoToTheInstalledHandlerAndShowReportAsksOnlyForRetry) {
  struct Seen {
    TObject* sender;
    std::string text;
    TReportKind kind;
  };
  std::vector<Seen> seen;
  TStringList sender;
  // The installed handler records each call and answers true only for retry-cancel reports; the
  // previous handler is kept so it can be put back.
  TReportHandler previous = SetReportHandler([&](TObject* s, const std::string& text, TReportKind kind) {
    seen.push_back({s, text, kind});
    return kind == TReportKind::rkRetryCancel;
  });
  EXPECT_FALSE(Report(&sender, "told", TReportKind::rkWarning));
  EXPECT_TRUE(Report(nullptr, "in use", TReportKind::rkRetryCancel));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].sender, &sender);
  EXPECT_EQ(seen[0].text, "told");

  // Nobody listening: nothing is shown, and nothing is retried.
  SetReportHandler(nullptr);
  EXPECT_FALSE(Report(nullptr, "unheard", TReportKind::rkRetryCancel));
  SetReportHandler(std::move(previous));

  struct Case {
    TReportKind kind;
    int answer;
    unsigned flags;
    bool retry;
  };
  // With MsgBoxScript answering each box, ShowReport maps every kind to its buttons and icon; only
  // Retry on a retry-cancel box returns true.
  const Case cases[] = {
      {TReportKind::rkInformation, mb::IdOK, mb::OK | mb::IconInformation, false},
      {TReportKind::rkWarning, mb::IdOK, mb::OK | mb::IconWarning, false},
      {TReportKind::rkError, mb::IdOK, mb::OK | mb::IconError, false},
      {TReportKind::rkRetryCancel, mb::IdRetry, mb::RetryCancel | mb::IconError, true},
      {TReportKind::rkRetryCancel, mb::IdCancel, mb::RetryCancel | mb::IconError, false},
  };
  for (const Case& c : cases) {
    MsgBoxScript boxes({c.answer});
    EXPECT_EQ(ShowReport(nullptr, "text", c.kind), c.retry);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].flags, c.flags);
    EXPECT_EQ(boxes.Boxes()[0].text, "text");
    EXPECT_EQ(boxes.Boxes()[0].caption, MsgBoxDefaultCaption());
  }
}

}  // namespace
