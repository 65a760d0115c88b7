/*
 * Converts between the document's values and the fixed byte layout of its file. Integers are put
 * together byte by byte, so the host's byte order does not matter. Reading accepts any bytes;
 * CheckKalderDocument judges the result separately.
 */
#include "adjust/KalderDocumentFile.h"

#include <algorithm>

namespace {

int32_t ReadInt32(const uint8_t* bytes) {
    // Each byte is widened to unsigned before its shift, which keeps the top byte out of a signed
    // int's sign bit. Bytes 01 02 00 00 give 0x0201 = 513.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

void WriteInt32(int32_t value, uint8_t* bytes) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

KalderDocumentContent ReadKalderDocument(const KalderDocumentBytes& bytes) {
    KalderDocumentContent content;
    content.comPortIndex = ReadInt32(bytes.data());
    content.baudIndex = ReadInt32(bytes.data() + 4);
    content.selectedTest = ReadInt32(bytes.data() + 8);
    for (int i = 0; i < kKalderTestCount; ++i) {
        KalderTestRecord record{};
        // With 44-byte records, test 1 starts at 12 + 44 = 56 and test 25 at 1112, ending at 1156.
        // WriteKalderDocument must use the same offsets.
        const uint8_t* start = bytes.data() + 12 + i * kKalderTestRecordSize;
        std::copy(start, start + kKalderTestRecordSize, record.begin());
        content.tests[size_t(i)] = LoadKalderTest(record);
    }
    return content;
}

KalderDocumentBytes WriteKalderDocument(const KalderDocumentContent& content) {
    KalderDocumentBytes bytes{};
    WriteInt32(content.comPortIndex, bytes.data());
    WriteInt32(content.baudIndex, bytes.data() + 4);
    WriteInt32(content.selectedTest, bytes.data() + 8);
    for (int i = 0; i < kKalderTestCount; ++i) {
        const KalderTestRecord record = StoreKalderTest(content.tests[size_t(i)]);
        std::copy(record.begin(), record.end(), bytes.begin() + 12 + i * kKalderTestRecordSize);
    }
    return bytes;
}

KalderDocumentFault CheckKalderDocument(unsigned long long fileLength, const KalderDocumentContent& content) {
    // The length comes first because the choices mean nothing in a file of another size.
    if (fileLength != static_cast<unsigned long long>(kKalderDocumentSize))
        return KalderDocumentFault::Length;
    if (content.selectedTest < 0 || content.selectedTest >= kKalderListPositions)
        return KalderDocumentFault::Selection;
    if (content.comPortIndex < 0 || content.comPortIndex >= kKalderComPortChoices)
        return KalderDocumentFault::ComPort;
    if (content.baudIndex < 0 || content.baudIndex >= kKalderBaudChoices)
        return KalderDocumentFault::BaudRate;
    return KalderDocumentFault::None;
}
