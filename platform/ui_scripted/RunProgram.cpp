/*
 * Starts the program under a Driver, lets the session play its script through a ModelScriptTarget,
 * then waits for the program's exit code and hands it to the session.
 */
#include "platform/ui_scripted/RunProgram.h"

#include <cstdio>

#include "platform/ui_scripted/Driver.h"
#include "platform/ui_scripted/ModelScriptTarget.h"
#include "platform/ui_scripted/ScriptSession.h"

namespace plat::scripted {

int RunProgram(int argc, char** argv, ProgramEntry entry) {
    // Declared before the driver, which holds a pointer to its trace, so it is destroyed after it.
    ScriptSession session;
    if (!session.Open())
        return 3;
    Driver driver(session.StepLimit(), &session.Trace());
    if (argc > 0 && argv[0])
        driver.SetProgramName(argv[0]);
    if (!session.Scripted())
        driver.Display().SetAutoAnswer(true);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (Result r = driver.Start(std::move(entry), args); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 3;
    }
    ModelScriptTarget target(driver);
    session.SetRecorder(&driver.Display().Recorder());
    session.Play(target);
    int code = 0;
    // Each wait is bounded to an hour; a time-out just waits again.
    while (!driver.WaitExit(&code, 3600 * 1000))
        ;
    return session.Finish(code);
}

}  // namespace plat::scripted
