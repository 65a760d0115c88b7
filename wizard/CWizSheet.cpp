/*
 * Gives the property sheet an empty caption and fixes mode and user for its lifetime.
 */
#include "wizard/CWizSheet.h"

CWizSheet::CWizSheet(CWnd* parent, OperMode mode, UserType user)
    : CPropertySheet("", parent), m_mode(mode), m_user(user) {}
