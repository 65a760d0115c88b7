#pragma once
// The first page of the wizard, and at launch its only one. It offers the procedures that the
// module, fixture board, probe type, user and mode allow, as check boxes under the heading of
// their set-up group; lets the user pick the probe or fixture type and the looping mode; makes
// sure the bench instruments the chosen procedures need are there; and then builds the rest of
// the wizard: an instruction page and a results page for every connection step of every chosen
// group, and the finish page. It owns the pages it builds; each Next rebuilds them.
#include <memory>
#include <vector>

#include "app/core/ProbeType.h"
#include "wizard/CWizBasePage.h"

class CWizProcsPage : public CWizBasePage {
public:
    static constexpr int kMinLoopLimit = 1;
    static constexpr int kMaxLoopLimit = 9999999;
    // The probe list shows at most this many rows; more entries scroll.
    static constexpr int kMaxListRows = 13;

    explicit CWizProcsPage(CWizData* wizData);
    ~CWizProcsPage() override;

    // The probe and fixture types offered, in list order (built once, from the rules).
    const std::vector<ProbeType>& ProbeList() const { return m_probeList; }

    // Which procedures, headings, looping controls, texts and list show; hidden procedures stay
    // hidden and unselected for the rest of the run.
    void ShowOrHideControls();
    // Headings and boxes one step apart, groups without a shown procedure taking no room.
    void ArrangeControls();
    // Which shown procedures may be chosen with the probe type and module.
    void EnableDisableControls();
    // Finds the multimeter and the oscilloscope the selected procedures need; FALSE, after saying
    // why, when one is missing.
    BOOL GPIBInstrumentsReady();
    // The pages built for the chosen procedures: out of the sheet (last first) and deleted.
    void DeleteLaterPages();

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnCheckProcedure();
    void OnLbnSelchangeList1();

private:
    void ShowControl(int id, bool show);
    void MoveControlTo(int id, int left, int top);
    void FillProbeList();
    // The instruction and results pages of every step of every chosen group, then the finish page.
    void BuildLaterPages();
    void AddLaterPage(std::unique_ptr<CWizBasePage> page);

    std::vector<ProbeType> m_probeList;
    std::vector<std::unique_ptr<CWizBasePage>> m_laterPages;
};
