/*
 * Checks FormStateView's name checking and the control-name table it checks against. Strict mode
 * collects names the window does not define while still storing the known ones, and lenient mode
 * stores any name. The table must stay sorted and free of duplicates and hold every named
 * constant.
 */
#include "form/form_state_view.h"

#include <gtest/gtest.h>

#include "form/control_names.h"

namespace ririzuv {
namespace {

TEST(FormStateView, StrictModeRecordsNamesTheWindowDoesNotDefine) {
  FormStateView view;
  view.strict = true;
  view.SetText(control::kDetecting, "Drive detecting");
  view.SetProgress("ProgressBar2", 3);  // no page has a second progress bar
  view.IsChecked("CheckBox9");
  view.SetProgress("ProgressBar2", 4);
  // Each unknown name is listed once, in first-seen order, whether it was written or only read:
  // ProgressBar2 was set twice and appears once.
  EXPECT_EQ(view.unknown_names, (std::vector<std::string>{"ProgressBar2", "CheckBox9"}));
  EXPECT_EQ(view.Text(control::kDetecting), "Drive detecting");
}

TEST(FormStateView, LenientModeKeepsAnyName) {
  FormStateView view;
  view.SetText("Anything", "x");
  EXPECT_TRUE(view.unknown_names.empty());
  EXPECT_EQ(view.Text("Anything"), "x");
}

TEST(ControlNames, TableIsSortedAndEveryNamedConstantIsInIt) {
  const auto known = KnownControls();
  EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
  // On a sorted table, finding no equal neighbours means there are no duplicates at all.
  EXPECT_EQ(std::adjacent_find(known.begin(), known.end()), known.end());
  for (const char* name :
       {control::kDevice1Selector, control::kDevice2Selector, control::kDevice1Check,
        control::kDevice2Check, control::kEventLogButton, control::kDetecting, control::kScanText,
        control::kScanBack, control::kScanForward, control::kUpgradeDevice1,
        control::kUpgradeDevice2, control::kLoadFile, control::kUpgradeButton,
        control::kUpgradeProgress, control::kSmartCountdown}) {
    EXPECT_TRUE(IsKnownControl(name)) << name;
  }
  for (const char* name : control::kPeriodChoices) EXPECT_TRUE(IsKnownControl(name)) << name;
  for (std::string_view name : control::kMenuImages) EXPECT_TRUE(IsKnownControl(name)) << name;
}

}  // namespace
}  // namespace ririzuv
