#pragma once
// The About box: the program icon, name and version, and the legal notices; on a run at a time
// scale other than 1, the notice that its results verify nothing.
#include "platform/ui/CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    BOOL OnInitDialog() override;
};
