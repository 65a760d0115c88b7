#pragma once
// The probe activity monitor: a modeless window ("Activity") beside the wizard that shows, for
// every channel of every probe section of the wizard's module, whether it is steadily low,
// steadily high or toggling, so that a technician can check the cabling before and while the
// procedures run. One row per half probe section in a scrolling box, the top row the last
// section's second half; a colour key for the bits (the colours of the probe's leads).
//
// It polls the module twice a second: each tick stops the timer and posts the poll, which reads
// the activity and starts the timer again, so polls never overlap and the next one starts a
// period after the last one ended. While a results page runs its procedures the poll sends
// nothing to the module and the lamps keep their state.
//
// The wizard data owns the page object; the window can be closed and opened again, its rows
// built anew from the module's probe sections each time.
#include <memory>
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/CPropertyPage.h"
#include "wizard/CcdScrolledWnd.h"
#include "wizard/ProbeActivityChildDialog.h"

class CAcqModule;
class CDC;
class CWizData;

class ProbeActivityPage : public CPropertyPage {
public:
    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT kPollPeriodMs = 500;
    // The private message of a poll.
    static constexpr UINT kActivityPollMessage = WM_USER + 141;

    // The window is not made yet.
    explicit ProbeActivityPage(CWizData* wizData);
    ~ProbeActivityPage() override;

    // Opens the window beside the active window (the wizard), or brings the open one to the front
    // and gives it the focus.
    using CPropertyPage::Create;
    BOOL Create();

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    LRESULT OnActivityPoll();
    void OnBnClickedActivityCloseButton();
    // The close box and Escape close the window as the Close button does.
    void OnCancel() override;
    void OnDestroy() override;

    // The colour of bit 0 to 7 in the key: the resistor colour code of the probe's leads.
    static COLORREF KeyColor(int bit);
    // Where a window of `size` goes beside `wizard` on `screen` without covering it: to its right,
    // its left, below or above it, the first that fits (aligned with its top or left edge and kept
    // on the screen); `fallback` when none fits.
    static CRect BesidePlace(const CRect& wizard, CSize size, const CRect& screen, const CRect& fallback);
    // The rows of the open window, by row index (0 is the bottom row); empty when closed.
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    CcdScrolledWnd* Scroller() const { return m_scroller.get(); }

private:
    void CreateActivityWindow();
    void DrawProbes();
    void DrawColorKey(CDC* dc);
    void InitializeStrings();
    void CleanUpTimer();
    void PlaceBesideWizard();

    std::unique_ptr<CcdScrolledWnd> m_scroller;
    std::vector<std::unique_ptr<ProbeActivityChildDialog>> m_rows;
    CStringArray m_channelLabels;
    CString m_probeLabel;
    UINT_PTR m_pollTimer = 0;
    // The window active when the button was pressed: the wizard, which the monitor stays beside.
    HWND m_wizardWindow = nullptr;
    CWizData* m_wizData;
    CAcqModule* m_module = nullptr;
};
