/*
 * Lets the user view, measure and write the board's threshold values. m_millivolts is the shared
 * state: the link fills it before the fields are first shown, DoDataExchange moves it to and from
 * the fields, and OnOK hands it back to the link. The spins change only the text of a field, so a
 * new value reaches m_millivolts when OnOK calls UpdateData. Focusing a field drives the board at
 * once, independently of the value typed there.
 */
#include "adjust/CThresholdDlg.h"

#include <cstdlib>

#include "platform/ui/CDataExchange.h"
#include "platform/ui/CSpinButtonCtrl.h"
#include "platform/ui/MessageBox.h"
#include "resources/adjust/AdjustResource.h"
#include "resources/adjust/AdjustStrings.h"

namespace {

struct ThresholdField {
    int edit;
    int spin;
};

// Indexed by KalderThreshold, so the rows must stay in that enumeration's order.
constexpr ThresholdField kThresholdFields[kKalderThresholdCount] = {
    {adjust::IDC_GP_THRESHOLD, adjust::IDC_GP_THRESHOLD_SPIN},
    {adjust::IDC_HD_DESKEW_THRESHOLD, adjust::IDC_HD_DESKEW_THRESHOLD_SPIN},
    {adjust::IDC_HD_SH_DATA0_THRESHOLD, adjust::IDC_HD_SH_DATA0_THRESHOLD_SPIN},
    {adjust::IDC_HD_SH_DATA1_THRESHOLD, adjust::IDC_HD_SH_DATA1_THRESHOLD_SPIN},
    {adjust::IDC_DP_THRESHOLD, adjust::IDC_DP_THRESHOLD_SPIN},
};

constexpr UINT kInitialMv = 700;

}  // namespace

CThresholdDlg::CThresholdDlg(CWnd* parent) : CDialog(adjust::IDD_THRESHOLDS, parent) {
    m_millivolts.fill(kInitialMv);
    for (int i = 0; i < kKalderThresholdCount; ++i) {
        const auto threshold = static_cast<KalderThreshold>(i);
        MapNotify(static_cast<UINT>(kThresholdFields[i].spin), UDN_DELTAPOS,
                  [this, threshold](NMHDR* h, LRESULT* r) { OnSpin(threshold, h, r); });
        MapCommand(static_cast<UINT>(kThresholdFields[i].edit), EN_SETFOCUS,
                   [this, threshold] { OnFieldFocus(threshold); });
    }
}

BOOL CThresholdDlg::OnInitDialog() {
    BYTE version = 0;
    m_link.ReadRegister(CKalderComm::kVersionRegister, version);
    if (!CKalderComm::IsSupportedVersion(m_link.BoardType(), version)) {
        CString text;
        text.Format(adjust::LoadText(adjust::IDS_UNSUPPORTED_VERSION), m_link.Name().GetString(),
                    static_cast<unsigned>(version & 0x70));
        AfxMessageBox(text);
    }
    for (const ThresholdField& field : kThresholdFields) {
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(field.spin)))
            spin->SetRange32(m_link.ThresholdOffset(), CKalderComm::kMaxThresholdMv);
    }
    {
        // The values must be read before the base call below, which copies m_millivolts into the
        // fields.
        CWaitCursor wait;
        m_link.ReadThresholds(m_millivolts);
    }
    return CDialog::OnInitDialog();
}

void CThresholdDlg::DoDataExchange(CDataExchange* dx) {
    // Runs in both directions. The range check acts only when the fields are being read, and then
    // a value out of range makes UpdateData fail.
    for (int i = 0; i < kKalderThresholdCount; ++i) {
        DDX_Text(dx, kThresholdFields[i].edit, m_millivolts[static_cast<size_t>(i)]);
        DDV_MinMaxUInt(dx, m_millivolts[static_cast<size_t>(i)], static_cast<UINT>(m_link.ThresholdOffset()),
                       CKalderComm::kMaxThresholdMv);
    }
}

// Ten millivolts a step, onto the grid of 10 mV, held within the offset and 900 mV.
void CThresholdDlg::OnSpin(KalderThreshold threshold, NMHDR* header, LRESULT* result) {
    *result = 1;
    const auto* change = reinterpret_cast<NMUPDOWN*>(header);
    CString text;
    GetDlgItemText(kThresholdFields[threshold].edit, text);
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number: "70a" leaves end at the "a" and is refused, with the field
    // unchanged.
    if (text.IsEmpty() || !end || *end != '\0') {
        AfxMessageBox(adjust::LoadText(adjust::IDS_ILLEGAL_EDIT_VALUE));
        return;
    }
    // The integer division drops the remainder after the step is added: 705 goes up to 715 / 10 *
    // 10 = 710 and down to 695 / 10 * 10 = 690.
    long next = ((value + CKalderComm::kThresholdStepMv * change->iDelta) / CKalderComm::kThresholdStepMv) *
                CKalderComm::kThresholdStepMv;
    if (next < m_link.ThresholdOffset())
        next = m_link.ThresholdOffset();
    if (next > CKalderComm::kMaxThresholdMv)
        next = CKalderComm::kMaxThresholdMv;
    CString shown;
    shown.Format("%ld", next);
    SetDlgItemText(kThresholdFields[threshold].edit, shown);
}

// Returning to the field set up last does nothing, also when its set-up failed.
void CThresholdDlg::OnFieldFocus(KalderThreshold threshold) {
    if (m_lastSetUp == threshold)
        return;
    // Recorded before the attempt. Closing the failure message returns the focus to the field,
    // which would otherwise start the same set-up again.
    m_lastSetUp = threshold;
    CWnd* settingUp = GetDlgItem(adjust::IDC_SETTING_UP);
    if (settingUp)
        settingUp->ShowWindow(SW_SHOW);
    BOOL ok = FALSE;
    {
        CWaitCursor wait;
        ok = m_link.SetUpThresholdMeasurement(threshold);
    }
    if (settingUp)
        settingUp->ShowWindow(SW_HIDE);
    if (!ok)
        AfxMessageBox(adjust::LoadText(adjust::IDS_SETUP_FAILED));
}

void CThresholdDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const int offset = m_link.ThresholdOffset();
    // The exchange has checked the range but not the 10 mV grid, so a typed 705 is stopped here.
    // One bad value keeps all of them from being written.
    for (UINT mv : m_millivolts) {
        const int value = static_cast<int>(mv);
        if (value < offset || value > CKalderComm::kMaxThresholdMv ||
            value % CKalderComm::kThresholdStepMv != 0) {
            CString text;
            text.Format(adjust::LoadText(adjust::IDS_THRESHOLD_RANGE), offset, CKalderComm::kMaxThresholdMv,
                        CKalderComm::kThresholdStepMv);
            AfxMessageBox(text);
            return;
        }
    }
    CWaitCursor wait;
    // When the write fails the dialog stays open with its values, so OK can be pressed again.
    if (m_link.WriteThresholds(m_millivolts))
        EndDialog(IDOK);
}
