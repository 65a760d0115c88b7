#pragma once
// OstraCalAdjust's About box: the program icon, its name and version.
#include "platform/ui/CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
