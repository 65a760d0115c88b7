/*
 * Edits working copies of the 26 tests, one on screen at a time, and moves them to and from the
 * board through m_link. Opening the dialog fills m_Tests from the caller's defaults; ShowTest puts
 * the selected copy into the controls and TakeFieldsOver brings the controls back into a copy.
 * Writing and burning take the fields over first and stop if one does not read, while reading goes
 * into a separate buffer and reaches the copies through KeepRead. m_shownTest remembers whose
 * values the fields hold, because the combo box has already moved when a selection change is
 * reported.
 */
#include "adjust/CRegisterDlg.h"

#include <cctype>
#include <cstdlib>
#include <span>
#include <cstdio>

#include "platform/ui/CButton.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CEdit.h"
#include "platform/ui/CSpinButtonCtrl.h"
#include "platform/ui/MessageBox.h"
#include "resources/adjust/AdjustResource.h"
#include "resources/adjust/AdjustStrings.h"

using namespace adjust;

namespace {

// The hexadecimal fields: edit, spin and the number of digits (the field's limit and range).
struct HexField {
    int edit;
    int spin;
    int digits;
};

constexpr HexField kDac0A = {IDC_DAC0A, IDC_DAC0A_SPIN, 3};
constexpr HexField kDac0B = {IDC_DAC0B, IDC_DAC0B_SPIN, 3};
constexpr HexField kDac1A = {IDC_DAC1A, IDC_DAC1A_SPIN, 3};
constexpr HexField kDac1B = {IDC_DAC1B, IDC_DAC1B_SPIN, 3};
constexpr HexField kPbConfig = {IDC_PB_CONFIG, IDC_PB_CONFIG_SPIN, 6};
constexpr HexField kDmmMux = {IDC_DMM_MUX, IDC_DMM_MUX_SPIN, 2};
constexpr HexField kPulse = {IDC_PULSE, IDC_PULSE_SPIN, 2};
constexpr HexField kShClock = {IDC_SH_CLOCK, IDC_SH_CLOCK_SPIN, 2};
constexpr HexField kShData0 = {IDC_SH_DATA0, IDC_SH_DATA0_SPIN, 2};
constexpr HexField kShData1 = {IDC_SH_DATA1, IDC_SH_DATA1_SPIN, 2};
// The order must match the values array in ShowTest, which pairs the two by index.
constexpr HexField kRegisterFields[] = {kDac0A,  kDac0B, kDac1A,   kDac1B,   kPbConfig,
                                        kDmmMux, kPulse, kShClock, kShData0, kShData1};

// In NVRAM mode only these fields belong to setup/hold tests; pulse-width tests keep Pulse, and
// DAC 0 B belongs to both.
constexpr HexField kSetupHoldOnly[] = {kDac0A, kDac1A, kDac1B, kShClock, kShData0, kShData1};

// Check boxes of the control register, bit by bit. Bit 5 is reserved: shown, never set here.
struct ControlBit {
    int id;
    uint8_t bit;
};
constexpr ControlBit kControlBits[] = {
    {IDC_CLOCK_ENABLE, 0x80},    {IDC_LATCH_DAC, 0x40},      {IDC_RESERVED, 0x20},
    {IDC_OUTPUT_ENABLE, 0x10},   {IDC_DMM_GND_SELECT, 0x08}, {IDC_CURR_CODE_EXEC, 0x04},
    {IDC_NEXT_RESET_EXEC, 0x02}, {IDC_RESET, 0x01},
};
constexpr uint8_t kReservedBit = 0x20;

// The control register's check boxes are not listed here; OnInitDialog hides them through
// kControlBits.
constexpr int kNvramMapHidden[] = {IDC_PB_CONFIG_GROUP, IDC_PB_CONFIG, IDC_PB_CONFIG_SPIN,
                                   IDC_DMM_MUX_GROUP,   IDC_DMM_MUX,   IDC_DMM_MUX_SPIN,
                                   IDC_CONTROL_GROUP};
constexpr int kRegisterModeHidden[] = {IDC_WRITE_ALL_TESTS, IDC_WRITE_SELECTED_TEST};

constexpr int kBytesPerTest = 12;

// Four bits a digit: 3 digits give (1 << 12) - 1 = 0xFFF, 6 digits give 0xFFFFFF.
long MaxOf(int digits) {
    return (1L << (4 * digits)) - 1;
}

// A field reads when it holds 1 to `digits` hexadecimal digits and nothing else.
bool ReadHex(const CString& text, int digits, long& value) {
    // The length limit also keeps strtol from overflowing, as the widest field has 6 digits. On
    // refusal value is left alone.
    if (text.IsEmpty() || text.GetLength() > digits)
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        // Checking each character refuses forms that strtol would accept, such as "0x1" or "-1".
        // The cast is needed because isxdigit is undefined for a negative char.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    value = std::strtol(text, nullptr, 16);
    return true;
}

// Formats in two passes: the first builds the format itself, so 3 digits give "%03X", and the
// value 5 then appears as "005". A value too wide for its digits is not cut, so callers mask or
// limit it first.
CString Hex(long value, int digits) {
    CString format;
    format.Format("%%0%dX", digits);
    CString text;
    text.Format(format, static_cast<unsigned>(value));
    return text;
}

}  // namespace

CRegisterDlg::CRegisterDlg(CWnd* parent) : CDialog(IDD_REGISTERS, parent) {
    MapCommand(IDC_TEST_COMBO, CBN_SELCHANGE, [this] { OnSelectionChange(); });
    for (const HexField& field : kRegisterFields) {
        // The handler holds its own copy of the field, so one OnSpin serves every spin with the
        // right edit and digit count.
        MapNotify(static_cast<UINT>(field.spin), UDN_DELTAPOS,
                  [this, field](NMHDR* h, LRESULT* r) { OnSpin(field.edit, field.digits, h, r); });
    }
    MapClick(IDC_DEFAULT_SELECTED_TEST, [this] { OnDefaultSelected(); });
    MapClick(IDC_DEFAULT_ALL_TESTS, [this] { OnDefaultAll(); });
    MapClick(IDC_WRITE_REGISTERS, [this] { OnWriteRegisters(); });
    MapClick(IDC_WRITE_SELECTED_TEST, [this] { OnBurn(false); });
    MapClick(IDC_WRITE_ALL_TESTS, [this] { OnBurn(true); });
    MapClick(IDC_READ_SELECTED_TEST, [this] { OnRead(false); });
    MapClick(IDC_READ_ALL_TESTS, [this] { OnRead(true); });
}

void CRegisterDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_TEST_COMBO, m_testCombo);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
}

BOOL CRegisterDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_testCombo and m_progress; neither can be
    // used before it.
    CDialog::OnInitDialog();
    m_link.ReadRegister(CKalderComm::kVersionRegister, m_BoardVersion);
    // An unsupported version only brings up a message and the dialog still opens. The message gets
    // bits 4 to 6 of the version, so 0x35 would be passed as 0x30.
    if (!CKalderComm::IsSupportedVersion(m_link.BoardType(), m_BoardVersion)) {
        CString text;
        text.Format(LoadText(IDS_UNSUPPORTED_VERSION), m_link.Name().GetString(),
                    static_cast<unsigned>(m_BoardVersion & 0x70));
        AfxMessageBox(text);
    }
    SetWindowText(m_link.Name() + LoadText(m_NvramMode ? IDS_BOARD_NVRAM : IDS_BOARD_REGISTERS));

    // The list has its own length and order, so a position must go through KalderTestOfPosition
    // before it can index a test array.
    for (int position = 0; position < kKalderListPositions; ++position)
        m_testCombo.AddString(m_pDefaults ? m_pDefaults[KalderTestOfPosition(position)].name : "");
    if (m_Selection < 0 || m_Selection >= kKalderListPositions)
        m_Selection = 0;
    m_testCombo.SetCurSel(m_Selection);
    for (const HexField& field : kRegisterFields) {
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(field.edit)))
            edit->LimitText(field.digits);
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(field.spin))) {
            spin->SetRange32(0, static_cast<int>(MaxOf(field.digits)));
            spin->SetBase(16);
        }
    }

    EndTransfer();
    for (int id :
         m_NvramMode ? std::span<const int>(kNvramMapHidden) : std::span<const int>(kRegisterModeHidden))
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    if (m_NvramMode) {
        for (const ControlBit& bit : kControlBits)
            GetDlgItem(bit.id)->ShowWindow(SW_HIDE);
    }

    for (int t = 0; t < kKalderTestCount; ++t)
        m_Tests[static_cast<size_t>(t)] = m_pDefaults ? DefaultedKalderTest(m_pDefaults[t]) : KalderTest{};
    // SetCurSel sends no CBN_SELCHANGE, so the first test has to be shown explicitly, and only
    // once the copies are filled.
    ShowTest();
    return TRUE;
}

int CRegisterDlg::SelectedTest() const {
    // GetCurSel gives -1 when nothing is selected; position 0 stands in, so that the result can
    // index m_Tests.
    const int position = m_testCombo.GetCurSel();
    return KalderTestOfPosition(position < 0 ? 0 : position);
}

// Refreshes every control from the selected copy and drops whatever was typed but not taken over.
// Callers that want to keep the typed values must call TakeFieldsOver first.
void CRegisterDlg::ShowTest() {
    m_Selection = m_testCombo.GetCurSel() < 0 ? 0 : m_testCombo.GetCurSel();
    m_shownTest = SelectedTest();
    const KalderTest& t = m_Tests[static_cast<size_t>(m_shownTest)];
    const long values[] = {t.dac0A & kKalderDacMask,
                           t.dac0B & kKalderDacMask,
                           t.dac1A & kKalderDacMask,
                           t.dac1B & kKalderDacMask,
                           static_cast<long>(t.pbConfig & 0xFFFFFF),
                           t.dmmMux,
                           t.pulse,
                           t.shClock,
                           t.shData0,
                           t.shData1};
    for (size_t i = 0; i < std::size(kRegisterFields); ++i)
        SetDlgItemText(kRegisterFields[i].edit, Hex(values[i], kRegisterFields[i].digits));
    for (const ControlBit& bit : kControlBits)
        CheckDlgButton(bit.id, (t.control & bit.bit) ? BST_CHECKED : BST_UNCHECKED);
    if (!m_NvramMode)
        return;
    // Tests below kKalderSetupHoldTests are the setup/hold tests, the rest pulse-width tests.
    // Fields of the other kind are greyed but still show the copy's values.
    const bool setupHold = m_shownTest < kKalderSetupHoldTests;
    for (const HexField& field : kSetupHoldOnly) {
        GetDlgItem(field.edit)->EnableWindow(setupHold);
        GetDlgItem(field.spin)->EnableWindow(setupHold);
    }
    GetDlgItem(kPulse.edit)->EnableWindow(!setupHold);
    GetDlgItem(kPulse.spin)->EnableWindow(!setupHold);
}

// Every field must read, or nothing is stored.
BOOL CRegisterDlg::TakeFieldsOver(int test) {
    long values[std::size(kRegisterFields)] = {};
    // Hidden and disabled fields are parsed as well. They hold the text that ShowTest wrote there,
    // which reads back.
    for (size_t i = 0; i < std::size(kRegisterFields); ++i) {
        CString text;
        GetDlgItemText(kRegisterFields[i].edit, text);
        if (!ReadHex(text, kRegisterFields[i].digits, values[i])) {
            AfxMessageBox(LoadText(IDS_ILLEGAL_REGISTER_VALUE));
            return FALSE;
        }
    }
    KalderTest& t = m_Tests[static_cast<size_t>(test)];
    // Finds a parsed value by its edit identifier and returns it at full width, despite the name:
    // PB configuration has 24 bits. Each caller masks or narrows the result.
    const auto byte = [&](const HexField& field) {
        for (size_t i = 0; i < std::size(kRegisterFields); ++i)
            if (kRegisterFields[i].edit == field.edit)
                return values[i];
        return 0L;
    };
    if (!m_NvramMode) {
        t.dac0A = static_cast<int32_t>(byte(kDac0A) & kKalderDacMask);
        t.dac0B = static_cast<int32_t>(byte(kDac0B) & kKalderDacMask);
        t.dac1A = static_cast<int32_t>(byte(kDac1A) & kKalderDacMask);
        t.dac1B = static_cast<int32_t>(byte(kDac1B) & kKalderDacMask);
        // Built up from zero, so the reserved bit ends up clear even when its box shows it set.
        // With only Clock Enable and Reset checked the result is 0x80 | 0x01 = 0x81.
        uint8_t control = 0;
        for (const ControlBit& bit : kControlBits)
            if (bit.bit != kReservedBit && IsDlgButtonChecked(bit.id) == BST_CHECKED)
                control |= bit.bit;
        t.control = control;
        t.pbConfig = static_cast<uint32_t>(byte(kPbConfig));
        t.dmmMux = static_cast<uint8_t>(byte(kDmmMux));
        t.pulse = static_cast<uint8_t>(byte(kPulse));
        t.shClock = static_cast<uint8_t>(byte(kShClock));
        t.shData0 = static_cast<uint8_t>(byte(kShData0));
        t.shData1 = static_cast<uint8_t>(byte(kShData1));
        return TRUE;
    }
    // NVRAM mode stores only what belongs to the test's kind. The other members of the copy, the
    // control register among them, keep their earlier values.
    t.dac0B = static_cast<int32_t>(byte(kDac0B) & kKalderDacMask);
    if (test < kKalderSetupHoldTests) {
        t.dac0A = static_cast<int32_t>(byte(kDac0A) & kKalderDacMask);
        t.dac1A = static_cast<int32_t>(byte(kDac1A) & kKalderDacMask);
        t.dac1B = static_cast<int32_t>(byte(kDac1B) & kKalderDacMask);
        t.shClock = static_cast<uint8_t>(byte(kShClock));
        t.shData0 = static_cast<uint8_t>(byte(kShData0));
        t.shData1 = static_cast<uint8_t>(byte(kShData1));
    } else {
        // The top bit is dropped, as in KeepRead: FF typed here is stored as 7F.
        t.pulse = static_cast<uint8_t>(byte(kPulse) & 0x7F);
    }
    return TRUE;
}

// The new test is shown even when the old one's fields did not read; the old test keeps its
// values then.
void CRegisterDlg::OnSelectionChange() {
    // m_shownTest still names the previous test here, and ShowTest moves it on. In the reverse
    // order the typed values would be overwritten before they were stored.
    TakeFieldsOver(m_shownTest);
    ShowTest();
}

void CRegisterDlg::OnSpin(int edit, int digits, NMHDR* header, LRESULT* result) {
    *result = 1;  // the field is written here, in its own digits
    const auto* change = reinterpret_cast<NMUPDOWN*>(header);
    CString text;
    GetDlgItemText(edit, text);
    long value = 0;
    if (!ReadHex(text, digits, value)) {
        AfxMessageBox(LoadText(IDS_ILLEGAL_EDIT_VALUE));
        return;
    }
    const long max = MaxOf(digits);
    // The value wraps at both ends: in a 3-digit field FFF plus 1 gives 000, and 000 minus 1 gives
    // FFF. Only the field changes here; the copy follows at the next TakeFieldsOver.
    long next = value + change->iDelta;
    if (next < 0)
        next = max;
    else if (next > max)
        next = 0;
    SetDlgItemText(edit, Hex(next, digits));
}

bool CRegisterDlg::Confirm(UINT questionId) const {
    return AfxMessageBox(LoadText(questionId), MB_OKCANCEL) == IDOK;
}

void CRegisterDlg::DefaultTest(int test) {
    // Without defaults the copy stays as it is.
    if (m_pDefaults)
        m_Tests[static_cast<size_t>(test)] = DefaultedKalderTest(m_pDefaults[test]);
}

void CRegisterDlg::OnDefaultSelected() {
    if (!Confirm(IDS_CONFIRM_DEFAULT_SELECTED))
        return;
    DefaultTest(SelectedTest());
    ShowTest();
}

void CRegisterDlg::OnDefaultAll() {
    if (!Confirm(IDS_CONFIRM_DEFAULT_ALL))
        return;
    for (int t = 0; t < kKalderTestCount; ++t)
        DefaultTest(t);
    ShowTest();
}

// steps is the number of StepIt calls that fill the bar, as each one advances it by 1. EndTransfer
// must follow to hide the bar again.
void CRegisterDlg::BeginTransfer(int steps) {
    m_progress.SetRange32(0, steps);
    m_progress.SetStep(1);
    m_progress.SetPos(0);
    GetDlgItem(IDC_PROGRESS_GROUP)->ShowWindow(SW_SHOW);
    m_progress.ShowWindow(SW_SHOW);
}

void CRegisterDlg::EndTransfer() {
    m_progress.ShowWindow(SW_HIDE);
    GetDlgItem(IDC_PROGRESS_GROUP)->ShowWindow(SW_HIDE);
}

void CRegisterDlg::OnWriteRegisters() {
    const int test = SelectedTest();
    if (!TakeFieldsOver(test))
        return;
    // Shows the values as they were stored, so a 5 typed into a 3-digit field becomes 005 and a
    // checked reserved box is cleared.
    ShowTest();
    BeginTransfer(m_ProgressLength);
    {
        // The inner block restores the cursor as soon as the link returns.
        CWaitCursor wait;
        m_link.WriteTestRegisters(m_Tests[static_cast<size_t>(test)], m_BoardVersion,
                                  [this] { m_progress.StepIt(); });
    }
    EndTransfer();
}

void CRegisterDlg::OnBurn(bool all) {
    if (!m_NvramMode || !Confirm(all ? IDS_CONFIRM_WRITE_ALL : IDS_CONFIRM_WRITE_SELECTED))
        return;
    const int test = SelectedTest();
    // The test on screen goes out with its typed values, also when all are burned. Tests edited
    // earlier are in their copies already, because a selection change stores them.
    if (!TakeFieldsOver(test))
        return;
    ShowTest();
    const int first = all ? 0 : test;
    const int last = all ? kKalderTestCount - 1 : test;
    // One test takes 12 steps, all 26 take 312.
    BeginTransfer(kBytesPerTest * (last - first + 1));
    {
        CWaitCursor wait;
        m_link.BurnTests(m_Tests.data(), first, last, [this] { m_progress.StepIt(); });
    }
    EndTransfer();
}

// Nothing changes when the read does not complete: a test that was read only in part would mix
// the board's bytes with defaults.
void CRegisterDlg::OnRead(bool all) {
    if (!Confirm(all ? IDS_CONFIRM_READ_ALL : IDS_CONFIRM_READ_SELECTED))
        return;
    // The fields are not taken over here, since a completed read replaces the selected test
    // anyway.
    const int test = SelectedTest();
    const int first = all ? 0 : test;
    const int last = all ? kKalderTestCount - 1 : test;
    KalderNvramTests read{};
    BeginTransfer(kBytesPerTest * (last - first + 1));
    BOOL ok = FALSE;
    {
        CWaitCursor wait;
        ok = m_link.ReadTests(first, last, read, [this] { m_progress.StepIt(); });
    }
    EndTransfer();
    // ShowTest has not run, so the fields still hold their typed text.
    if (!ok)
        return;
    for (int t = first; t <= last; ++t)
        KeepRead(t, read[static_cast<size_t>(t)]);
    ShowTest();
}

// The test starts from its default and keeps what the mode reads: register mode every byte,
// NVRAM mode the bytes that belong to the test's kind (the pulse without its top bit).
void CRegisterDlg::KeepRead(int test, const KalderNvramTest& read) {
    // control, pbConfig and dmmMux are not assigned below, so they come from the default. Without
    // defaults they keep the values the copy had before.
    DefaultTest(test);
    KalderTest& t = m_Tests[static_cast<size_t>(test)];
    const bool setupHold = test < kKalderSetupHoldTests;
    t.dac0B = read.dac0B;
    if (!m_NvramMode || setupHold) {
        t.dac0A = read.dac0A;
        t.dac1A = read.dac1A;
        t.dac1B = read.dac1B;
        t.shClock = read.shClock;
        t.shData0 = read.shData0;
        t.shData1 = read.shData1;
    }
    if (!m_NvramMode)
        t.pulse = read.pulse;
    else if (!setupHold)
        t.pulse = read.pulse & 0x7F;
}

void CRegisterDlg::OnOK() {
    // Only the position is kept for the caller; text still in the fields is not stored.
    m_Selection = m_testCombo.GetCurSel() < 0 ? 0 : m_testCombo.GetCurSel();
    CDialog::OnOK();
}
