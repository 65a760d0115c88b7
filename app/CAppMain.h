#pragma once
// The application object of OSTRACAL. Its constructor does the work the program does before any
// window exists: it makes the analyzer's system directory current. InitInstance parses the
// command line, binds to an instrument frame (OpenInstrument), runs the main dialog modally and
// closes the frame session; it always returns FALSE, so the program ends when the dialog does.
#include "platform/ui/CWinApp.h"

class CAppCommandLineInfo;
class CAppDlg;
class OstraFrameDlg;

class CAppMain : public CWinApp {
public:
    CAppMain();

    BOOL InitInstance() override;
    // TRUE when the program may go on (a frame session is open, or the user chose to go on
    // without one); FALSE when the user cancelled.
    BOOL OpenInstrument();

protected:
    // Runs the main dialog as the framework's main window; returns its result.
    virtual INT_PTR RunMainDialog(CAppDlg& dialog);

private:
    static void HandOverOptions(CAppCommandLineInfo& options, CAppDlg& dialog);
};
