/*
 * Describes the main dialog and the About box in code, as chained calls that each add one control
 * with its id, text, position and size. Each builder returns its template by value, and
 * AddAppDialogTemplates puts both into the caller's table.
 */
#include "resources/dialogs/AppDialogTemplates.h"

namespace ostra {

// The margin is 7 units on all sides: the right column ends at 128 + 105 = 233 of 240, and the
// list and the bottom buttons end at 156 of 163. Help and Close share the last row, 50 units each
// with a gap of 5.
plat::DialogTemplate MainDialogTemplate() {
    // The letter after '&' is the button's keyboard shortcut. V, D, E, A, H and C are taken, so a
    // new button needs another letter.
    plat::DialogTemplate t(IDD_OSTRACAL_DIALOG, "OSTRACAL", 240, 163,
                           WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    // The list takes the left half; the instruction and the buttons stand in the right half.
    t.ListBox(IDC_MODULE_LIST, 7, 7, 114, 149, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP)
        .Static(IDC_INSTRUCTIONS,
                "Select a module from the list to the left. For merged set adjustments, select any module "
                "in the merged set.",
                128, 7, 105, 50)
        .Button(IDC_BUTTON_VERIFY_WIZARD, "&Verification...", 128, 62, 105, 14, WS_TABSTOP)
        .Button(IDC_BUTTON_ADJUST_WIZARD, "A&djustment...", 128, 80, 105, 14, WS_TABSTOP)
        .Button(IDC_BUTTON_CERTIFY_WIZARD, "C&ertification...", 128, 98, 105, 14, WS_TABSTOP)
        .Button(IDC_BUTTON_ABOUT_HELP, "&About OSTRACAL", 128, 124, 105, 14, WS_TABSTOP)
        .Button(static_cast<int>(ID_HELP), "&Help", 128, 142, 50, 14, WS_TABSTOP)
        .DefButton(IDOK, "&Close", 183, 142, 50, 14, WS_TABSTOP);
    return t;
}

// Fixed labels share IDC_STATIC because nothing has to find them by id. The time scale line has an
// id of its own and starts empty, to be filled at run time.
plat::DialogTemplate AboutDialogTemplate() {
    plat::DialogTemplate t(IDD_ABOUTBOX, "About OSTRACAL", 235, 92, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    t.Icon(IDC_STATIC, 11, 17)
        .Static(IDC_STATIC, "OSTRACAL", 40, 10, 119, 8, SS_NOPREFIX)
        .Static(IDC_STATIC, "Version", 40, 22, 30, 8)
        .Static(IDC_STATIC, kOstracalVersion, 72, 22, 87, 8, SS_NOPREFIX)
        .Static(IDC_STATIC, "Copyright (C) Vantrel.  All rights reserved.", 40, 38, 188, 8)
        .Static(IDC_STATIC, "This program is protected by copyright law and international treaties.", 40, 50,
                188, 16)
        .Static(IDC_ABOUT_TIME_SCALE, "", 7, 70, 165, 16, SS_NOPREFIX)
        .DefButton(IDOK, "OK", 178, 70, 50, 14, WS_GROUP | WS_TABSTOP);
    return t;
}

void AddAppDialogTemplates(plat::DialogTemplateTable& table) {
    table.Add(MainDialogTemplate());
    table.Add(AboutDialogTemplate());
}

}  // namespace ostra
