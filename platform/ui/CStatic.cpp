/*
 * Creates a text or icon static, choosing the window kind from the style's low five bits, and
 * returns its icon as the resource id kept in the model.
 */
#include "platform/ui/CStatic.h"

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    plat::WindowKind kind = (style & 0x1F) == SS_ICON ? plat::WindowKind::Icon : plat::WindowKind::Static;
    return CreateFromState(InitialState(kind, text, style | WS_CHILD, rect, id), parent);
}

HICON CStatic::SetIcon(HICON icon) {
    return CWnd::SetIcon(icon, TRUE);
}

HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(
        static_cast<uintptr_t>(ReadModel([](const plat::WindowState& s) { return s.iconId; })));
}
