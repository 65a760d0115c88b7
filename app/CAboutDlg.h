#pragma once
// The About box: the program icon, name and version, and the legal notices.
#include "platform/ui/CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
