#include "adjust/CKalderDoc.h"

#include "adjust/CComPortDlg.h"
#include "adjust/CKalderComm.h"
#include "adjust/CRegisterDlg.h"
#include "adjust/CThresholdDlg.h"
#include "platform/ui/CFile.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/MessageBox.h"
#include "resources/adjust/AdjustResource.h"
#include "resources/adjust/AdjustStrings.h"

namespace {

constexpr int kPw5 = 24;
constexpr int kPw6 = 25;

}  // namespace

CKalderDoc::CKalderDoc() : m_pTests(std::make_unique<KalderTest[]>(kKalderTestCount)) {
    MapClick(adjust::ID_SETTINGS_REGISTERS, [this] { OnRegisters(FALSE); });
    MapClick(adjust::ID_SETTINGS_NVRAM, [this] { OnRegisters(TRUE); });
    MapClick(adjust::ID_SETTINGS_THRESHOLDS, [this] { OnThresholds(); });
    MapClick(adjust::ID_SETTINGS_COMPORT, [this] { OnComPort(); });
}

BOOL CKalderDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_ComPortIndex = 0;
    m_BaudIndex = 0;
    m_SelectedTest = 0;
    for (int i = 0; i < kKalderTestCount; ++i)
        m_pTests[i] = KalderDefaultTest(i);
    CheckBoard();
    return TRUE;
}

// The last two pulse-width tests need another DMM mux on a board the tool does not know: bit 6
// set, then bit 5 inverted (0x00 becomes 0x60, 0x20 becomes 0x40). Without a board the link ends
// the program.
void CKalderDoc::CheckBoard() {
    CKalderComm link;
    BYTE version = 0;
    link.ReadRegister(CKalderComm::kVersionRegister, version);
    if (CKalderComm::IsSupportedVersion(link.BoardType(), version))
        return;
    for (int test : {kPw5, kPw6}) {
        uint8_t& mux = m_pTests[test].dmmMux;
        mux = static_cast<uint8_t>((mux | 0x40) ^ 0x20);
    }
}

void CKalderDoc::DeleteContents() {
    for (int i = 0; i < kKalderTestCount; ++i)
        m_pTests[i] = KalderTest{};
    m_SelectedTest = 0;
    m_ComPortIndex = 0;
    m_BaudIndex = 0;
}

void CKalderDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_ComPortIndex << m_BaudIndex << m_SelectedTest;
        for (int i = 0; i < kKalderTestCount; ++i) {
            const KalderTestRecord record = StoreKalderTest(m_pTests[i]);
            ar.Write(record.data(), kKalderTestRecordSize);
        }
        return;
    }
    int32_t com = 0, baud = 0, selected = 0;
    ar >> com >> baud >> selected;
    std::unique_ptr<KalderTest[]> tests = std::make_unique<KalderTest[]>(kKalderTestCount);
    for (int i = 0; i < kKalderTestCount; ++i) {
        KalderTestRecord record{};
        ar.Read(record.data(), kKalderTestRecordSize);
        tests[i] = LoadKalderTest(record);
    }
    if (ar.Failed())
        return;  // the framework reports a short file
    const unsigned long long length = ar.GetFile() ? ar.GetFile()->GetLength() : kFileSize;
    m_refusal = Refusal(length, com, baud, selected);
    if (!m_refusal.IsEmpty())
        return;
    m_ComPortIndex = com;
    m_BaudIndex = baud;
    m_SelectedTest = selected;
    m_pTests = std::move(tests);
}

CString CKalderDoc::Refusal(unsigned long long fileLength, int32_t com, int32_t baud,
                            int32_t selected) const {
    CString reason;
    if (fileLength != static_cast<unsigned long long>(kFileSize))
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_LENGTH), fileLength, kFileSize);
    else if (selected < 0 || selected >= kKalderListPositions)
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_SELECTION), selected,
                      kKalderListPositions - 1);
    else if (com < 0 || com >= kComPortChoices)
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_COM_PORT), com, kComPortChoices - 1);
    else if (baud < 0 || baud >= kBaudChoices)
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_BAUD_RATE), baud, kBaudChoices - 1);
    return reason;
}

BOOL CKalderDoc::OnOpenDocument(const char* path) {
    // What the framework does not check is checked while loading; a refused file has left the
    // document empty, so what it held comes back from this copy.
    std::vector<unsigned char> kept;
    CArchive keep(&kept, CArchive::store);
    Serialize(keep);
    m_refusal.Empty();
    if (!CDocument::OnOpenDocument(path))
        return FALSE;
    if (m_refusal.IsEmpty())
        return TRUE;
    CString text;
    text.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT), path, m_refusal.GetString());
    m_refusal.Empty();
    DeleteContents();
    CArchive restore(&kept, CArchive::load);
    Serialize(restore);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return FALSE;
}

void CKalderDoc::OnRegisters(BOOL nvramMode) {
    CRegisterDlg dialog(AfxGetMainWnd());
    dialog.m_Selection = m_SelectedTest;
    dialog.m_pDefaults = m_pTests.get();
    dialog.m_ProgressLength = 17;
    dialog.m_NvramMode = nvramMode;
    if (dialog.DoModal() == IDOK)
        m_SelectedTest = dialog.m_Selection;
}

void CKalderDoc::OnThresholds() {
    CThresholdDlg dialog(AfxGetMainWnd());
    dialog.DoModal();
}

void CKalderDoc::OnComPort() {
    CComPortDlg dialog(AfxGetMainWnd());
    dialog.m_ComPortIndex = m_ComPortIndex;
    dialog.m_BaudIndex = m_BaudIndex;
    if (dialog.DoModal() != IDOK)
        return;
    m_ComPortIndex = dialog.m_ComPortIndex;
    m_BaudIndex = dialog.m_BaudIndex;
}
