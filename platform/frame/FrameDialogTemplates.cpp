/*
 * Lays out the host list and the failure dialog as chained calls on a template returned by value.
 * The control ids are the link to FrameHostDialog and FrameStatusDialog, which bind, fill or map
 * them, so the two sides have to change together.
 */
#include "platform/frame/FrameDialogTemplates.h"

namespace plat {

DialogTemplate FrameHostSelectTemplate() {
    DialogTemplate t(IDD_FRAME_HOST_SELECT, "Select Instrument Frame", 220, 140,
                     WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    // LBS_NOTIFY makes the list report selection changes, which the dialog needs to copy a picked
    // host into the edit field.
    t.Static(IDC_FRAME_HOST_PROMPT,
             "Choose the instrument frame to work with, or type the name of another host "
             "(or its address:port).",
             7, 7, 206, 18)
        .ListBox(IDC_FRAME_HOST_LIST, 7, 28, 206, 62, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP)
        .Static(IDC_STATIC, "&Host:", 7, 98, 24, 8)
        .Edit(IDC_FRAME_HOST_EDIT, 34, 96, 179, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP)
        .DefButton(IDOK, "&Connect", 109, 119, 50, 14, WS_TABSTOP)
        .Button(IDCANCEL, "Cancel", 163, 119, 50, 14, WS_TABSTOP);
    return t;
}

DialogTemplate FrameStatusTemplate() {
    DialogTemplate t(IDD_FRAME_STATUS, "Instrument Frame", 250, 110, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    // The texts start empty and are set at run time; SS_NOPREFIX shows an ampersand in the reason
    // literally.
    t.Static(IDC_FRAME_STATUS_TEXT, "", 7, 7, 236, 18)
        .Static(IDC_FRAME_STATUS_REASON, "", 7, 28, 236, 50, SS_NOPREFIX)
        .DefButton(IDRETRY, "&Retry", 7, 89, 50, 14, WS_TABSTOP)
        .Button(IDYES, "&Other Host...", 61, 89, 58, 14, WS_TABSTOP)
        .Button(IDABORT, "Go On &Without", 123, 89, 66, 14, WS_TABSTOP)
        .Button(IDCANCEL, "Cancel", 193, 89, 50, 14, WS_TABSTOP);
    return t;
}

}  // namespace plat
