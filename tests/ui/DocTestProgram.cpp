/*
 * Builds a small document/view program and supplies its strings, menus and accelerators from
 * functions. RunDocTestProgram runs TestApp, whose InitInstance registers one template joining
 * document, frame and view, and then lets the command line decide what to open. Commands are
 * mapped in the document and in the frame, and both answer through the frame's status bar. A
 * DocTestResources must exist before the program starts and until it has ended, since it installs
 * the lookups the program draws on.
 */
#include "tests/ui/DocTestProgram.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/os/Locale.h"
#include "platform/ui/CCommandLineInfo.h"
#include "platform/ui/CDocTemplate.h"
#include "platform/ui/CDocument.h"
#include "platform/ui/CFile.h"
#include "platform/ui/CFrameWnd.h"
#include "platform/ui/CView.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/Display.h"

namespace docviewtest {

const char* const kNewDocument = "1234 A1B2C3D4 4B 00 FF 7F 80";
const char* const kChangedDocument = "-2 01020304 01 02 03 04 05";
// Integers are stored with the low byte first, so 1234, which is 0x4D2, becomes D2 04 00 00. The
// letter K is the byte 4B. The length of 13 is given because the data contains zero bytes, at
// which a plain C string would end.
const std::string kNewFile("\xD2\x04\x00\x00\xD4\xC3\xB2\xA1K\x00\xFF\x7F\x80", 13);
// In two's complement -2 is FE FF FF FF, followed by 01020304 with its low byte first.
const std::string kChangedFile("\xFE\xFF\xFF\xFF\x04\x03\x02\x01\x01\x02\x03\x04\x05", 13);

namespace {

using plat::MenuItem;

constexpr UINT kResource = 128;

bool TestStrings(UINT id, std::string& out) {
    if (id != kResource)
        return false;
    // The fields are told apart by their position between the line feeds, so the empty ones have
    // to stay.
    out = "DocTest\n\nDocTest\n\n\nDocTest.Document\nDocTest Document";
    return true;
}

MenuItem Item(UINT id, const char* text, bool enabled = true) {
    MenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    return item;
}

MenuItem Popup(const char* text, std::vector<MenuItem> items) {
    MenuItem popup;
    popup.text = text;
    popup.popup = std::move(items);
    return popup;
}

bool TestMenus(UINT id, std::vector<MenuItem>& out) {
    if (id != kResource)
        return false;
    MenuItem separator;
    separator.separator = true;
    // The disabled Recent File item marks where the recent files are listed. It remains, disabled,
    // while there are none.
    out = {Popup("&File",
                 {Item(ID_FILE_NEW, "&New\tCtrl+N"), Item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
                  Item(ID_FILE_SAVE, "&Save\tCtrl+S"), Item(ID_FILE_SAVE_AS, "Save &As..."), separator,
                  Item(ID_FILE_MRU_FILE1, "Recent File", false), separator, Item(ID_APP_EXIT, "E&xit")}),
           Popup("&Edit", {Item(kChange, "&Change"), Item(kShow, "S&how"), Item(kPing, "&Ping")})};
    return true;
}

bool TestAccelerators(UINT id, std::vector<ACCEL>& out) {
    if (id != kResource)
        return false;
    out = {{plat::KeyModControl, 'N', ID_FILE_NEW},
           {plat::KeyModControl, 'O', ID_FILE_OPEN},
           {plat::KeyModControl, 'S', ID_FILE_SAVE},
           {plat::KeyModControl, 'P', kPing}};
    return true;
}

void SetStatus(const CString& text) {
    // Without a frame as main window the cast gives null and the text is dropped.
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(text);
}

// A 32-bit signed and an unsigned integer, then five raw bytes.
class TestDoc : public CDocument {
public:
    TestDoc() {
        MapClick(kChange, [this] {
            m_number = -2;
            m_mask = 0x01020304;
            for (int i = 0; i < 5; ++i)
                m_bytes[i] = static_cast<unsigned char>(i + 1);
            // The flag is what makes the program offer to save before the document is replaced.
            SetModifiedFlag();
        });
        MapClick(kShow, [this] { SetStatus(Describe()); });
    }
    BOOL OnNewDocument() override {
        // The base class clears the document first, so the starting values must be set after it.
        if (!CDocument::OnNewDocument())
            return FALSE;
        m_number = 1234;
        m_mask = 0xA1B2C3D4;
        const unsigned char bytes[5] = {'K', 0x00, 0xFF, 0x7F, 0x80};
        std::copy(bytes, bytes + 5, m_bytes);
        return TRUE;
    }
    void DeleteContents() override {
        m_number = 0;
        m_mask = 0;
        std::fill(m_bytes, m_bytes + 5, 0);
    }
    // Loading must follow the same order and sizes as storing. Two integers of 4 bytes and 5 raw
    // bytes make 13 bytes, with no header or count.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_number << m_mask;
            ar.Write(m_bytes, 5);
            return;
        }
        ar >> m_number >> m_mask;
        ar.Read(m_bytes, 5);
    }
    CString Describe() const {
        std::string text = plat::FormatC("%d %08X", m_number, m_mask);
        for (unsigned char b : m_bytes)
            text += plat::FormatC(" %02X", b);
        return CString(text);
    }

private:
    int32_t m_number = 0;
    uint32_t m_mask = 0;
    unsigned char m_bytes[5] = {};
};

class TestFrame : public CFrameWnd {
public:
    TestFrame() {
        MapClick(kPing, [this] { SetMessageText("frame: ping"); });
    }
    // Half the screen in each direction, centred once created.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        plat::DialogUnitMetrics m = plat::CurrentMetrics();
        cs.x = cs.y = 0;
        cs.cx = m.screenWidth / 2;
        cs.cy = m.screenHeight / 2;
        return CFrameWnd::PreCreateWindow(cs);
    }
    int OnCreate(LPCREATESTRUCT cs) override {
        // A return of -1 stops the creation of the window.
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                          ID_INDICATOR_SCRL};
        if (!m_status.Create(this) || !m_status.SetIndicators(indicators, 4))
            return -1;
        CenterWindow();
        return 0;
    }

private:
    CStatusBar m_status;
};

class TestView : public CScrollView {
public:
    void OnInitialUpdate() override {
        // The view needs its scroll sizes before the base class does the first update.
        SetScrollSizes(MM_TEXT, CSize(100, 100));
        CScrollView::OnInitialUpdate();
    }
    void OnDraw(CDC*) override {}
};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("DocTest") {}
    BOOL InitInstance() override {
        SetRegistryKey("Local AppWizard-Generated Applications");
        // At most four recent files are kept, so a fifth pushes out the oldest.
        LoadStdProfileSettings(4);
        AddDocTemplate(new CSingleDocTemplate(kResource, plat::Make<TestDoc>, plat::Make<TestFrame>,
                                              plat::Make<TestView>));
        CCommandLineInfo info;
        ParseCommandLine(info);
        // When the command line's file cannot be opened, this ends the program before a window is
        // shown.
        if (!ProcessShellCommand(info))
            return FALSE;
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
        return TRUE;
    }
};

}  // namespace

int RunDocTestProgram(int argc, char** argv) {
    TestApp app;
    return plat::RunApp(app, argc, argv);
}

DocTestResources::DocTestResources() {
    plat::SetStringLookup(&TestStrings);
    plat::SetMenuLookup(&TestMenus);
    plat::SetAcceleratorLookup(&TestAccelerators);
}

DocTestResources::~DocTestResources() {
    plat::SetAcceleratorLookup(nullptr);
    plat::SetMenuLookup(nullptr);
    plat::SetStringLookup(nullptr);
}

}  // namespace docviewtest
