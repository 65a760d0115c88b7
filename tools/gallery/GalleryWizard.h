#pragma once
// The three-page wizard: the start page decides, when Next is pressed, which pages follow
// (removing the old ones and adding new ones while the sheet runs).
#include "platform/ui/CPropertySheet.h"

namespace gallery {

class GalleryPage : public CPropertyPage {
public:
    GalleryPage(UINT templateId, const char* text);
    BOOL OnSetActive() override;

private:
    CString m_text;
};

class GalleryStartPage : public GalleryPage {
public:
    GalleryStartPage(GalleryPage& optional, GalleryPage& end);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

private:
    GalleryPage& m_optional;
    GalleryPage& m_end;
};

// Runs the wizard modally; returns the sheet's result.
INT_PTR RunGalleryWizard(CWnd* parent);

}  // namespace gallery
