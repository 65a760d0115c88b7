#pragma once
// Dialog templates: caption, size and controls in dialog units, as the programs' resources give
// them. Templates are values; a program fills a DialogTemplateTable at start-up and installs it
// with SetDialogTemplates (the dialogs of both programs come from resources/dialogs).
//
//     plat::DialogTemplate t(129, "Progress Abort Dialog", 218, 69);
//     t.Static(1037, "", 7, 7, 204, 8).Progress(1038, 7, 20, 204, 10)
//      .DefButton(1035, "Abort", 84, 44, 50, 14);
#include <map>
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/CRect.h"
#include "platform/ui/WinMessages.h"
#include "platform/ui/WindowState.h"

namespace plat {

struct ControlTemplate {
    int id = IDC_STATIC;
    WindowKind kind = WindowKind::Static;
    CString text;
    CRect rect;       // dialog units: left, top, right, bottom
    DWORD style = 0;  // WS_VISIBLE is implied unless hidden is set
    bool hidden = false;
};

class DialogTemplate {
public:
    DialogTemplate() = default;
    DialogTemplate(UINT id, const char* caption, int width, int height,
                   DWORD style = 0x00080000 /* WS_SYSMENU */ | 0x00C00000 /* WS_CAPTION */);

    UINT id = 0;
    CString caption;
    int width = 0;  // dialog units
    int height = 0;
    DWORD style = 0;  // WS_CHILD for child dialogs and pages, WS_MINIMIZEBOX, WS_SYSMENU, WS_VISIBLE
    std::vector<ControlTemplate> controls;  // in tab order

    // Builders; x, y, cx, cy in dialog units. `style` adds to the kind's usual style.
    DialogTemplate& Add(WindowKind kind, int id, const char* text, int x, int y, int cx, int cy,
                        DWORD style = 0);
    DialogTemplate& Static(int id, const char* text, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& Icon(int id, int x, int y, int cx = 21, int cy = 20);
    DialogTemplate& Edit(int id, int x, int y, int cx, int cy, DWORD style = 0);
    // Multi-line, read-only, vertical scroll bar.
    DialogTemplate& TextBox(int id, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& Button(int id, const char* text, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& DefButton(int id, const char* text, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& CheckBox(int id, const char* text, int x, int y, int cx, int cy, DWORD style = 0);
    // The first radio of a group gets WS_GROUP by passing firstOfGroup.
    DialogTemplate& Radio(int id, const char* text, int x, int y, int cx, int cy, bool firstOfGroup = false,
                          DWORD style = 0);
    DialogTemplate& GroupBox(int id, const char* text, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& ListBox(int id, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& ComboBox(int id, int x, int y, int cx, int cy, DWORD style = 0);
    // Attached to the control before it (its buddy).
    DialogTemplate& Spin(int id, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& Progress(int id, int x, int y, int cx, int cy, DWORD style = 0);
    DialogTemplate& OwnerDrawButton(int id, int x, int y, int cx, int cy, DWORD style = 0);
    // A plain window area (placeholders such as the scroller's).
    DialogTemplate& Frame(int id, int x, int y, int cx, int cy, DWORD style = 0);
    // The last control added starts hidden.
    DialogTemplate& Hidden();
    // The last control added starts disabled.
    DialogTemplate& Disabled();

    const ControlTemplate* FindControl(int controlId) const;
};

class DialogTemplateTable {
public:
    // A second template with the same id replaces the first.
    void Add(DialogTemplate dialog);
    const DialogTemplate* Find(UINT id) const;
    size_t Size() const { return m_templates.size(); }

private:
    std::map<UINT, DialogTemplate> m_templates;
};

// The running program's templates (not owned; must outlive the program's windows). Null
// removes them.
void SetDialogTemplates(const DialogTemplateTable* table);
const DialogTemplate* FindDialogTemplate(UINT id);

}  // namespace plat
