/*
 * Builds dialog descriptions in memory and finds them by id. The named builders all go through
 * DialogTemplate::Add, which merges the kind's usual style with the caller's and returns the
 * template so that calls can be chained. Finished templates are moved into a DialogTemplateTable,
 * and FindDialogTemplate searches whichever table SetDialogTemplates installed last.
 */
#include "platform/ui/DialogTemplate.h"

#include <atomic>

namespace plat {
namespace {

// The atomic covers the pointer only, not the table behind it. Fill the table before installing it
// if other threads may search it.
std::atomic<const DialogTemplateTable*> g_templates{nullptr};

// Add merges these bits into each control. Kinds not listed, such as the plain Window that Frame
// uses, start with none.
DWORD UsualStyle(WindowKind kind) {
    switch (kind) {
    case WindowKind::Static:
        return SS_LEFT;
    case WindowKind::Icon:
        return SS_ICON;
    case WindowKind::Edit:
        return WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    case WindowKind::PushButton:
        return BS_PUSHBUTTON | WS_TABSTOP;
    case WindowKind::CheckBox:
        return BS_AUTOCHECKBOX | WS_TABSTOP;
    case WindowKind::RadioButton:
        // No WS_TABSTOP here: Radio gives it to the first button of a group, so Tab stops once per
        // group.
        return BS_AUTORADIOBUTTON;
    case WindowKind::GroupBox:
        return BS_GROUPBOX;
    case WindowKind::ListBox:
        return LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
    case WindowKind::ComboBox:
        return CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    case WindowKind::Spin:
        return UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
    case WindowKind::Progress:
        return WS_BORDER;
    case WindowKind::BitmapButton:
        return BS_OWNERDRAW | WS_TABSTOP;
    default:
        return 0;
    }
}

}  // namespace

DialogTemplate::DialogTemplate(UINT templateId, const char* text, int cx, int cy, DWORD dialogStyle)
    : id(templateId), caption(text ? text : ""), width(cx), height(cy), style(dialogStyle) {}

DialogTemplate& DialogTemplate::Add(WindowKind kind, int controlId, const char* text, int x, int y, int cx,
                                    int cy, DWORD extraStyle) {
    ControlTemplate c;
    c.id = controlId;
    c.kind = kind;
    c.text = text ? text : "";
    // Turns corner and size into edges: 7, 20, 204, 10 becomes left 7, top 20, right 211, bottom
    // 30.
    c.rect = CRect(x, y, x + cx, y + cy);
    // Bits are only added, so extraStyle cannot take away a usual one; an Edit keeps its border
    // whatever is passed. Hidden removes WS_VISIBLE afterwards.
    c.style = UsualStyle(kind) | extraStyle | WS_CHILD | WS_VISIBLE;
    controls.push_back(std::move(c));
    return *this;
}

DialogTemplate& DialogTemplate::Static(int controlId, const char* text, int x, int y, int cx, int cy,
                                       DWORD s) {
    return Add(WindowKind::Static, controlId, text, x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::Icon(int controlId, int x, int y, int cx, int cy) {
    return Add(WindowKind::Icon, controlId, "", x, y, cx, cy);
}

DialogTemplate& DialogTemplate::Edit(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::Edit, controlId, "", x, y, cx, cy, s);
}

// An Edit in kind, so code that tests for WindowKind::Edit treats it as one; only the style bits
// set it apart.
DialogTemplate& DialogTemplate::TextBox(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::Edit, controlId, "", x, y, cx, cy,
               ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | s);
}

DialogTemplate& DialogTemplate::Button(int controlId, const char* text, int x, int y, int cx, int cy,
                                       DWORD s) {
    return Add(WindowKind::PushButton, controlId, text, x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::DefButton(int controlId, const char* text, int x, int y, int cx, int cy,
                                          DWORD s) {
    return Add(WindowKind::PushButton, controlId, text, x, y, cx, cy, BS_DEFPUSHBUTTON | s);
}

DialogTemplate& DialogTemplate::CheckBox(int controlId, const char* text, int x, int y, int cx, int cy,
                                         DWORD s) {
    return Add(WindowKind::CheckBox, controlId, text, x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::Radio(int controlId, const char* text, int x, int y, int cx, int cy,
                                      bool firstOfGroup, DWORD s) {
    // WS_GROUP marks where a group begins, so the radios that follow belong to it until the next
    // control with that bit.
    return Add(WindowKind::RadioButton, controlId, text, x, y, cx, cy,
               (firstOfGroup ? WS_GROUP | WS_TABSTOP : 0) | s);
}

DialogTemplate& DialogTemplate::GroupBox(int controlId, const char* text, int x, int y, int cx, int cy,
                                         DWORD s) {
    return Add(WindowKind::GroupBox, controlId, text, x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::ListBox(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::ListBox, controlId, "", x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::ComboBox(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::ComboBox, controlId, "", x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::Spin(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::Spin, controlId, "", x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::Progress(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::Progress, controlId, "", x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::OwnerDrawButton(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::BitmapButton, controlId, "", x, y, cx, cy, s);
}

DialogTemplate& DialogTemplate::Frame(int controlId, int x, int y, int cx, int cy, DWORD s) {
    return Add(WindowKind::Window, controlId, "", x, y, cx, cy, s);
}

// Acts on the control added last, so it must directly follow that control's builder call. On a
// template with no controls it does nothing.
DialogTemplate& DialogTemplate::Hidden() {
    if (!controls.empty()) {
        // The flag and the style bit are changed together so that they agree.
        controls.back().hidden = true;
        controls.back().style &= ~WS_VISIBLE;
    }
    return *this;
}

// Like Hidden, applies to the last control and is ignored when there is none.
DialogTemplate& DialogTemplate::Disabled() {
    if (!controls.empty())
        controls.back().style |= WS_DISABLED;
    return *this;
}

// With repeated ids, such as several IDC_STATIC labels, the first one added is found. The pointer
// leads into the controls vector, so a later Add may invalidate it.
const ControlTemplate* DialogTemplate::FindControl(int controlId) const {
    for (const ControlTemplate& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

void DialogTemplateTable::Add(DialogTemplate dialog) {
    // Read before the move, so the key does not depend on a moved-from object.
    UINT key = dialog.id;
    m_templates[key] = std::move(dialog);
}

// Map entries stay where they are, so the pointer survives adding other ids. Adding the same id
// again overwrites the template it points to.
const DialogTemplate* DialogTemplateTable::Find(UINT templateId) const {
    auto it = m_templates.find(templateId);
    return it == m_templates.end() ? nullptr : &it->second;
}

void SetDialogTemplates(const DialogTemplateTable* table) {
    g_templates.store(table);
}

// Null means either that no table is installed or that the table lacks the id.
const DialogTemplate* FindDialogTemplate(UINT templateId) {
    const DialogTemplateTable* table = g_templates.load();
    return table ? table->Find(templateId) : nullptr;
}

}  // namespace plat
