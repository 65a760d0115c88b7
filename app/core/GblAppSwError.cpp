#include "app/core/GblAppSwError.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/MessageBoxHook.h"
#include "platform/os/Process.h"
#include "resources/OstracalResource.h"

namespace {

std::atomic<bool> g_reporting{false};
std::atomic<std::thread::id> g_reportingThread{};

const char* BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/')
            base = p + 1;
    }
    return base;
}

// Two threads failing at once must not show two boxes, and a failure inside the box itself
// must not recurse: the first report wins, a second from the same thread ends the process at
// once, one from another thread waits for the first to end the process.
void ClaimReport() {
    if (!g_reporting.exchange(true)) {
        g_reportingThread.store(std::this_thread::get_id());
        return;
    }
    if (g_reportingThread.load() == std::this_thread::get_id())
        plat::ExitProcessNow(1);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

void GblAppSwError(const char* message, const char* sourceFile, int line) {
    ClaimReport();
    const char* file = BaseName(sourceFile ? sourceFile : "");
    const char* text = message ? message : "";

    CString report;
    CString format;
    if (format.LoadString(IDS_AP_ERROR)) {
        report.Format(format, file, line, text);
    } else {
        // The template is part of the program; without it the box still names the place.
        report.Format("OSTRACAL Software Internal Error (%s:%d):\n%s", file, line, text);
    }
    plat::ShowMessageBox(report, "OSTRACAL", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    plat::ExitProcessNow(1);
}

CString GblLoadString(UINT id, const char* symbol, const char* sourceFile, int line) {
    CString text;
    if (!text.LoadString(id))
        GblAppSwError(CString("Failed to load string ") + (symbol ? symbol : ""), sourceFile, line);
    return text;
}
