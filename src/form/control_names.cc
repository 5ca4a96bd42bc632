/*
 * Keeps the window's control names as one sorted constant table. KnownControls hands the table out
 * as a span, and IsKnownControl looks a name up in it by binary search, so lookups are only
 * correct while the table stays in order.
 */
#include "form/control_names.h"

#include <algorithm>

namespace ririzuv {
namespace {

// Sorted, for the binary search; the window test checks it against the widgets' names.
constexpr std::array<std::string_view, 84> kKnownControls = {
    "BitBtn2",
    "Button3",
    "Button4",
    "Button5",
    "Button6",
    "CheckBox1",
    "CheckBox3",
    "CheckBox6",
    "CheckBox7",
    "CheckBox8",
    "CheckBox_Backup",
    "Edit1",
    "Edit12",
    "Edit2",
    "Edit3",
    "Edit4",
    "Edit5",
    "Edit8",
    "Edit9",
    "Image0_D1",
    "Image0_D2",
    "Image0_Log",
    "Image1_Initialize",
    "Image1_Schedule",
    "Image1_Set",
    "Image2_D1",
    "Image2_D2",
    "Image2_Load",
    "Image2_Upgrade",
    "Image3_DeviceRemove",
    "Image3_HDDFail",
    "Image3_Ignore",
    "Image3_OK",
    "Image3_Setup",
    "Image3_Test",
    "Image4_Logo",
    "Image5_HDD1",
    "Image5_HDD2",
    "Image_About",
    "Image_Background",
    "Image_Email",
    "Image_FWUpg",
    "Image_SMART",
    "Image_Setup",
    "Image_Sts",
    "Label12",
    "Label17",
    "Label18",
    "Label21",
    "Label22",
    "Label23",
    "Label24",
    "Label25",
    "Label26",
    "Label27",
    "Label48",
    "Label5",
    "Label51",
    "Label52",
    "Label54",
    "Label61",
    "Label62",
    "Label63",
    "Label65",
    "Label7",
    "Label_Backep_Period",
    "Label_Backup_mess",
    "Memo1",
    "Memo2",
    "Memo7",
    "Notebook2_DeviceRemove",
    "Notebook2_HDD_Fail",
    "Panel1",
    "Panel11",
    "Panel8",
    "ProgressBar1",
    "RadioButton_10min",
    "RadioButton_1Hour",
    "RadioButton_30min",
    "RadioButton_3Hour",
    "StaticText1",
    "StaticText10",
    "StringGrid3",
    "StringGrid4",
};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const std::string_view> KnownControls() { return kKnownControls; }

// binary_search compares bytewise, which is why "Edit12" sits before "Edit2" and "Label48" before
// "Label5"; an entry out of that order can make a listed name be reported unknown.
bool IsKnownControl(std::string_view name) {
  return std::binary_search(kKnownControls.begin(), kKnownControls.end(), name);
}

}  // namespace ririzuv
