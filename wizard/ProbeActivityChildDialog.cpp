/*
 * Keeps one row of channel lamps in step with the values it is given and repaints a lamp when its
 * value differs from the one last shown. The caller constructs the row with its number and calls
 * Create; OnInitDialog then sets the names and loads the lamps. After that Sect1Level, Sect2Level
 * and ClkQualLevel hand values to ShowLamp, which compares them with the state stored for that
 * lamp. The stored state has to match the loaded bitmap throughout.
 */
#include "wizard/ProbeActivityChildDialog.h"

#include "module/CAcqModule.h"
#include "resources/bitmaps/OstracalBitmaps.h"
#include "resources/dialogs/ProbeActivity.h"

ProbeActivityChildDialog::ProbeActivityChildDialog(CAcqModule* module, int rowIndex, CWnd* parent)
    : CDialog(ostra::IDD_PROBE_ACTIVITY_ROW, parent), m_module(module), m_rowIndex(rowIndex) {
    // These two arrays have no initializer in the class, so they are filled here in case a level
    // arrives before OnInitDialog has run.
    for (int bit = 0; bit < kBits; ++bit) {
        m_sect1State[bit] = ChannelActivityActive;
        m_sect2State[bit] = ChannelActivityActive;
    }
}

BOOL ProbeActivityChildDialog::Create() {
    return CDialog::Create(ostra::IDD_PROBE_ACTIVITY_ROW, m_pParentWnd);
}

ChannelActivityValue ProbeActivityChildDialog::ValueOf(int activity, int level) {
    if (activity)
        return ChannelActivityActive;
    return level ? ChannelActivityHigh : ChannelActivityLow;
}

UINT ProbeActivityChildDialog::BitmapOf(ChannelActivityValue value) {
    switch (value) {
    case ChannelActivityLow:
        return ostra::IDB_LAMP_LOW;
    case ChannelActivityHigh:
        return ostra::IDB_LAMP_HIGH;
    default:
        return ostra::IDB_LAMP_ACTIVE;
    }
}

// Half 0 of a section shows sub-sections 1 and 0 and the clock or qualifier 1; half 1 shows
// sub-sections 3 and 2 and the clock or qualifier 0.
void ProbeActivityChildDialog::InitializeLabels() {
    m_sect1Label.Empty();
    m_sect2Label.Empty();
    m_clkQualLabel.Empty();
    if (!m_module)
        return;
    const int section = ProbeSection(m_rowIndex);
    const int half = Half(m_rowIndex);
    // Row 5, for example, is half 1 of section 2, so its names come from sub-sections 3 and 2 and
    // from clock or qualifier 0. Without a module the names stay empty.
    m_sect1Label.Format("%s(7-0)", m_module->ProbeSectionName(section, half ? 3 : 1).GetString());
    m_sect2Label.Format("%s(7-0)", m_module->ProbeSectionName(section, half ? 2 : 0).GetString());
    m_clkQualLabel = m_module->ProbeCQName(section, half ? 0 : 1);
}

BOOL ProbeActivityChildDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    InitializeLabels();
    SetDlgItemText(ostra::IDC_ACTIVITY_SECT1_NAME, m_sect1Label);
    SetDlgItemText(ostra::IDC_ACTIVITY_SECT2_NAME, m_sect2Label);
    SetDlgItemText(ostra::IDC_ACTIVITY_CLKQUAL_NAME, m_clkQualLabel);
    // Every lamp starts as toggling until the first poll says otherwise.
    for (int bit = 0; bit < kBits; ++bit) {
        // Bitmap and stored state are set together: if they differed, ShowLamp could take the
        // first polled value as already shown and leave the wrong lamp standing.
        m_sect1Lamps[bit].AutoLoad(ostra::Sect1LampId(bit), this, ostra::IDB_LAMP_ACTIVE);
        m_sect2Lamps[bit].AutoLoad(ostra::Sect2LampId(bit), this, ostra::IDB_LAMP_ACTIVE);
        m_sect1State[bit] = ChannelActivityActive;
        m_sect2State[bit] = ChannelActivityActive;
    }
    m_clkQualLamp.AutoLoad(ostra::IDC_ACTIVITY_CLKQUAL_LAMP, this, ostra::IDB_LAMP_ACTIVE);
    m_clkQualState = ChannelActivityActive;
    return TRUE;
}

void ProbeActivityChildDialog::ShowLamp(CutBitmapButton& lamp, ChannelActivityValue& shown,
                                        ChannelActivityValue value) {
    if (value == shown)
        return;
    lamp.LoadBitmaps(BitmapOf(value));
    // RDW_UPDATENOW paints the lamp before the call returns instead of leaving it to a later paint
    // message.
    lamp.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    shown = value;
}

void ProbeActivityChildDialog::Sect1Level(int bit, ChannelActivityValue value) {
    // A bit outside 0 to 7 is ignored, which keeps both array accesses in bounds.
    if (bit >= 0 && bit < kBits)
        ShowLamp(m_sect1Lamps[bit], m_sect1State[bit], value);
}

void ProbeActivityChildDialog::Sect2Level(int bit, ChannelActivityValue value) {
    if (bit >= 0 && bit < kBits)
        ShowLamp(m_sect2Lamps[bit], m_sect2State[bit], value);
}

void ProbeActivityChildDialog::ClkQualLevel(ChannelActivityValue value) {
    ShowLamp(m_clkQualLamp, m_clkQualState, value);
}
