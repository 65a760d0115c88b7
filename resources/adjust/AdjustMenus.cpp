/*
 * Builds the main frame's menu tree and its key table on request. Both lookups know the single id
 * IDR_MAINFRAME; for another id they return false and leave the caller's vector as it was.
 */
#include "resources/adjust/AdjustMenus.h"

#include "platform/ui/Input.h"
#include "resources/adjust/AdjustResource.h"

namespace adjust {
namespace {

plat::MenuItem Item(UINT id, const char* text, bool enabled = true) {
    plat::MenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    return item;
}

plat::MenuItem Separator() {
    plat::MenuItem item;
    item.separator = true;
    return item;
}

// A popup gets no command id, only its caption and the items it opens.
plat::MenuItem Popup(const char* text, std::vector<plat::MenuItem> items) {
    plat::MenuItem popup;
    popup.text = text;
    popup.popup = std::move(items);
    return popup;
}

}  // namespace

bool MenuResource(UINT id, std::vector<plat::MenuItem>& out) {
    if (id != IDR_MAINFRAME)
        return false;
    // The key names after the tab are only text. The keys themselves work through
    // AcceleratorResource, so a changed shortcut has to be edited in both places. The recent-file
    // entry starts disabled.
    out = {Popup("&File",
                 {Item(ID_FILE_NEW, "&New\tCtrl+N"), Item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
                  Item(ID_FILE_SAVE, "&Save\tCtrl+S"), Item(ID_FILE_SAVE_AS, "Save &As..."), Separator(),
                  Item(ID_FILE_MRU_FILE1, "Recent File", false), Separator(), Item(ID_APP_EXIT, "E&xit")}),
           Popup("&Settings",
                 {Item(ID_SETTINGS_REGISTERS, "&Registers..."), Item(ID_SETTINGS_NVRAM, "N&VRAM..."),
                  Item(ID_SETTINGS_THRESHOLDS, "&Thresholds..."), Item(ID_SETTINGS_COMPORT, "&Com port...")}),
           Popup("&Help", {Item(ID_APP_ABOUT, "&About OstraCalAdjust...")})};
    return true;
}

// The file keys, and the framework's standard editing and pane keys, which the tool does not
// handle itself.
bool AcceleratorResource(UINT id, std::vector<ACCEL>& out) {
    if (id != IDR_MAINFRAME)
        return false;
    // Several commands have two keys: Ctrl+Z and Alt+Backspace both send ID_EDIT_UNDO. A modifier
    // of 0 means the bare key, so F6 and Shift+F6 stay distinct. The editing and pane commands
    // have no menu entry above and are reachable here only by key.
    out = {
        {plat::KeyModControl, 'N', ID_FILE_NEW},       {plat::KeyModControl, 'O', ID_FILE_OPEN},
        {plat::KeyModControl, 'S', ID_FILE_SAVE},      {plat::KeyModControl, 'Z', ID_EDIT_UNDO},
        {plat::KeyModControl, 'X', ID_EDIT_CUT},       {plat::KeyModControl, 'C', ID_EDIT_COPY},
        {plat::KeyModControl, 'V', ID_EDIT_PASTE},     {plat::KeyModAlt, VK_BACK, ID_EDIT_UNDO},
        {plat::KeyModShift, VK_DELETE, ID_EDIT_CUT},   {plat::KeyModControl, VK_INSERT, ID_EDIT_COPY},
        {plat::KeyModShift, VK_INSERT, ID_EDIT_PASTE}, {0, VK_F6, ID_NEXT_PANE},
        {plat::KeyModShift, VK_F6, ID_PREV_PANE},
    };
    return true;
}

}  // namespace adjust
