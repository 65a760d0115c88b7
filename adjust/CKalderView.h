#pragma once
// The main window's view: an empty scroll view (the document is edited in the dialogs).
#include "platform/ui/CView.h"

class CKalderView : public CScrollView {
public:
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
};
