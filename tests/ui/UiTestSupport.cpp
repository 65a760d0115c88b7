/*
 * Builds the fixed dialog templates and lamp bitmaps that the tests run against, and makes them
 * known to the platform layer for as long as a TestResources object lives. The constructor fills
 * the table first and then registers it together with the bitmap lookup; the destructor clears
 * both registrations. The registration is global, so a test creates the object before its program
 * opens a dialog and keeps it until that program has ended.
 */
#include "tests/ui/UiTestSupport.h"

#include "platform/ui/DisplayList.h"

namespace uitest {
namespace {

// Knows only the two lamp ids and answers nullptr for others. Both ids get the same picture,
// differing only in resourceId.
std::shared_ptr<const plat::BitmapData> TestBitmap(UINT id) {
    if (id != kLampBitmap && id != kLampBitmapDisabled)
        return nullptr;
    auto b = std::make_shared<plat::BitmapData>();
    b->resourceId = id;
    b->width = 10;
    b->height = 16;
    // Light grey (the transparent key) around a black bar.
    b->pixels.assign(160, RGB(192, 192, 192));
    // The bar covers rows 10 to 13 and columns 1 to 8 of the 10 by 16 picture; its first pixel, x
    // 1 and y 10, is index 101.
    for (int y = 10; y < 14; ++y)
        for (int x = 1; x < 9; ++x)
            b->pixels[static_cast<size_t>(y * 10 + x)] = RGB(0, 0, 0);
    return b;
}

}  // namespace

TestResources::TestResources() {
    plat::DialogTemplate controls(kControlsDialog, "Controls", 260, 200);
    controls.Static(kStatic, "Fish && &Chips", 7, 7, 100, 8)
        .Edit(kEdit, 7, 20, 100, 12)
        .CheckBox(kCheck, "Check", 7, 36, 60, 10)
        .Radio(kRadio1, "One", 7, 50, 40, 10, true)
        .Radio(kRadio2, "Two", 50, 50, 40, 10)
        .Radio(kRadio3, "Three", 93, 50, 40, 10)
        .ListBox(kList, 7, 64, 80, 40)
        .ComboBox(kCombo, 100, 64, 80, 60)
        .Edit(kSpinEdit, 7, 110, 40, 12)
        .Spin(kSpin, 47, 110, 10, 12)
        .Progress(kProgress, 7, 126, 100, 10)
        .OwnerDrawButton(kLamp, 120, 110, 10, 16)
        .Edit(kNumber, 140, 110, 40, 12)
        .TextBox(kLog, 120, 130, 130, 30)
        .DefButton(IDOK, "OK", 140, 176, 50, 14)
        .Button(IDCANCEL, "Cancel", 200, 176, 50, 14);
    table.Add(controls);

    plat::DialogTemplate simple(kSimpleDialog, "Simple", 120, 50);
    simple.DefButton(IDOK, "OK", 7, 30, 50, 14).Button(IDCANCEL, "Cancel", 63, 30, 50, 14);
    table.Add(simple);

    const UINT pages[] = {kPageOne, kPageTwo, kPageThree};
    const char* const titles[] = {"Page One", "Page Two", "Page Three"};
    for (int i = 0; i < 3; ++i) {
        plat::DialogTemplate page(pages[i], titles[i], 200, 100, WS_CHILD);
        // The pages share kPageEdit, so a test can type into whichever page is active by one id.
        page.Static(1006, titles[i], 7, 7, 180, 8).Edit(kPageEdit, 7, 20, 100, 12);
        table.Add(page);
    }

    plat::DialogTemplate progress(kProgressDialog, "Progress", 218, 69, WS_CAPTION | WS_POPUP);
    progress.Static(1037, "", 7, 7, 204, 20)
        .Progress(1038, 7, 30, 204, 10)
        .DefButton(1035, "Abort", 84, 48, 50, 14);
    table.Add(progress);

    plat::SetDialogTemplates(&table);
    plat::SetBitmapLookup(&TestBitmap);
}

TestResources::~TestResources() {
    // The table is a member and dies with this object, so its pointer is withdrawn first.
    plat::SetDialogTemplates(nullptr);
    plat::SetBitmapLookup(nullptr);
}

}  // namespace uitest
