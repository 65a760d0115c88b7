#pragma once
// Small dialogs made with the framework for the Qt display's tests: one of every control kind,
// a three-page wizard, and the templates and bitmaps they use. Installed by InstallTestResources
// on the program thread before the dialogs run.
#include <atomic>

#include "platform/ui/CDialog.h"
#include "platform/ui/UiTypes.h"

namespace qttest {

constexpr UINT kGalleryTemplate = 9001;
constexpr UINT kRowTemplate = 9002;
constexpr UINT kPage1Template = 9011;
constexpr UINT kPage2Template = 9012;
constexpr UINT kPage3Template = 9013;

// Controls of the gallery dialog.
constexpr int kAmpersandStatic = 1001;
constexpr int kNameEdit = 1002;
constexpr int kLogEdit = 1003;
constexpr int kCheck = 1004;
constexpr int kGroup = 1005;
constexpr int kRadioOne = 1006;
constexpr int kRadioTwo = 1007;
constexpr int kList = 1008;
constexpr int kCombo = 1009;
constexpr int kSpinBuddy = 1010;
constexpr int kSpin = 1011;
constexpr int kProgress = 1012;
constexpr int kLamp = 1013;
constexpr int kScroller = 1014;
constexpr int kColoredStatic = 1015;
constexpr int kCounterButton = 1016;
// In the rows of the scroll pane.
constexpr int kRowLabel = 1101;
constexpr int kRowLamp = 1102;

// The spin edit's dialog-unit rectangle, for the placement test: x, y, width, height.
constexpr int kSpinBuddyDlu[4] = {196, 110, 30, 12};

// 10 x 16: a black bar in the lower part on the light grey that is the transparent key.
constexpr UINT kLampLowBitmap = 9113;
constexpr UINT kLampHighBitmap = 9112;
constexpr COLORREF kKeyGrey = RGB(192, 192, 192);
constexpr COLORREF kLampBackground = RGB(0, 160, 0);
constexpr COLORREF kPassRed = RGB(200, 0, 0);
constexpr COLORREF kPassYellow = RGB(255, 255, 0);

void InstallTestResources();

// What the program thread saw, for the test thread to check.
struct GalleryRecord {
    std::atomic<HWND> dialog{nullptr};
    std::atomic<int> counterClicks{0};
    std::atomic<int> checkClicks{0};
    std::atomic<int> listChanges{0};
    std::atomic<int> spinSteps{0};
    std::atomic<int> scrolls{0};
    std::atomic<int> lastScrollCode{-1};
};

// Runs the gallery dialog modally; returns DoModal's result.
int RunGallery(GalleryRecord& record);
// A main frame with a File menu (Open, Exit), a view that draws a line of text and a status bar
// reading "Ready"; runs its loop until quit. `opened` counts the Open commands.
constexpr UINT kFrameResource = 9100;
int RunFrame(std::atomic<int>& opened);

// Runs a three-page wizard ("Step One", "Step Two", "Step Three"); returns the sheet's result.
int RunWizard();

}  // namespace qttest
