/*
 * Fills the dialog from the header record for the wizard's probe type and section, then on OK
 * checks the entered numbers, writes the record to the probe and stores the numbers as the next
 * defaults. HeaderRecord builds the record afresh for the display, for the write and for the model
 * name that keys the stored numbers. The configuration holds the serial last written; the
 * increment happens when the controls are filled, not when the serial is stored.
 */
#include "wizard/CProbeFlashDlg.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "app/core/CIniReader.h"
#include "app/core/GblAppSwError.h"
#include "fixture/CProbeNVRAM.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "resources/dialogs/ProbeFlashDialog.h"
#include "wizard/CWizData.h"

namespace {

constexpr int kSerialLength = 7;
constexpr int kMaxSerialNumber = 999999;
constexpr int kSerialLimit = 7;
constexpr int kLotLimit = 10;

// The configuration section of a header name: the connectors of one model share one.
struct ModelPrefix {
    const char* prefix;
    const char* model;
};
// The first match wins, so QX-42D and QX-42H must stand before QX-42, which would otherwise catch
// their names too.
constexpr ModelPrefix kModelPrefixes[] = {
    {"QX-32", "QX-32"},     {"QX-41D", "QX-41DBL"}, {"QX-41H", "QX-41HCD"},
    {"QX-42D", "QX-42DBL"}, {"QX-42H", "QX-42HCD"}, {"QX-42", "QX-42"},
    {"QX-43", "QX-43"},     {"LNK2X", "LNK2X"},     {"LNK4X", "LNK4X"},
};

CString Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16] = {};
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    return date;
}

}  // namespace

CProbeFlashDlg::CProbeFlashDlg(CWizData* wizData, int section, CWnd* parent)
    : CDialog(ostra::IDD_PROBE_FLASH, parent), m_wizData(wizData), m_section(section) {}

void CProbeFlashDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, ostra::IDC_PROBE_FLASH_SERIAL, m_serialNumber);
    DDV_MaxChars(dx, m_serialNumber, kSerialLimit);
    DDX_Text(dx, ostra::IDC_PROBE_FLASH_LOT, m_lotNumber);
    DDV_MaxChars(dx, m_lotNumber, kLotLimit);
}

BOOL CProbeFlashDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Taken once: OK writes this same text, so the header gets the date shown even if midnight
    // passes while the dialog is open.
    m_mfgDate = Today();
    SetProbeControls();
    return TRUE;
}

ProbeWriteOnce CProbeFlashDlg::HeaderRecord() const {
    ProbeWriteOnce record;
    CProbeNVRAM::InitHeaderByProbe(record, m_wizData->ProbeFlavor(), m_section);
    return record;
}

// For the listed types, sections from 1 up propose the stored serial as it is. This relies on
// section 0 being written first, since its OK stores the serial they then pick up.
bool CProbeFlashDlg::SharesSerialWithFirstConnector() const {
    switch (m_wizData->ProbeFlavor()) {
    case QX_32:
    case QX_41DBL:
    case QX_41HCD:
    case QX_42:
    case QX_42DBL:
    case QX_42HCD:
    case QX_43:
    case LNK2X:
    case LNK4X:
        return m_section >= 1;
    default:
        return false;
    }
}

// The probe type text of every connector is the header name it receives.
void CProbeFlashDlg::SetProbeControls() {
    const ProbeWriteOnce record = HeaderRecord();
    SetDlgItemText(ostra::IDC_PROBE_FLASH_TYPE, record.ProbeName());
    CString text;
    text.Format("%+d/%+d", record.maxPositiveMv, record.maxNegativeMv);
    SetDlgItemText(ostra::IDC_PROBE_FLASH_MAX_MV, text);
    text.Format("%+d/%+d", record.maxRangeMv, record.minRangeMv);
    SetDlgItemText(ostra::IDC_PROBE_FLASH_RANGE_MV, text);
    text.Format("%d X", record.attenuation);
    SetDlgItemText(ostra::IDC_PROBE_FLASH_ATTENUATION, text);
    SetDlgItemText(ostra::IDC_PROBE_FLASH_DATE, m_mfgDate);
    const CString stored = GetDefaultSerialNumber();
    // With A000123 stored, section 0 of a QX_32 proposes A000124; once that is written, section 1
    // proposes A000124 again.
    m_serialNumber = SharesSerialWithFirstConnector() ? stored : IncrementSerialNumber(stored);
    m_lotNumber = GetDefaultLotNumber();
    UpdateData(FALSE);
}

void CProbeFlashDlg::OnOK() {
    // This return and those after the failed checks and writes below skip EndDialog, so the dialog
    // stays open for a correction or another try.
    if (!UpdateData(TRUE))
        return;
    if (!IsSerialNumberValid(m_serialNumber)) {
        AfxMessageBox(GBL_LOAD_STRING(IDS_BAD_SERIAL_NUMBER));
        return;
    }
    if (!IsLotNumberValid(m_lotNumber)) {
        AfxMessageBox(GBL_LOAD_STRING(IDS_BAD_LOT_NUMBER));
        return;
    }

    // An optional, so that the wait cursor can end before a message box opens or the dialog
    // closes, not only at the end of the scope.
    std::optional<CWaitCursor> wait(std::in_place);
    CProbeNVRAM nvram(m_wizData->Kalder());
    // Each copy is bounded by its field, whatever the controls delivered.
    ProbeWriteOnce record = HeaderRecord();
    ProbeWriteOnce::SetField(record.serialNumber, ProbeWriteOnce::kSerialSize, m_serialNumber, true);
    ProbeWriteOnce::SetField(record.mfgDate, ProbeWriteOnce::kDateSize, m_mfgDate, true);
    ProbeWriteOnce::SetField(record.lotNumber, ProbeWriteOnce::kLotSize, m_lotNumber, false);
    if (!nvram.IICinit()) {
        wait.reset();
        AfxMessageBox(GBL_LOAD_STRING(IDS_IIC_INIT_FAILED));
        return;
    }
    if (!nvram.WriteProbeHeader(record)) {
        wait.reset();
        AfxMessageBox(GBL_LOAD_STRING(IDS_PROBE_HEADER_WRITE_FAILED));
        return;
    }
    if (IsSerialNumberValid(m_serialNumber))
        SetDefaultSerialNumber(m_serialNumber);
    if (IsLotNumberValid(m_lotNumber))
        SetDefaultLotNumber(m_lotNumber);
    wait.reset();
    EndDialog(IDOK);
}

BOOL CProbeFlashDlg::IsSerialNumberValid(const CString& serial) {
    // The length is tested first, so serial[0] is read only from a text of seven characters. The
    // cast matters because isupper is undefined for a negative char.
    if (serial.GetLength() != kSerialLength || !std::isupper(static_cast<unsigned char>(serial[0])))
        return FALSE;
    for (int i = 1; i < kSerialLength; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(serial[i])))
            return FALSE;
    }
    return TRUE;
}

CString CProbeFlashDlg::IncrementSerialNumber(const CString& serial) {
    // An empty or malformed stored serial passes through, and OK refuses it until a valid one is
    // entered.
    if (!IsSerialNumberValid(serial))
        return serial;
    // Leading zeros do not make this octal: A000099 gives 99, and the format below pads 100 back
    // to A000100.
    const int number = std::atoi(serial.Mid(1));
    // One more than 999999 would need seven digits and break the length rule.
    if (number + 1 > kMaxSerialNumber) {
        AfxMessageBox(GBL_LOAD_STRING(IDS_MAX_SERIAL_NUMBER));
        return serial;
    }
    CString next;
    next.Format("%c%06d", serial[0], number + 1);
    return next;
}

BOOL CProbeFlashDlg::IsLotNumberValid(const CString& lot) {
    // Blanks count as text here; the upper limit on the length comes from DoDataExchange.
    return lot.IsEmpty() ? FALSE : TRUE;
}

CString CProbeFlashDlg::GetProbeName() const {
    const CString name = HeaderRecord().ProbeName();
    for (const ModelPrefix& model : kModelPrefixes) {
        // A name shorter than the prefix comes back whole from Left and so does not match.
        if (name.Left(static_cast<int>(std::strlen(model.prefix))) == model.prefix)
            return model.model;
    }
    return name;
}

CString CProbeFlashDlg::GetDefaultSerialNumber() const {
    return CIniReader().GetProbeSerialNumber(GetProbeName());
}

void CProbeFlashDlg::SetDefaultSerialNumber(const CString& serial) const {
    CIniReader().SetProbeSerialNumber(GetProbeName(), serial);
}

// Proposed again as stored, with no increment, unlike the serial.
CString CProbeFlashDlg::GetDefaultLotNumber() const {
    return CIniReader().GetProbeLotNumber(GetProbeName());
}

void CProbeFlashDlg::SetDefaultLotNumber(const CString& lot) const {
    CIniReader().SetProbeLotNumber(GetProbeName(), lot);
}
