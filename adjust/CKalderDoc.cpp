/*
 * Holds the test set-ups in memory, fills them from defaults or a document file, and lends them to
 * the register dialog. Only a new document is compared with the connected board; a loaded one
 * keeps the values of its file. Loaded bytes are checked before anything is copied into the
 * members: Serialize leaves the verdict in m_refusal, where OnOpenDocument finds it and puts the
 * previous contents back. That backup is made and restored by the same Serialize, through an
 * archive in memory.
 */
#include "adjust/CKalderDoc.h"

#include <algorithm>

#include "adjust/CComPortDlg.h"
#include "adjust/CKalderComm.h"
#include "adjust/CRegisterDlg.h"
#include "adjust/CThresholdDlg.h"
#include "adjust/KalderDocumentFile.h"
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
    // Must follow the loop above: it changes two of the defaults in place, and filling the array
    // afterwards would undo that.
    CheckBoard();
    return TRUE;
}

// The last two pulse-width tests need another DMM mux on a board the tool does not know: bit 6
// set, then bit 5 inverted (0x00 becomes 0x60, 0x20 becomes 0x40). Without a board the link ends
// the program.
void CKalderDoc::CheckBoard() {
    CKalderComm link;
    BYTE version = 0;
    // If the read fails, version stays 0, which IsSupportedVersion accepts for BoardOstraCal1
    // alone.
    link.ReadRegister(CKalderComm::kVersionRegister, version);
    if (CKalderComm::IsSupportedVersion(link.BoardType(), version))
        return;
    for (int test : {kPw5, kPw6}) {
        uint8_t& mux = m_pTests[test].dmmMux;
        mux = static_cast<uint8_t>((mux | 0x40) ^ 0x20);
    }
}

void CKalderDoc::DeleteContents() {
    // Blank entries, not the KalderDefaultTest values; the array itself stays allocated.
    for (int i = 0; i < kKalderTestCount; ++i)
        m_pTests[i] = KalderTest{};
    m_SelectedTest = 0;
    m_ComPortIndex = 0;
    m_BaudIndex = 0;
}

void CKalderDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        KalderDocumentContent content;
        content.comPortIndex = m_ComPortIndex;
        content.baudIndex = m_BaudIndex;
        content.selectedTest = m_SelectedTest;
        std::copy(m_pTests.get(), m_pTests.get() + kKalderTestCount, content.tests.begin());
        const KalderDocumentBytes bytes = WriteKalderDocument(content);
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    KalderDocumentBytes bytes{};
    ar.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    if (ar.Failed())
        return;  // the framework reports a short file
    const KalderDocumentContent content = ReadKalderDocument(bytes);
    // An archive without a file, such as the backup in OnOpenDocument, has no length to compare,
    // so it counts as the right size.
    const unsigned long long length = ar.GetFile() ? ar.GetFile()->GetLength() : kFileSize;
    m_refusal = Refusal(length, content);
    if (!m_refusal.IsEmpty())
        return;
    m_ComPortIndex = content.comPortIndex;
    m_BaudIndex = content.baudIndex;
    m_SelectedTest = content.selectedTest;
    std::copy(content.tests.begin(), content.tests.end(), m_pTests.get());
}

// An empty result means the content is accepted. The messages print the highest valid index, hence
// the "- 1": a count of 4 choices prints 3.
CString CKalderDoc::Refusal(unsigned long long fileLength, const KalderDocumentContent& content) const {
    CString reason;
    switch (CheckKalderDocument(fileLength, content)) {
    case KalderDocumentFault::None:
        break;
    case KalderDocumentFault::Length:
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_LENGTH), fileLength, kFileSize);
        break;
    case KalderDocumentFault::Selection:
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_SELECTION), content.selectedTest,
                      kKalderListPositions - 1);
        break;
    case KalderDocumentFault::ComPort:
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_COM_PORT), content.comPortIndex,
                      kComPortChoices - 1);
        break;
    case KalderDocumentFault::BaudRate:
        reason.Format(adjust::LoadText(adjust::IDS_BAD_DOCUMENT_BAUD_RATE), content.baudIndex,
                      kBaudChoices - 1);
        break;
    }
    return reason;
}

BOOL CKalderDoc::OnOpenDocument(const char* path) {
    // What the framework does not check is checked while loading; a refused file has left the
    // document empty, so what it held comes back from this copy.
    std::vector<unsigned char> kept;
    CArchive keep(&kept, CArchive::store);
    Serialize(keep);
    m_refusal.Empty();
    // Success here does not yet mean the file was accepted, because Serialize returns normally
    // after a refusal; m_refusal decides.
    if (!CDocument::OnOpenDocument(path))
        return FALSE;
    if (m_refusal.IsEmpty())
        return TRUE;
    CString text;
    // The text takes in the reason before m_refusal is cleared, and the restoring Serialize below
    // sets m_refusal anew.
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
    // Equals the steps of CKalderComm::WriteTestRegisters: 4 bytes for each of the two DACs, 1
    // control byte and 8 latch bytes, 4 + 4 + 1 + 8 = 17.
    dialog.m_ProgressLength = 17;
    dialog.m_NvramMode = nvramMode;
    if (dialog.DoModal() == IDOK)
        m_SelectedTest = dialog.m_Selection;
}

void CKalderDoc::OnThresholds() {
    CThresholdDlg dialog(AfxGetMainWnd());
    dialog.DoModal();
}

// The dialog edits copies, so leaving it with anything but OK keeps both stored indexes.
void CKalderDoc::OnComPort() {
    CComPortDlg dialog(AfxGetMainWnd());
    dialog.m_ComPortIndex = m_ComPortIndex;
    dialog.m_BaudIndex = m_BaudIndex;
    if (dialog.DoModal() != IDOK)
        return;
    m_ComPortIndex = dialog.m_ComPortIndex;
    m_BaudIndex = dialog.m_BaudIndex;
}
