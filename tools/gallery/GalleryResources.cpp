/*
 * Builds the gallery's dialog templates and lamp bitmaps in code and hands them to the framework.
 * RegisterResources fills a static table with the templates and passes its address on, together
 * with a function that finds a bitmap by id. The ids used here are the ones the dialog classes use
 * to reach their controls, so both sides must agree.
 */
#include "tools/gallery/GalleryResources.h"

#include <memory>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DisplayList.h"
#include "tools/gallery/GalleryIds.h"

namespace gallery {
namespace {

// Built on first use and kept until the program exits, as the framework is given a pointer to it.
plat::DialogTemplateTable& Table() {
    static plat::DialogTemplateTable table;
    return table;
}

// A lamp: black marks on the transparent light grey.
std::shared_ptr<const plat::BitmapData> MakeLamp(UINT id) {
    auto b = std::make_shared<plat::BitmapData>();
    b->resourceId = id;
    b->width = 10;
    b->height = 16;
    // 160 is 10 times 16, one entry for each pixel. The grey must equal the colour that
    // GalleryLamp::DrawItem treats as transparent, or the lamp would get a visible box.
    b->pixels.assign(160, RGB(192, 192, 192));
    // Pixels are stored row by row, so set(4, 1) writes entry 14. It has no bounds check, so
    // callers keep x under 10 and y under 16.
    auto set = [&](int x, int y) { b->pixels[static_cast<size_t>(y * 10 + x)] = RGB(0, 0, 0); };
    for (int x = 1; x < 9; ++x) {
        if (id == IDB_LOW)
            for (int y = 10; y < 14; ++y)
                set(x, y);
        if (id == IDB_HIGH)
            set(x, 2);
    }
    if (id == IDB_ACTIVE)
        for (int y = 1; y < 15; ++y) {
            set(4, y);
            set(5, y);
            // Widens the two-pixel shaft into an arrowhead at each end. Row 1 covers columns 4 to
            // 5, row 2 columns 3 to 6 and row 3 columns 2 to 7; rows 12 to 14 mirror this.
            if (y < 4 || y > 11)
                for (int x = 5 - (y < 4 ? y : 15 - y); x <= 4 + (y < 4 ? y : 15 - y); ++x)
                    if (x >= 0 && x < 10)
                        set(x, y);
        }
    return b;
}

// Each lamp is drawn once, on the first call, and shared from then on. An unknown id gives a null
// pointer.
std::shared_ptr<const plat::BitmapData> Bitmaps(UINT id) {
    static const std::shared_ptr<const plat::BitmapData> low = MakeLamp(IDB_LOW);
    static const std::shared_ptr<const plat::BitmapData> high = MakeLamp(IDB_HIGH);
    static const std::shared_ptr<const plat::BitmapData> active = MakeLamp(IDB_ACTIVE);
    switch (id) {
    case IDB_LOW:
        return low;
    case IDB_HIGH:
        return high;
    case IDB_ACTIVE:
        return active;
    default:
        return nullptr;
    }
}

void AddTemplates(plat::DialogTemplateTable& t) {
    plat::DialogTemplate main(IDD_GALLERY, "Gallery", 200, 140, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    main.Static(IDC_STATIC, "One window of every kind the framework offers.", 7, 7, 186, 16)
        .Button(IDC_OPEN_CONTROLS, "&Controls...", 7, 28, 90, 14)
        .Button(IDC_OPEN_MODELESS, "&Modeless...", 103, 28, 90, 14)
        .Button(IDC_OPEN_WIZARD, "&Wizard...", 7, 48, 90, 14)
        .Button(IDC_OPEN_PROGRESS, "&Progress...", 103, 48, 90, 14)
        .Button(IDC_WORKER_BOX, "Box from a &worker", 7, 68, 90, 14)
        .Static(IDC_STATUS, "Ready", 7, 92, 186, 20, SS_NOPREFIX)
        .DefButton(IDOK, "&Close", 143, 119, 50, 14);
    t.Add(main);

    // The lamps and radios need consecutive ids, as data exchange finds the lamps by adding an
    // index to the first id. The hex field takes letters and so lacks the ES_NUMBER style of the
    // count field, whose range is checked in DoDataExchange. In the label, "&&" shows one
    // ampersand and "&C" marks the access key.
    plat::DialogTemplate controls(IDD_CONTROLS, "Controls", 290, 190);
    controls.Static(IDC_LABEL, "Fish && &Chips", 7, 7, 120, 8)
        .Edit(IDC_NAME, 7, 18, 120, 12)
        .CheckBox(IDC_ENABLE, "&Enable the list", 7, 34, 120, 10)
        .GroupBox(IDC_GROUP, "Mode", 7, 48, 120, 50)
        .Radio(IDC_MODE_FIRST, "Do not pause", 14, 59, 100, 10, true)
        .Radio(IDC_MODE_FIRST + 1, "On failing tests", 14, 71, 100, 10)
        .Radio(IDC_MODE_FIRST + 2, "On every test", 14, 83, 100, 10)
        .ListBox(IDC_LIST, 140, 7, 70, 60)
        .ComboBox(IDC_COMBO, 215, 7, 68, 60)
        .Static(IDC_STATIC, "DAC (hex):", 140, 72, 45, 8)
        .Edit(IDC_HEX, 188, 70, 30, 12)
        .Spin(IDC_HEX_SPIN, 218, 70, 10, 12)
        .Progress(IDC_BAR, 140, 88, 143, 10)
        .OwnerDrawButton(IDC_LAMP_FIRST, 140, 104, 10, 16)
        .OwnerDrawButton(IDC_LAMP_FIRST + 1, 154, 104, 10, 16)
        .OwnerDrawButton(IDC_LAMP_FIRST + 2, 168, 104, 10, 16)
        .Static(IDC_HIGHLIGHT, "Waiting for you", 188, 106, 95, 10)
        .Static(IDC_STATIC, "Count (1-10):", 7, 104, 50, 8)
        .Edit(IDC_COUNT, 60, 102, 30, 12, ES_NUMBER)
        .TextBox(IDC_LOG, 7, 122, 276, 44)
        .DefButton(IDOK, "OK", 177, 170, 50, 14)
        .Button(IDCANCEL, "Cancel", 233, 170, 50, 14);
    t.Add(controls);

    // The Close button carries IDCANCEL, so it ends in GalleryModelessDlg::OnCancel, which
    // destroys the window.
    plat::DialogTemplate modeless(IDD_MODELESS, "Modeless", 160, 60, WS_CAPTION | WS_SYSMENU);
    modeless.Static(IDC_STATIC, "A modeless window. It opens a modal one.", 7, 7, 146, 16)
        .Button(IDC_OPEN_MODAL, "&Modal...", 7, 38, 60, 14)
        .Button(IDCANCEL, "Close", 93, 38, 60, 14);
    t.Add(modeless);

    plat::DialogTemplate modal(IDD_MODAL, "Modal", 140, 56);
    modal.Static(IDC_MODAL_TEXT, "Modal over the modeless window.", 7, 7, 126, 16)
        .DefButton(IDOK, "OK", 83, 35, 50, 14);
    t.Add(modal);

    const struct {
        UINT id;
        const char* title;
    } pages[] = {{IDD_PAGE_START, "Start"}, {IDD_PAGE_OPTIONAL, "Optional"}, {IDD_PAGE_END, "End"}};
    for (const auto& p : pages) {
        plat::DialogTemplate page(p.id, p.title, 220, 90, WS_CHILD);
        // The text starts empty because GalleryPage::OnSetActive fills it whenever the page is
        // shown.
        page.Static(IDC_PAGE_TITLE, p.title, 7, 7, 206, 8).Static(IDC_PAGE_TEXT, "", 7, 20, 206, 30);
        // Only the start page gets the check box, which GalleryStartPage::OnWizardNext reads.
        if (p.id == IDD_PAGE_START)
            page.CheckBox(IDC_INCLUDE_OPTIONAL, "&Include the optional page", 7, 60, 150, 10);
        t.Add(page);
    }

    plat::DialogTemplate progress(IDD_PROGRESS, "Progress", 218, 69, WS_CAPTION | WS_POPUP);
    progress.Static(IDC_PROGRESS_TEXT, "", 7, 7, 204, 20, SS_NOPREFIX)
        .Progress(IDC_PROGRESS_BAR, 7, 30, 204, 10)
        .DefButton(IDC_PROGRESS_ABORT, "Abort", 84, 48, 50, 14);
    t.Add(progress);
}

}  // namespace

void RegisterResources() {
    // A repeated call finds the table filled and doesn't add the templates twice.
    if (Table().Size() == 0)
        AddTemplates(Table());
    plat::SetDialogTemplates(&Table());
    plat::SetBitmapLookup(&Bitmaps);
}

}  // namespace gallery
