/*
 * Gives the view a token scroll range and draws nothing.
 */
#include "adjust/CKalderView.h"

void CKalderView::OnInitialUpdate() {
    SetScrollSizes(MM_TEXT, CSize(100, 100));
    CScrollView::OnInitialUpdate();
}

void CKalderView::OnDraw(CDC*) {}
