#include "platform/ui_qt/RunQtDisplay.h"

#include <QApplication>
#include <QElapsedTimer>

#include <clocale>
#include <cstdio>

#include "platform/ui/Display.h"
#include "platform/ui_qt/QtDisplay.h"

namespace plat {

namespace {

constexpr int kEndLimitMs = 5000;

}  // namespace

int RunQtDisplay(int argc, char** argv, ProgramEntry entry) {
    int qtArgc = argc;
    QApplication app(qtArgc, argv);
    // Qt adopts the desktop's locale; the system's numbers must not follow it.
    std::setlocale(LC_NUMERIC, "C");
    // Windows go when the program says so, and the program ends when its entry returns.
    app.setQuitOnLastWindowClosed(false);

    QtDisplay display(qEnvironmentVariable("OSTRA_UI_SNAPSHOTS"));
    SetDisplay(&display);
    ProgramThread program;
    QApplication* application = &app;
    auto run = [entry = std::move(entry), application](int programArgc, char** programArgv) {
        const int code = entry(programArgc, programArgv);
        QMetaObject::invokeMethod(
            application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        return code;
    };
    if (!program.Start(run, qtArgc, argv)) {
        SetDisplay(nullptr);
        std::fprintf(stderr, "Cannot start the program thread\n");
        return 1;
    }
    app.exec();
    if (!program.HasEnded()) {
        // Qt stopped on its own (the session ended): quit the program, still drawing meanwhile.
        program.PostQuit(1);
        QElapsedTimer waited;
        waited.start();
        while (!program.WaitForEnd(20) && waited.elapsed() < kEndLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    SetDisplay(nullptr);
    if (!program.HasEnded()) {
        std::fprintf(stderr, "The program did not end within %d ms\n", kEndLimitMs);
        return 1;
    }
    return program.ExitCode();
}

}  // namespace plat
