#include "platform/ui_scripted/RunProgram.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/Process.h"
#include "platform/ui_scripted/Driver.h"
#include "platform/ui_scripted/Script.h"
#include "platform/ui_scripted/TraceWriter.h"

namespace plat::scripted {
namespace {

constexpr DWORD kDefaultStepLimitMs = 60000;

DWORD StepLimit() {
    const char* text = std::getenv("OSTRA_UI_TIMEOUT");
    long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : kDefaultStepLimitMs;
}

}  // namespace

int RunProgram(int argc, char** argv, ProgramEntry entry) {
    const char* scriptPath = std::getenv("OSTRA_UI_SCRIPT");
    const char* tracePath = std::getenv("OSTRA_UI_TRACE");
    TraceWriter trace;
    std::string error;
    if (tracePath && *tracePath && !trace.Open(tracePath, error)) {
        std::fprintf(stderr, "OSTRA_UI_TRACE: %s\n", error.c_str());
        return 3;
    }
    // The fatal internal error ends the process at once; the trace still ends with its code.
    trace.WriteExitOnProcessExit();
    Script script;
    bool scripted = scriptPath && *scriptPath;
    if (scripted && !script.Load(scriptPath, error)) {
        std::fprintf(stderr, "OSTRA_UI_SCRIPT %s: %s\n", scriptPath, error.c_str());
        trace.Write("\"event\":\"error\",\"line\":0,\"message\":" + TraceWriter::Quote(error.c_str()));
        return 3;
    }

    Driver driver(StepLimit(), &trace);
    if (argc > 0 && argv[0])
        driver.SetProgramName(argv[0]);
    if (!scripted)
        driver.Display().SetAutoAnswer(true);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (Result r = driver.Start(std::move(entry), args); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 3;
    }
    if (scripted) {
        int line = 0;
        Result r = script.Run(driver, &line);
        if (!r) {
            std::fprintf(stderr, "OSTRA_UI_SCRIPT %s:%d: %s\n", scriptPath, line, r.error().c_str());
            trace.Write("\"event\":\"error\",\"line\":" + std::to_string(line) +
                        ",\"message\":" + TraceWriter::Quote(r.error().c_str()));
            trace.Write("\"event\":\"exit\",\"code\":3");
            trace.Close();
            // The program thread may be anywhere (a box, an instrument wait): end the process.
            ExitProcessNow(3);
        }
        // From here on the program runs unattended.
        driver.Display().SetAutoAnswer(true);
    }
    int code = 0;
    while (!driver.WaitExit(&code, 3600 * 1000))
        ;
    trace.Write("\"event\":\"exit\",\"code\":" + std::to_string(code));
    return code;
}

}  // namespace plat::scripted
