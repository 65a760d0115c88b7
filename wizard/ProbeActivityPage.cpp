/*
 * Runs the activity window from opening to closing: it finds a free place beside the wizard,
 * builds the rows, polls the module and passes the readings to the lamps. OnInitDialog fetches the
 * module first, because the number of rows depends on it. From then on OnTimer posts a message,
 * OnActivityPoll calls DrawProbes and restarts the timer, and m_pollTimer tells whether a timer is
 * running (0 means none). OnDestroy undoes all this but leaves the page object usable, so Create
 * can open the window again.
 */
#include "wizard/ProbeActivityPage.h"

#include <algorithm>

#include "app/core/GblHelpers.h"
#include "module/CAcqModule.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CGdiObject.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/ProbeActivity.h"
#include "wizard/CChannelActivity.h"
#include "wizard/CWizData.h"

namespace {

// Bits 0 to 7: black, brown, red, orange, yellow, green, blue, violet.
constexpr COLORREF kKeyColors[ProbeActivityChildDialog::kBits] = {
    RGB(0, 0, 0),     RGB(128, 128, 0), RGB(255, 0, 0), RGB(255, 128, 0),
    RGB(255, 255, 0), RGB(0, 255, 0),   RGB(0, 0, 255), RGB(128, 0, 255),
};
// A key's bar is this high, starting a pixel above its placeholder's middle.
constexpr int kKeyBarHeight = 4;
// Room left between the wizard and the monitor beside it for their frames and captions.
constexpr int kFrameGapX = 12;
constexpr int kFrameGapY = 40;

}  // namespace

ProbeActivityPage::ProbeActivityPage(CWizData* wizData)
    : CPropertyPage(ostra::IDD_PROBE_ACTIVITY), m_wizData(wizData) {
    MapMessage(kActivityPollMessage, [this](WPARAM, LPARAM) { return OnActivityPoll(); });
    MapClick(ostra::IDC_ACTIVITY_CLOSE, [this] { OnBnClickedActivityCloseButton(); });
}

ProbeActivityPage::~ProbeActivityPage() {
    // While this object is whole, so that its own OnDestroy runs.
    if (IsWindow())
        DestroyWindow();
}

// A bit out of range gets black, the same colour as bit 0.
COLORREF ProbeActivityPage::KeyColor(int bit) {
    return bit >= 0 && bit < ProbeActivityChildDialog::kBits ? kKeyColors[bit] : RGB(0, 0, 0);
}

BOOL ProbeActivityPage::Create() {
    if (IsWindow()) {
        BringWindowToTop();
        if (CWnd* close = GetDlgItem(ostra::IDC_ACTIVITY_CLOSE))
            close->SetFocus();
        return TRUE;
    }
    // The active window has to be read before the monitor is created, since the new window may
    // become the active one itself.
    CWnd* wizard = CWnd::GetActiveWindow();
    m_wizardWindow = wizard ? wizard->GetSafeHwnd() : nullptr;
    return CPropertyPage::Create(ostra::IDD_PROBE_ACTIVITY, nullptr);
}

// With a 1920 by 1080 screen, a wizard from x 700 to 1500 and a monitor 500 wide, the right side
// would end at 1512 + 500 = 2012 and is rejected; the left side starts at 700 - 12 - 500 = 188 and
// is taken if the height fits too.
CRect ProbeActivityPage::BesidePlace(const CRect& wizard, CSize size, const CRect& screen,
                                     const CRect& fallback) {
    // The inner std::max keeps the upper bound from falling below the lower one when the monitor
    // is larger than the screen; std::clamp has undefined behaviour with crossed bounds. Such a
    // monitor then fails the fit test below and gets the fallback.
    const int alignedY = std::clamp(wizard.top, screen.top, std::max(screen.top, screen.bottom - size.cy));
    const int alignedX = std::clamp(wizard.left, screen.left, std::max(screen.left, screen.right - size.cx));
    const CPoint places[] = {
        {wizard.right + kFrameGapX, alignedY},
        {wizard.left - kFrameGapX - size.cx, alignedY},
        {alignedX, wizard.bottom + kFrameGapY},
        {alignedX, wizard.top - kFrameGapY - size.cy},
    };
    for (const CPoint& place : places) {
        const CRect rect(place, size);
        if (rect.left >= screen.left && rect.top >= screen.top && rect.right <= screen.right &&
            rect.bottom <= screen.bottom)
            return rect;
    }
    return fallback;
}

void ProbeActivityPage::PlaceBesideWizard() {
    CWnd* wizard = CWnd::FromHandle(m_wizardWindow);
    // With no visible wizard to stand beside, the monitor stays where it was created.
    if (!wizard || !wizard->IsWindowVisible())
        return;
    CRect wizardRect;
    wizard->GetWindowRect(&wizardRect);
    CRect own;
    GetWindowRect(&own);
    // These metrics give the primary monitor's size, so an accepted place lies on that monitor.
    // The window's own rectangle is the fallback, which leaves it where it is when no side has
    // room.
    const CRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    const CRect place = BesidePlace(wizardRect, own.Size(), screen, own);
    MoveWindow(&place, FALSE);
}

BOOL ProbeActivityPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Fetched anew at each opening and before CreateActivityWindow, which takes its row count from
    // the module.
    m_module = m_wizData->Module();
    PlaceBesideWizard();
    InitializeStrings();
    CreateActivityWindow();
    m_pollTimer = SetTimer(kPollTimerId, kPollPeriodMs);
    return TRUE;
}

// The texts are compiled into the program's string table; should one be missing, the monitor
// works on with the template's own texts.
void ProbeActivityPage::InitializeStrings() {
    m_channelLabels.RemoveAll();
    CString labels;
    if (labels.LoadString(IDS_ACTIVITY_CHANNEL_LABELS)) {
        CutStringUtil::StringListToStringArray(labels, '\n', m_channelLabels);
        // Surplus labels are dropped, and if there are fewer than eight the remaining controls
        // keep the template's text. The label controls are addressed by consecutive ids.
        for (int i = 0; i < m_channelLabels.GetSize() && i < ProbeActivityChildDialog::kBits; ++i)
            SetDlgItemText(ostra::IDC_ACTIVITY_BIT_LABEL_FIRST + i, m_channelLabels[i]);
    } else {
        DebugMessageBox("Failed to load string IDS_ACTIVITY_CHANNEL_LABELS");
    }
    if (m_probeLabel.LoadString(IDS_ACTIVITY_PROBE_LABEL)) {
        SetDlgItemText(ostra::IDC_ACTIVITY_PROBE_HEADING_1, m_probeLabel);
        SetDlgItemText(ostra::IDC_ACTIVITY_PROBE_HEADING_2, m_probeLabel);
    } else {
        DebugMessageBox("Failed to load string IDS_ACTIVITY_PROBE_LABEL");
    }
}

// The scroller takes the placeholder's place and id; the rows are stacked from its top, the last
// section's second half first, so that section 0's first half is the bottom row.
void ProbeActivityPage::CreateActivityWindow() {
    CRect area;
    if (CWnd* placeholder = GetDlgItem(ostra::IDC_ACTIVITY_SCROLLER)) {
        // The rectangle must be read before the placeholder is destroyed, and it is turned into
        // client coordinates because the scroller becomes a child of this window.
        placeholder->GetWindowRect(&area);
        ScreenToClient(&area);
        placeholder->DestroyWindow();
    }
    m_scroller = std::make_unique<CcdScrolledWnd>();
    if (!m_scroller->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, area, this,
                            ostra::IDC_ACTIVITY_SCROLLER)) {
        // Without a scroller no rows are made, and DrawProbes returns early because m_scroller is
        // null.
        m_scroller.reset();
        return;
    }
    const int rows = m_module ? 2 * m_module->NumProbes() : 0;
    // The slots start out null and are indexed by row number, not by position on screen. A row
    // whose window can't be created leaves its slot null and takes up no height; DrawProbes skips
    // it.
    m_rows.resize(static_cast<size_t>(rows));
    int top = 0;
    int rowHeight = 0;
    // Counting down while top grows puts the highest row number at the top: two probe sections
    // give rows 3, 2, 1, 0 from top to bottom.
    for (int k = rows - 1; k >= 0; --k) {
        auto row = std::make_unique<ProbeActivityChildDialog>(m_module, k, m_scroller.get());
        if (!row->Create())
            continue;
        CRect rect;
        row->GetWindowRect(&rect);
        row->MoveWindow(0, top, rect.Width(), rect.Height());
        top += rect.Height();
        rowHeight = rect.Height();
        m_rows[static_cast<size_t>(k)] = std::move(row);
    }
    m_scroller->SetScrollSizes(CSize(0, top), CSize(0, rowHeight));
    CClientDC dc(this);
    DrawColorKey(&dc);
}

void ProbeActivityPage::OnPaint() {
    CPaintDC dc(this);
    DrawColorKey(&dc);
}

void ProbeActivityPage::DrawColorKey(CDC* dc) {
    TEXTMETRIC metrics;
    dc->GetTextMetrics(&metrics);
    const int width = 2 * metrics.tmMaxCharWidth;
    for (int bit = 0; bit < ProbeActivityChildDialog::kBits; ++bit) {
        CWnd* placeholder = GetDlgItem(ostra::KeyPlaceholderId(bit));
        if (!placeholder)
            continue;
        // The placeholder only marks a position and is hidden so that it doesn't cover the bar; a
        // hidden window still reports its rectangle.
        placeholder->ShowWindow(SW_HIDE);
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        const CPoint middle = rect.CenterPoint();
        // With a maximum character width of 10 and a middle of (50, 30), the bar is 20 wide and
        // runs from x 40 to 60 and from y 29 to 33.
        const CRect bar(middle.x - width / 2, middle.y - 1, middle.x - width / 2 + width,
                        middle.y - 1 + kKeyBarHeight);
        dc->FillSolidRect(&bar, KeyColor(bit));
    }
}

void ProbeActivityPage::OnTimer(UINT_PTR id) {
    // KillTimer doesn't remove timer messages already in the queue, so a late tick can arrive when
    // m_pollTimer is 0; it must not start another poll.
    if (id != kPollTimerId || m_pollTimer == 0) {
        CPropertyPage::OnTimer(id);
        return;
    }
    CleanUpTimer();
    PostMessage(kActivityPollMessage);
}

LRESULT ProbeActivityPage::OnActivityPoll() {
    // A results page running its procedures owns the module: a box a procedure shows runs a
    // message loop, and a poll from there would put its queries between the procedure's commands.
    if (!m_wizData->ResultPageBusy())
        DrawProbes();
    // The timer is restarted even when the poll was skipped, otherwise the lamps would stay frozen
    // after the procedures end. The checks keep a closed window from getting a timer and a running
    // timer from being started twice.
    if (IsWindow() && m_pollTimer == 0)
        m_pollTimer = SetTimer(kPollTimerId, kPollPeriodMs);
    return 0;
}

void ProbeActivityPage::DrawProbes() {
    if (!m_module || !m_scroller)
        return;
    // The rows were counted when the window opened, so the smaller of the two counts keeps the
    // index into m_rows in range if the module now reports more sections.
    const int sections = std::min(m_module->NumProbes(), RowCount() / 2);
    for (int section = 0; section < sections; ++section) {
        int activity[CChannelActivity::kChannels];
        int levels[CChannelActivity::kChannels];
        // One reading covers the whole section and serves both of its rows; section 1, for
        // example, feeds rows 2 and 3.
        CChannelActivity::GetActivities(m_module, activity, section, levels);
        const auto value = [&](int channel) {
            return ProbeActivityChildDialog::ValueOf(activity[channel], levels[channel]);
        };
        for (int half = 0; half < 2; ++half) {
            ProbeActivityChildDialog* row = m_rows[static_cast<size_t>(2 * section + half)].get();
            if (!row)
                continue;
            for (int bit = 0; bit < ProbeActivityChildDialog::kBits; ++bit) {
                row->Sect1Level(bit, value(ProbeActivityChildDialog::Sect1Channel(half, bit)));
                row->Sect2Level(bit, value(ProbeActivityChildDialog::Sect2Channel(half, bit)));
            }
            row->ClkQualLevel(value(ProbeActivityChildDialog::ClkQualChannel(half)));
        }
    }
}

// DestroyWindow leads to OnDestroy, where the timer, rows and scroller are released.
void ProbeActivityPage::OnBnClickedActivityCloseButton() {
    DestroyWindow();
}

void ProbeActivityPage::OnCancel() {
    DestroyWindow();
}

// Setting the id back to 0 makes a second call harmless and lets OnTimer and OnActivityPoll see
// that no timer runs.
void ProbeActivityPage::CleanUpTimer() {
    if (m_pollTimer == 0)
        return;
    KillTimer(m_pollTimer);
    m_pollTimer = 0;
}

// The timer goes first so that no new tick is set off during the teardown. The rows go before the
// scroller because they are its child windows, and destroying a parent window destroys its
// children with it.
void ProbeActivityPage::OnDestroy() {
    CleanUpTimer();
    for (std::unique_ptr<ProbeActivityChildDialog>& row : m_rows) {
        if (row)
            row->DestroyWindow();
    }
    m_rows.clear();
    if (m_scroller) {
        m_scroller->DestroyWindow();
        m_scroller.reset();
    }
    CPropertyPage::OnDestroy();
}
