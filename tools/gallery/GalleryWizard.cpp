/*
 * Runs a wizard that starts with a single page and gains the others when Next is pressed there.
 * Each page sets its buttons from its position as it becomes active.
 */
#include "tools/gallery/GalleryWizard.h"

#include "platform/ui/CButton.h"
#include "tools/gallery/GalleryIds.h"

namespace gallery {

GalleryPage::GalleryPage(UINT templateId, const char* text) : CPropertyPage(templateId), m_text(text) {}

BOOL GalleryPage::OnSetActive() {
    CPropertySheet* sheet = GetSheet();
    int index = sheet->GetPageIndex(this);
    bool last = index == sheet->GetPageCount() - 1;
    sheet->SetWizardButtons((index > 0 ? PSWIZB_BACK : 0) | (last ? PSWIZB_FINISH : PSWIZB_NEXT));
    SetDlgItemText(IDC_PAGE_TEXT, m_text);
    return CPropertyPage::OnSetActive();
}

GalleryStartPage::GalleryStartPage(GalleryPage& optional, GalleryPage& end)
    : GalleryPage(IDD_PAGE_START, "Choose whether the optional page follows."), m_optional(optional),
      m_end(end) {}

BOOL GalleryStartPage::OnSetActive() {
    GalleryPage::OnSetActive();
    // While the start page is alone it is also the last one, so the base class has just offered
    // Finish. This puts Next in its place.
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return TRUE;
}

LRESULT GalleryStartPage::OnWizardNext() {
    CPropertySheet* sheet = GetSheet();
    // After Back and a second Next, the earlier choice's pages are still there. They are removed
    // from the end until only the start page is left.
    while (sheet->GetPageCount() > 1)
        sheet->RemovePage(sheet->GetPageCount() - 1);
    if (static_cast<CButton*>(GetDlgItem(IDC_INCLUDE_OPTIONAL))->GetCheck() == BST_CHECKED)
        sheet->AddPage(&m_optional);
    sheet->AddPage(&m_end);
    return 0;
}

INT_PTR RunGalleryWizard(CWnd* parent) {
    // The pages are declared before the sheet, so they outlive it.
    GalleryPage optional(IDD_PAGE_OPTIONAL, "This page was added while the wizard ran.");
    GalleryPage end(IDD_PAGE_END, "Press Finish.");
    GalleryStartPage start(optional, end);
    CPropertySheet sheet("", parent);
    sheet.AddPage(&start);
    sheet.SetWizardMode();
    return sheet.DoModal();
}

}  // namespace gallery
