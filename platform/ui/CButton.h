#pragma once
// Push buttons (BS_DEFPUSHBUTTON marks the default), check boxes, radio buttons and group
// boxes. A user's click on an auto check box toggles it, on an auto radio button checks it and
// clears the others of its group (the radios from the WS_GROUP one up to the next WS_GROUP
// control); then the parent gets BN_CLICKED. SetCheck from code sends no notification.
#include "platform/ui/CWnd.h"

class CButton : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCheck() const;
    void SetCheck(int check);
    // BST_PUSHED while the mouse is down on it, BST_FOCUS, and the check state.
    UINT GetState() const;
    void SetState(BOOL pushed);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // Presses the button as a user would (posts the click).
    void Click();

protected:
    BOOL HandleInput(const MSG& msg) override;
    virtual void OnUserClick();
};
