#pragma once
// The adjustment tool's document file, apart from the document so that it stands on its own: the
// three integers and the 26 test records, 1156 bytes, little-endian:
//   0 COM-port choice, 4 baud-rate choice, 8 selected list position, 12 the tests (44 bytes
//   each, KalderTest.h)
#include <array>
#include <cstdint>

#include "adjust/KalderTest.h"

constexpr int kKalderDocumentSize = 12 + kKalderTestCount * kKalderTestRecordSize;
constexpr int kKalderComPortChoices = 4;  // "COM 1" to "COM 4"
constexpr int kKalderBaudChoices = 4;     // "19200", "9600", "4800", "2400"

using KalderDocumentBytes = std::array<uint8_t, kKalderDocumentSize>;

struct KalderDocumentContent {
    int32_t comPortIndex = 0;
    int32_t baudIndex = 0;
    int32_t selectedTest = 0;
    std::array<KalderTest, kKalderTestCount> tests{};
};

KalderDocumentContent ReadKalderDocument(const KalderDocumentBytes& bytes);
KalderDocumentBytes WriteKalderDocument(const KalderDocumentContent& content);

// Why a file is not taken: its length, or a choice out of range (checked in this order).
enum class KalderDocumentFault { None, Length, Selection, ComPort, BaudRate };
KalderDocumentFault CheckKalderDocument(unsigned long long fileLength, const KalderDocumentContent& content);
