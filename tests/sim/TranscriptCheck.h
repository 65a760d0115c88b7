#pragma once
// Checks on what the program sent to the bench, read from the bench transcript: "the program
// sent exactly this sequence". The frame server records a message when it takes it from the
// connection, which may be a moment after the program's write returned; a test first makes the
// program wait for a reply on that session (any query) so that everything before it is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "sim/core/BenchTranscript.h"

namespace simtest {

// The messages the program sent to `source` ("VXI0::3::INSTR"), in order, as the transcript
// shows them (binary bytes escaped), without those equal to one of `skip`.
inline std::vector<std::string> SentTo(const sim::BenchTranscript& transcript, const std::string& source,
                                       const std::vector<std::string>& skip = {}) {
    std::vector<std::string> sent;
    const std::string prefix = source + " < ";
    for (const std::string& line : transcript.Lines()) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string message = line.substr(prefix.size());
        if (std::find(skip.begin(), skip.end(), message) == skip.end())
            sent.push_back(message);
    }
    return sent;
}

// Passes when `sent` is exactly `expected`; otherwise names the first difference.
inline testing::AssertionResult SameSequence(const std::vector<std::string>& sent,
                                             const std::vector<std::string>& expected) {
    size_t i = 0;
    while (i < sent.size() && i < expected.size() && sent[i] == expected[i])
        ++i;
    if (i == sent.size() && i == expected.size())
        return testing::AssertionSuccess();
    std::ostringstream why;
    why << "the sequences differ at message " << i << " of " << sent.size() << " sent, " << expected.size()
        << " expected:\n  sent:     " << (i < sent.size() ? sent[i] : "(nothing more)")
        << "\n  expected: " << (i < expected.size() ? expected[i] : "(nothing more)");
    return testing::AssertionFailure() << why.str();
}

// "The program sent exactly this sequence to `source`."
inline testing::AssertionResult SentExactly(const sim::BenchTranscript& transcript, const std::string& source,
                                            const std::vector<std::string>& expected,
                                            const std::vector<std::string>& skip = {}) {
    return SameSequence(SentTo(transcript, source, skip), expected);
}

}  // namespace simtest
