#include "platform/ui_qt/RunQtDisplay.h"

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <thread>

#include "platform/os/Process.h"
#include "platform/ui/Display.h"
#include "platform/ui_qt/QtDisplay.h"
#include "platform/ui_qt/QtRequestPresenter.h"
#include "platform/ui_qt/QtScriptTarget.h"
#include "platform/ui_scripted/ScriptSession.h"
#include "platform/ui_scripted/TraceRecorder.h"
#include "platform/ui_scripted/TracingDisplay.h"

namespace plat {

namespace {

constexpr int kEndLimitMs = 5000;

// Pumps Qt's events until `done` holds or the limit passes; false on the limit.
bool PumpUntil(const std::function<bool()>& done, qint64 limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

int RunQtDisplay(int argc, char** argv, ProgramEntry entry) {
    scripted::ScriptSession session;
    if (!session.Open())
        return 3;
    int qtArgc = argc;
    QApplication app(qtArgc, argv);
    // Qt adopts the desktop's locale; the system's numbers must not follow it.
    std::setlocale(LC_NUMERIC, "C");
    // Windows go when the program says so, and the program ends when its entry returns.
    app.setQuitOnLastWindowClosed(false);

    QtDisplay display(qEnvironmentVariable("OSTRA_UI_SNAPSHOTS"));
    // What the real windows show is traced as the scripted display traces it.
    scripted::TraceRecorder recorder;
    recorder.SetTrace(&session.Trace());
    session.SetRecorder(&recorder);
    scripted::TracingDisplay traced(display, recorder);
    display.Requests().SetAnswerObservers(
        [&recorder](unsigned long long id, int answer) { recorder.BoxAnswered(id, answer); },
        [&recorder](unsigned long long id, bool ok, const CString& path) {
            recorder.FileDialogAnswered(id, ok, path);
        });
    SetDisplay(&traced);

    ProgramThread program;
    QtDisplay* shown = &display;
    auto run = [entry = std::move(entry), shown](int programArgc, char** programArgv) {
        const int code = entry(programArgc, programArgv);
        // The end goes through the display's own queue, behind the last changes of the program's
        // windows, and ends Qt's loop whatever windows are left: a quit request would be refused
        // while a top-level window is still shown (its close is the model's to decide).
        shown->RunOnQtThread([] { QCoreApplication::exit(0); });
        return code;
    };
    if (!program.Start(run, qtArgc, argv)) {
        SetDisplay(nullptr);
        std::fprintf(stderr, "Cannot start the program thread\n");
        return 1;
    }
    // The script acts from a thread of its own, as a user beside the program.
    std::atomic<bool> scriptDone{!session.Scripted()};
    std::thread scriptThread;
    if (session.Scripted()) {
        scriptThread = std::thread([&session, &display, &program, &scriptDone] {
            QtScriptTarget target(display, program, session.StepLimit());
            session.Play(target);
            scriptDone = true;
        });
    }
    app.exec();
    if (!program.HasEnded()) {
        // Qt stopped on its own (the session ended): quit the program, still drawing meanwhile.
        program.PostQuit(1);
        PumpUntil([&program] { return program.WaitForEnd(0); }, kEndLimitMs);
    }
    // The script's last steps still look at the windows; each of them is bounded.
    if (scriptThread.joinable()) {
        if (!PumpUntil([&scriptDone] { return scriptDone.load(); },
                       qint64{session.StepLimit()} + kEndLimitMs)) {
            std::fprintf(stderr, "OSTRA_UI_SCRIPT: the script did not end after the program\n");
            session.WriteExit(3);
            ExitProcessNow(3);
        }
        scriptThread.join();
    }
    SetDisplay(nullptr);
    if (!program.HasEnded()) {
        std::fprintf(stderr, "The program did not end within %d ms\n", kEndLimitMs);
        return 1;
    }
    return session.Finish(program.ExitCode());
}

}  // namespace plat
