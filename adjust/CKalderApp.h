#pragma once
// The application object of OstraCalAdjust: one document (the fixture's test set-ups) in a main
// frame with an empty view; the work happens in the Settings menu's dialogs. Its profile file
// (recent files, pacing of the fixture link) is OstraCalAdjust.ini in the Windows directory.
#include "platform/ui/CWinApp.h"

class CKalderApp : public CWinApp {
public:
    CKalderApp();
    BOOL InitInstance() override;

private:
    void OnAppAbout();
};
