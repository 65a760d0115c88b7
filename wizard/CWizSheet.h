#pragma once
// The wizard: a property sheet in wizard mode with an empty caption (each page's title shows while
// it is active). It keeps the task and the user it was created for; the pages drive it.
#include "platform/ui/CPropertySheet.h"
#include "wizard/WizTypes.h"

class CWizSheet : public CPropertySheet {
public:
    CWizSheet(CWnd* parent, OperMode mode, UserType user);

    OperMode Mode() const { return m_mode; }
    UserType User() const { return m_user; }

private:
    OperMode m_mode;
    UserType m_user;
};
