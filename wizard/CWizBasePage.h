#pragma once
// What every wizard page shares: the title (the task's name, which the sheet shows as its caption
// while the page is active), the header with the module's slot, type and serial number, the
// status line, the Probe Activity Monitor button, the procedures of each set-up group and the
// automatic-advance timer that lets an unattended run press Next by itself. Static texts are
// highlighted (black on yellow) on pages that wait for the technician.
#include "platform/ui/CGdiObject.h"
#include "platform/ui/CPropertyPage.h"
#include "wizard/WizTypes.h"

class CWizData;

class CWizBasePage : public CPropertyPage {
public:
    // The automatic-advance timer: id 200 plus the page's index in the sheet.
    static constexpr UINT_PTR kAATimerBase = 200;
    static constexpr UINT kAAPeriodMs = 2000;
    // Tests shorten the period; 0 restores kAAPeriodMs.
    static void SetAAPeriodForTests(UINT periodMs);

    CWizBasePage(CWizData* wizData, UINT templateId);
    ~CWizBasePage() override;

    // The procedures of a set-up group; any other set-up gives ProcNone to ProcNone.
    static void GetProcRange(int setup, ProcType& first, ProcType& last);

    // "Slot 3-4 - OstraM230" (the type alone for a B5x analyzer) and "Serial #: B030117"; both
    // empty without a module.
    void GetSlotModuleString(CString& text);
    void GetSerialString(CString& text);
    // The text that names a group's step after the group's name: the setup-and-hold step's
    // name, "Slave n" for merged deskew, the connector for a probe's module ends on the probe
    // interface card, else the name of the module's probe section (empty when there is none).
    CString StepSectionText(int setup, int section);
    // The name of the wizard data's status, empty for StatusNone.
    void StatusToString(CString& text);
    void UpdateStatusLabel(const char* text);

    void StartAATimer();
    void KillAATimer();
    UINT_PTR AATimer() const { return m_aaTimer; }

    CWizData* WizData() const { return m_wizData; }
    const CString& ModeName() const { return m_modeName; }
    BOOL IsBusy() const { return m_busy; }
    BOOL IsInstructionPage() const { return m_instructionPage; }

    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    void OnTimer(UINT_PTR id) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) override;
    void OnDestroy() override;
    void OnBnClickedButtonProbeActivity();

protected:
    // Shows the Probe Activity Monitor button when the wizard data asks for it.
    void ShowProbeActivityButton();
    // Whether the page waits for the technician, and so highlights its static texts.
    bool HighlightStatics() const;

    int m_busy = 0;
    int m_instructionPage = 0;

private:
    CWizData* m_wizData;
    CString m_modeName;
    CBrush m_brush;
    UINT_PTR m_aaTimer = 0;
};
