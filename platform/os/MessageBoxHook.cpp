/*
 * Routes message boxes through one replaceable function pointer, held in an atomic so that it can
 * be swapped while other threads show boxes. A null handler restores the stderr one, so the
 * pointer can be called without a check.
 */
#include "platform/os/MessageBoxHook.h"

#include <atomic>
#include <cstdio>

namespace plat {
namespace {

int BoxToStderr(const char* text, const char* caption, UINT style) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return DefaultMessageBoxAnswer(style);
}

std::atomic<MessageBoxHandler> g_handler{&BoxToStderr};

}  // namespace

int DefaultMessageBoxAnswer(UINT style) {
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDOK},        // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES},          // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY},  // MB_RETRYCANCEL
    };
    UINT type = style & MB_TYPEMASK;
    if (type > MB_RETRYCANCEL)
        type = MB_OK;
    // The default-button bits give a column: MB_YESNO with MB_DEFBUTTON2 is 0x104, so row 4,
    // column 1, IDNO. Column 3 falls back to the first button.
    UINT def = (style & MB_DEFMASK) >> 8;
    if (def > 2)
        def = 0;
    return buttons[type][def];
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    g_handler.store(handler ? handler : &BoxToStderr);
}

int ShowMessageBox(const char* text, const char* caption, UINT style) {
    return g_handler.load()(text, caption, style);
}

}  // namespace plat
