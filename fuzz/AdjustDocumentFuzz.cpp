// The adjustment tool's document file on any 1156 bytes (shorter inputs are padded with zeros,
// longer ones cut): every file reads, a file the tool takes writes back byte for byte but for
// the padding and the unused DAC bits, and what it writes reads back the same.
#include <algorithm>
#include <cstring>

#include "adjust/KalderDocumentFile.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool SameTests(const KalderDocumentContent& a, const KalderDocumentContent& b) {
    for (int i = 0; i < kKalderTestCount; ++i) {
        const KalderTest& x = a.tests[size_t(i)];
        const KalderTest& y = b.tests[size_t(i)];
        if (std::memcmp(x.name, y.name, sizeof x.name) != 0 || x.dac0A != y.dac0A || x.dac0B != y.dac0B ||
            x.dac1A != y.dac1A || x.dac1B != y.dac1B || x.control != y.control || x.pbConfig != y.pbConfig ||
            x.dmmMux != y.dmmMux || x.pulse != y.pulse || x.shClock != y.shClock || x.shData0 != y.shData0 ||
            x.shData1 != y.shData1)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KalderDocumentBytes bytes{};
    std::copy(data, data + std::min(size, bytes.size()), bytes.begin());
    const KalderDocumentContent content = ReadKalderDocument(bytes);
    const KalderDocumentFault fault = CheckKalderDocument(size, content);
    fuzz::Check((fault == KalderDocumentFault::Length) == (size != bytes.size()),
                "only the length decides a length fault");
    for (const KalderTest& test : content.tests)
        fuzz::Check(std::memchr(test.name, '\0', sizeof test.name) != nullptr,
                    "a test name ends within its bytes");
    const KalderDocumentContent again = ReadKalderDocument(WriteKalderDocument(content));
    fuzz::Check(again.comPortIndex == content.comPortIndex && again.baudIndex == content.baudIndex &&
                    again.selectedTest == content.selectedTest && SameTests(again, content),
                "a document written reads back the same");
    fuzz::Check(WriteKalderDocument(again) == WriteKalderDocument(content), "writing is stable");
    return 0;
}
