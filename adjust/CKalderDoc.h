#pragma once
// The document: the 26 test set-ups that the register dialog uses as its defaults, the position
// selected in that dialog when it last closed with Close, and the COM-port dialog's two
// choices. A new document starts from the built-in defaults and asks the board which model it
// is. The file (KalderDocumentFile.h) holds the three integers and the 26 records, 1156 bytes.
// No operation marks the document modified: New, Open and Exit never ask to save.
#include <memory>

#include "adjust/KalderDocumentFile.h"
#include "adjust/KalderTest.h"
#include "platform/ui/CDocument.h"

class CKalderDoc : public CDocument {
public:
    static constexpr int kFileSize = kKalderDocumentSize;
    static constexpr int kComPortChoices = kKalderComPortChoices;
    static constexpr int kBaudChoices = kKalderBaudChoices;

    CKalderDoc();

    BOOL OnNewDocument() override;
    // A file whose selection or COM choices are out of range, or that is not 1156 bytes long, is
    // refused with its reason and the open document stays as it was.
    BOOL OnOpenDocument(const char* path) override;
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;

    const KalderTest* Tests() const { return m_pTests.get(); }
    int SelectedTest() const { return m_SelectedTest; }
    int ComPortIndex() const { return m_ComPortIndex; }
    int BaudIndex() const { return m_BaudIndex; }

private:
    void CheckBoard();
    void OnRegisters(BOOL nvramMode);
    void OnThresholds();
    void OnComPort();
    CString Refusal(unsigned long long fileLength, const KalderDocumentContent& content) const;

    std::unique_ptr<KalderTest[]> m_pTests;
    int32_t m_SelectedTest = 0;
    int32_t m_ComPortIndex = 0;
    int32_t m_BaudIndex = 0;
    CString m_refusal;  // why the file being loaded was not taken
};
