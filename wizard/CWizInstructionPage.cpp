/*
 * Prepares and shows the cabling text for one connection step, and decides what happens before the
 * wizard moves on. On activation the placeholder values are worked out into m_values first; the
 * chosen text is then split into lines, filled from those values and put on the page, and the
 * title takes its section name from the same values. Nothing but m_values is carried between these
 * steps, so their order matters. Next may open a dialog before handing over to the base page, and
 * one of these dialogs can hold the page.
 */
#include "wizard/CWizInstructionPage.h"

#include <cstring>
#include <vector>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "fixture/CKalder.h"
#include "gpib/CScopePauseDlg.h"
#include "module/CAcqModule.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "resources/OstracalStrings.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "wizard/CProbeFlashDlg.h"
#include "wizard/CSetupHoldSteps.h"
#include "wizard/CWizData.h"
#include "wizard/InstructionTextChoice.h"

namespace {

// Indexed by Placeholder, so the order must be that of the enum, and each enumerator needs its
// text: a missing one would leave a null pointer that FillPlaceholders hands to strlen.
constexpr const char* kPlaceholderTexts[CWizInstructionPage::kNumPlaceholders] = {
    "<KALDERNAME>",    "<GPPROBENUMBER>",  "<HDPROBENUMBER>",   "<PROBENAME>",
    "<SECTION>",       "<SECTIONPLUSONE>", "<PADDLEBOARDNAME>", "<SECTION_CONCISE>",
    "<MASTERREFCHAN>", "<MASTERSLOTS>",    "<SLAVEREFCHAN>",    "<SLAVESLOTS>",
};

// A text that cannot be loaded is fatal, named by its symbol.
CString LoadInstructionText(UINT id) {
    const char* symbol = ostra::OstracalStrings::Symbol(id);
    CString number;
    number.Format("%u", id);
    // An id without a symbol is named by its decimal number.
    return GblLoadString(id, symbol ? symbol : number.GetString(), __FILE__, __LINE__);
}

// No module gives an empty string, so the placeholder simply vanishes from the line.
CString Slots(CAcqModule* module) {
    CString slots;
    if (module)
        module->GetSlots(slots);
    return slots;
}

}  // namespace

// Takes a real placeholder only; kNumPlaceholders is one past the end of the table.
const char* CWizInstructionPage::PlaceholderText(Placeholder placeholder) {
    return kPlaceholderTexts[placeholder];
}

CWizInstructionPage::CWizInstructionPage(CWizData* wizData, SetupType setup, int section)
    : CWizBasePage(wizData, ostra::IDD_WIZ_INSTRUCTION_PAGE), m_setup(setup), m_section(section) {
    // Inherited from the base page, so it can't stand in the initializer list.
    m_instructionPage = 1;
}

void CWizInstructionPage::SetupInstructions(CStringArray& lines) {
    lines.RemoveAll();
    CWizData& data = *WizData();
    CAcqModule* module = data.Module();
    CString text;
    if (m_setup == SetupSetupHold) {
        // For set-up and hold the section is the number of a step, and the steps class supplies
        // the whole text.
        text = CSetupHoldSteps::InstructionText(&data, m_section);
    } else {
        InstructionChoice choice;
        choice.setup = m_setup;
        choice.section = m_section;
        choice.mode = data.Mode();
        choice.kind = data.InstrumentType();
        choice.probe = data.ProbeFlavor();
        choice.user = data.User();
        choice.concise = data.ConciseInstructions() != 0;
        choice.numProbes = module ? module->NumProbes() : 0;
        choice.analogMuxSelected = data.ProcedureSelected(AnalogMux) != 0;
        // The strings are joined without a separator, so any line break between them must be part
        // of the strings themselves.
        for (UINT id : ChooseInstructionStrings(choice))
            text += LoadInstructionText(id);
    }
    // No text gives no lines; the split below would add one empty line.
    if (text.IsEmpty())
        return;
    // Splits at each line feed and drops it: "A\nB" gives "A" and "B", and "A\n" gives "A" and an
    // empty line, because the rest after the last line feed is added even when empty.
    int start = 0;
    for (int end = text.Find('\n'); end >= 0; end = text.Find('\n', start)) {
        lines.Add(text.Mid(start, end - start));
        start = end + 1;
    }
    lines.Add(text.Mid(start));
}

// One pass over the line: a value is never searched for placeholders itself, so a name that
// happens to look like one (a fixture or module text) stays as it is.
CString CWizInstructionPage::FillPlaceholders(const CString& line) const {
    // Copies plain text up to each '<' and then tries the placeholders there. With the value "P1",
    // "to <SECTION> now" copies "to ", matches at 3, appends "P1", goes on at 3 + 9 = 12 and ends
    // with " now".
    CString filled;
    int start = 0;
    while (start < line.GetLength()) {
        const int open = line.Find('<', start);
        if (open < 0)
            break;
        filled += line.Mid(start, open - start);
        int matched = -1;
        for (int p = 0; p < kNumPlaceholders; ++p) {
            const char* placeholder = kPlaceholderTexts[p];
            const int length = static_cast<int>(std::strlen(placeholder));
            // The compared text includes the closing '>', so "<SECTION>" can't match the start of
            // "<SECTIONPLUSONE>" and the table order doesn't affect the result.
            if (line.Mid(open, length) == placeholder) {
                matched = p;
                filled += m_values[static_cast<size_t>(p)];
                start = open + length;
                break;
            }
        }
        // An unknown '<' is ordinary text. Moving on by just one character keeps a placeholder
        // right behind it: "<<SECTION>" gives '<' and then the value.
        if (matched < 0) {
            filled += '<';
            start = open + 1;
        }
    }
    filled += line.Mid(start);
    return filled;
}

// The module-end connector of a probe whose module ends reach the interface card one by one.
CString CWizInstructionPage::PaddleboardText() const {
    switch (WizData()->ProbeFlavor()) {
    case QX_41DBL:
    case QX_41HCD:
        // Any section other than 0 gets 'B', -1 included.
        return m_section == 0 ? "QX-41xxx 'A'" : "QX-41xxx 'B'";
    case QX_42DBL:
    case QX_42HCD: {
        static const char* const kConnectors[] = {"QX-42xxx 'A1'", "QX-42xxx 'A2'", "QX-42xxx 'B1'"};
        // Sections 0 to 2 index the table; all others get 'B2', which keeps -1 from indexing it.
        return m_section >= 0 && m_section < 3 ? kConnectors[m_section] : "QX-42xxx 'B2'";
    }
    default:
        return CString();
    }
}

// The reference input depends on the fixture board: without one, the module's own default.
CString CWizInstructionPage::ReferenceChannelName(CAcqModule* module) const {
    if (!module)
        return CString();
    CKalder* fixture = WizData()->Kalder();
    int probe = 0;
    int channel = 0;
    module->DeskewRefChannel(fixture ? fixture->GetBoardType() : KalderTypeNone,
                             fixture ? fixture->GetBoardVersion() : BYTE{0}, probe, channel);
    return module->GetUIChannelName(probe, channel);
}

void CWizInstructionPage::ComputePlaceholders() {
    // Several values below are set only under conditions; without this, one from an earlier
    // activation would show again.
    for (CString& value : m_values)
        value.Empty();
    CWizData& data = *WizData();
    CAcqModule* module = data.Module();
    auto set = [this](Placeholder placeholder, const CString& value) {
        m_values[static_cast<size_t>(placeholder)] = value;
    };

    if (CKalder* fixture = data.Kalder())
        set(PhKalderName, fixture->Name());
    if (data.InstrumentType() == InstOstraB5x) {
        set(PhGpProbeNumber, GBL_LOAD_STRING(IDS_B5X_GP_PROBES));
        set(PhHdProbeNumber, "QX-14");
    } else {
        set(PhGpProbeNumber, "QX-21");
        set(PhHdProbeNumber, data.FixtureType() == KalderTypeCal2 ? "QX-31" : "QX-41");
    }
    set(PhProbeName, data.ProbeName());

    set(PhSection, StepSectionText(m_setup, m_section));
    // In these set-ups the section isn't used as a probe index; merged deskew, for one, picks the
    // slave module with it.
    const bool probeSections =
        m_setup != SetupSetupHold && m_setup != SetupMergedDeskew && m_setup != SetupProbePIC;
    // The last section has no successor: with 4 probes, section 2 names probe 3, while section 3
    // fails the test 4 < 4 and leaves the value empty.
    if (probeSections && module && m_section >= 0 && m_section + 1 < module->NumProbes())
        set(PhSectionPlusOne, module->ProbeName(m_section + 1));
    if (m_setup != SetupModuleProbeTiming)
        set(PhPaddleboardName, PaddleboardText());
    CString concise;
    concise.Format("P%d", m_section);
    set(PhSectionConcise, concise);

    if (m_setup == SetupModuleProbeTiming && data.Mode() == ModeAdjustment)
        set(PhMasterRefChan, ReferenceChannelName(module));
    if (m_setup == SetupMergedDeskew) {
        CAcqModule* master = data.MergeModule(0);
        // Module 0 is the master, so section 0 normally pairs it with module 1 and section 1 with
        // module 2. On InstTarn the section is the module index itself.
        CAcqModule* slave = data.MergeModule(data.InstrumentType() == InstTarn ? m_section : m_section + 1);
        set(PhMasterRefChan, ReferenceChannelName(master));
        set(PhMasterSlots, Slots(master));
        // Replaces the step text set above, and so changes the page title too.
        if (module)
            set(PhSection, module->ProbeName(0));
        set(PhSlaveRefChan, ReferenceChannelName(slave));
        set(PhSlaveSlots, Slots(slave));
    }
}

BOOL CWizInstructionPage::OnSetActive() {
    CWizData& data = *WizData();
    // Each pass over the merged deskew group starts unwelded.
    if (m_setup == SetupMergedDeskew && m_section == 0)
        data.MergeDeskewDisabled(1);
    ComputePlaceholders();

    CStringArray lines;
    SetupInstructions(lines);
    CString text;
    // Edit controls break lines at "\r\n", and the split has removed the line feeds.
    for (int i = 0; i < lines.GetSize(); ++i)
        text += FillPlaceholders(lines[i]) + "\r\n";
    SetDlgItemText(ostra::IDC_WIZ_TEXT, text);

    // The names are one comma-separated string picked by the number of the set-up type, so their
    // order must follow SetupType.
    CString group = GblLoadStringsAndSelect(IDS_SETUP_TYPE_NAMES, ',', m_setup);
    const CString& section = m_values[PhSection];
    if (!section.IsEmpty())
        group += " " + section;
    CString title;
    title.Format("%s - %s %s", ModeName().GetString(), group.GetString(),
                 GBL_LOAD_STRING(IDS_INSTRUCTIONS).GetString());
    SetDlgItemText(ostra::IDC_WIZ_TITLE, title);

    CString status;
    StatusToString(status);
    UpdateStatusLabel(status);
    if (CPropertySheet* sheet = GetSheet())
        sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    ShowProbeActivityButton();

    // An unattended run goes on by itself only with NoWait; otherwise the page calls the
    // technician and waits.
    if (data.AutoAdvance()) {
        if (data.NoWait())
            StartAATimer();
        else
            plat::MessageBeep(MB_OK);
    }
    return CWizBasePage::OnSetActive();
}

LRESULT CWizInstructionPage::OnWizardNext() {
    CWizData& data = *WizData();
    if (m_setup == SetupProbePIC && data.Mode() == ModeAdjustment && data.User() == UserProbeVendor) {
        // The probe gets its identity before it is adjusted; without it the page stays.
        CProbeFlashDlg flash(&data, m_section, this);
        // -1 keeps the wizard on this page; pressing Next again reopens the dialog.
        if (flash.DoModal() != IDOK)
            return -1;
    }
    // Asked on section 0 only, so the later sections of the group don't ask again.
    if (m_setup == SetupModuleProbeTiming && data.Mode() == ModeVerification &&
        data.User() != UserManufacturing && data.ProcedureSelected(AnalogMux) && m_section == 0) {
        CScopePauseDlg pause(this);
        pause.m_pauseType = data.PauseScope();
        // Cancelling or an out-of-range choice keeps the present setting, and the wizard goes on
        // either way.
        if (pause.DoModal() == IDOK && pause.m_pauseType >= PauseScopeNever &&
            pause.m_pauseType <= PauseScopeAlways)
            data.PauseScope(static_cast<PauseScopeType>(pause.m_pauseType));
    }
    return CWizBasePage::OnWizardNext();
}

BOOL CWizInstructionPage::OnQueryCancel() {
    // TRUE lets the wizard close; answering No keeps it open.
    return AfxMessageBox(GBL_LOAD_STRING(IDS_CANCEL_QUESTION), MB_YESNO) == IDYES;
}
