#pragma once
// Shared by the framework's tests: a table of small dialog templates, installed for the test's
// lifetime, and a helper to check a driver step with its reason.
#include <gtest/gtest.h>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui_scripted/Driver.h"

namespace uitest {

// Template ids of the test dialogs.
constexpr UINT kControlsDialog = 500;  // one of each control kind
constexpr UINT kSimpleDialog = 501;    // OK and Cancel
constexpr UINT kPageOne = 510;
constexpr UINT kPageTwo = 511;
constexpr UINT kPageThree = 512;
constexpr UINT kProgressDialog = 520;

// Control ids of kControlsDialog.
constexpr int kStatic = 1001;
constexpr int kEdit = 1002;
constexpr int kCheck = 1003;
constexpr int kRadio1 = 1004;
constexpr int kRadio2 = 1005;
constexpr int kRadio3 = 1006;
constexpr int kList = 1007;
constexpr int kCombo = 1008;
constexpr int kSpinEdit = 1009;
constexpr int kSpin = 1010;
constexpr int kProgress = 1011;
constexpr int kLamp = 1012;
constexpr int kNumber = 1013;
constexpr int kLog = 1014;
constexpr int kPageEdit = 1020;
constexpr UINT kLampBitmap = 900;
constexpr UINT kLampBitmapDisabled = 901;

// Installs the test templates and bitmaps while it lives.
class TestResources {
public:
    TestResources();
    ~TestResources();
    plat::DialogTemplateTable table;
};

}  // namespace uitest

#define EXPECT_UI(step)                                                                                      \
    do {                                                                                                     \
        plat::scripted::Result uiResult_ = (step);                                                           \
        EXPECT_TRUE(uiResult_.ok()) << #step << ": " << uiResult_.error();                                   \
    } while (0)
#define ASSERT_UI(step)                                                                                      \
    do {                                                                                                     \
        plat::scripted::Result uiResult_ = (step);                                                           \
        ASSERT_TRUE(uiResult_.ok()) << #step << ": " << uiResult_.error();                                   \
    } while (0)
