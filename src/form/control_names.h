// The names of the main window's controls and pages, as domain code addresses them through
// FormView. The window gives its widgets these names; KnownControl() is the full list, so a
// name the window does not define is caught by the tests instead of being written into nothing.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace ririzuv {

// Pages of Notebook1 by index.
enum Page : int {
  kPageStatus = 0,
  kPageSchedule = 1,
  kPageUpgrade = 2,
  kPageEmail = 3,
  kPageAbout = 4,
  kPageSmart = 5,
};
inline constexpr int kPageCount = 6;

namespace control {
// Status page.
inline constexpr char kDevice1Selector[] = "Image0_D1";
inline constexpr char kDevice2Selector[] = "Image0_D2";
inline constexpr char kDevice1Check[] = "CheckBox1";
inline constexpr char kDevice2Check[] = "CheckBox3";
inline constexpr char kEventLogButton[] = "Image0_Log";
inline constexpr char kDetecting[] = "StaticText1";  // "Drive detecting", "No Drive found! "
inline constexpr char kScanText[] = "StaticText10";
inline constexpr char kScanBack[] = "Button5";
inline constexpr char kScanForward[] = "Button6";
// Upgrade page.
inline constexpr char kUpgradeDevice1[] = "Image2_D1";
inline constexpr char kUpgradeDevice2[] = "Image2_D2";
inline constexpr char kLoadFile[] = "Image2_Load";
inline constexpr char kUpgradeButton[] = "Image2_Upgrade";
inline constexpr char kUpgradeProgress[] = "ProgressBar1";
// SMART page.
inline constexpr char kSmartCountdown[] = "Label21";
// Schedule page: the three period choices.
inline constexpr std::array<const char*, 3> kPeriodChoices = {
    "RadioButton_30min", "RadioButton_1Hour", "RadioButton_3Hour"};

// The page buttons in mask-bit order (Status, Schedule, Upgrade, E-mail, SMART, About).
inline constexpr std::array<std::string_view, 6> kPageButtons = {
    "Image_Sts", "Image_Setup", "Image_FWUpg", "Image_Email", "Image_SMART", "Image_About"};
// What waits for the first detection: the page buttons and the firmware buttons.
inline constexpr std::array<std::string_view, 8> kMenuImages = {
    "Image_Sts",   "Image_Setup", "Image_FWUpg", "Image_Email",
    "Image_SMART", "Image_About", kLoadFile,     kUpgradeButton};

constexpr const char* DeviceCheck(int index) { return index == 0 ? kDevice1Check : kDevice2Check; }
constexpr const char* DeviceSelector(int index) {
  return index == 0 ? kDevice1Selector : kDevice2Selector;
}
constexpr const char* UpgradeSelector(int index) {
  return index == 0 ? kUpgradeDevice1 : kUpgradeDevice2;
}
}  // namespace control

// Every control name the main window defines, sorted.
std::span<const std::string_view> KnownControls();
bool IsKnownControl(std::string_view name);

}  // namespace ririzuv
