// Each program carries its own resources: the tool's string table, menu, accelerators and
// dialog templates, and nothing of OSTRACAL's (nor OSTRACAL anything of the tool's).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/os/CString.h"
#include "platform/ui/DialogTemplate.h"
#include "resources/OstracalStrings.h"
#include "resources/adjust/AdjustDialogTemplates.h"
#include "resources/adjust/AdjustMenus.h"
#include "resources/adjust/AdjustResource.h"
#include "resources/adjust/AdjustStrings.h"

namespace {

// Both inserts report false for a value already present, which is how a repeated number or symbol
// shows. Looking the symbol up by number then has to lead back to the same entry.
TEST(AdjustResources, TheStringTableHasUniqueNumbersAndSymbols) {
    std::map<UINT, std::string> byNumber;
    std::set<std::string> symbols;
    for (const ostra::StringResource& entry : adjust::AdjustStrings::All()) {
        SCOPED_TRACE(entry.symbol);
        EXPECT_TRUE(byNumber.emplace(entry.id, entry.symbol).second) << entry.id << " twice";
        EXPECT_TRUE(symbols.insert(entry.symbol).second);
        EXPECT_STREQ(adjust::AdjustStrings::Symbol(entry.id), entry.symbol);
    }
    // An empty table would pass the loop without a single check.
    EXPECT_FALSE(byNumber.empty());
}

// First compares the two tables text by text, then checks through LoadString that registering one
// program's table replaces the other's instead of adding to it.
TEST(AdjustResources, NeitherProgramsTableCarriesTheOthersTexts) {
    std::set<std::string> ostracal;
    for (const ostra::StringResource& entry : ostra::OstracalStrings::All())
        ostracal.insert(entry.text);
    for (const ostra::StringResource& entry : adjust::AdjustStrings::All())
        EXPECT_EQ(ostracal.count(entry.text), 0u) << entry.symbol;

    adjust::AdjustStrings::Register();
    CString text;
    ASSERT_TRUE(text.LoadString(adjust::IDR_MAINFRAME));
    // This is the MFC document string: seven fields separated by line breaks, of which the second,
    // fourth and fifth are empty. Every separator counts, since a missing one would shift the
    // later fields.
    EXPECT_EQ(text, "OstraCalAdjust\n\nOstraCal\n\n\nOstraCalAdjust.Document\nOstraCal Document");
    // The leading space belongs to the text: the caption puts the board's name directly before it,
    // as in "188-2040-00 Board NVRAM".
    EXPECT_EQ(adjust::LoadText(adjust::IDS_BOARD_NVRAM), " Board NVRAM");
    EXPECT_FALSE(text.LoadString(104)) << "OSTRACAL's internal-error text";
    ostra::OstracalStrings::Register();
    EXPECT_TRUE(text.LoadString(104));
    EXPECT_NE(text, "OstraCalAdjust\n\nOstraCal\n\n\nOstraCalAdjust.Document\nOstraCal Document");
    EXPECT_FALSE(text.LoadString(adjust::IDS_UNABLE_TO_CONNECT));
    // The lookup serves the whole process, so it is taken out again before other tests run.
    plat::SetStringLookup(nullptr);
}

TEST(AdjustResources, MenuAndAcceleratorsCarryTheFileSettingsAndHelpCommands) {
    std::vector<plat::MenuItem> menu;
    ASSERT_TRUE(adjust::MenuResource(adjust::IDR_MAINFRAME, menu));
    ASSERT_EQ(menu.size(), 3u);
    // Flattens the items of the three popups into one map by command number. Looking up a missing
    // command below yields an empty text, so it shows as a failed comparison.
    std::map<UINT, std::string> items;
    for (const plat::MenuItem& popup : menu)
        for (const plat::MenuItem& item : popup.popup)
            if (!item.separator)
                items[item.id] = item.text.GetString();
    EXPECT_EQ(items[adjust::ID_SETTINGS_REGISTERS], "&Registers...");
    EXPECT_EQ(items[adjust::ID_SETTINGS_NVRAM], "N&VRAM...");
    EXPECT_EQ(items[adjust::ID_SETTINGS_THRESHOLDS], "&Thresholds...");
    EXPECT_EQ(items[adjust::ID_SETTINGS_COMPORT], "&Com port...");
    EXPECT_EQ(items[ID_APP_ABOUT], "&About OstraCalAdjust...");
    EXPECT_EQ(items[ID_FILE_SAVE], "&Save\tCtrl+S");

    std::vector<ACCEL> keys;
    ASSERT_TRUE(adjust::AcceleratorResource(adjust::IDR_MAINFRAME, keys));
    std::set<std::pair<UINT, UINT>> bound;
    for (const ACCEL& key : keys)
        bound.insert({key.modifiers, key.key});
    // Counts the list and not the set, so a combination bound twice would still add to the number.
    EXPECT_EQ(keys.size(), 13u);
    // Modifiers are compared as a whole: Ctrl+Shift+N would not pass for Ctrl+N.
    for (auto key : {std::pair<UINT, UINT>{plat::KeyModControl, 'N'},
                     {plat::KeyModControl, 'O'},
                     {plat::KeyModControl, 'S'},
                     {plat::KeyModAlt, VK_BACK},
                     {plat::KeyModShift, VK_F6}})
        EXPECT_EQ(bound.count(key), 1u) << key.first << "+" << key.second;
}

TEST(AdjustResources, TheDialogTemplatesHoldTheirControls) {
    plat::DialogTemplateTable table;
    adjust::AdjustDialogs::AddAll(table);
    EXPECT_EQ(table.Size(), 4u);
    const plat::DialogTemplate* registers = table.Find(adjust::IDD_REGISTERS);
    ASSERT_NE(registers, nullptr);
    // Checks both ways: of the 44 numbers from 1005 to 1048, 39 must have a control and the five
    // gaps must have none.
    for (int id = 1005; id <= 1048; ++id) {
        const bool unused = id == 1009 || id == 1022 || id == 1023 || id == 1043 || id == 1044;
        EXPECT_EQ(registers->FindControl(id) != nullptr, !unused) << id;
    }
    const plat::DialogTemplate* thresholds = table.Find(adjust::IDD_THRESHOLDS);
    ASSERT_NE(thresholds, nullptr);
    EXPECT_EQ(thresholds->caption, "Thresholds");
    // Control numbers belong to their dialog: 1009, 1022 and 1023 are gaps in the registers dialog
    // but controls here.
    for (int id : {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1022, 1023})
        EXPECT_NE(thresholds->FindControl(id), nullptr) << id;
    ASSERT_NE(table.Find(adjust::IDD_COMPORT), nullptr);
    EXPECT_EQ(table.Find(adjust::IDD_COMPORT)->caption, "COM Port Settings");
    ASSERT_NE(table.Find(adjust::IDD_ABOUTBOX), nullptr);
    EXPECT_EQ(table.Find(adjust::IDD_ABOUTBOX)->caption, "About OstraCalAdjust");
}

}  // namespace
