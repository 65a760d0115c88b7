// Message framing, find patterns and resource names, without a network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/visa/VisaMessageReader.h"
#include "platform/visa/VisaPattern.h"
#include "platform/visa/VisaResourceName.h"

namespace {

// Feeds `stream` in pieces of `piece` bytes and reads messages with buffers of `limit` bytes,
// joining partial reads, as a reader of the session would.
std::vector<std::string> Messages(const std::string& stream, size_t piece, size_t limit) {
    plat::VisaMessageReader reader;
    std::vector<std::string> messages;
    std::string current;
    for (size_t at = 0; at < stream.size(); at += piece) {
        reader.Append(stream.substr(at, piece));
        for (;;) {
            plat::VisaMessageReader::Span span = reader.Current(limit);
            if (!span.complete && span.length < limit)
                break;
            current += reader.Buffer().substr(0, span.length);
            reader.Consume(span.length);
            if (span.complete) {
                messages.push_back(current);
                current.clear();
            }
        }
    }
    if (!current.empty() || reader.Buffered() > 0)
        messages.push_back("(unfinished) " + current + reader.Buffer());
    return messages;
}

TEST(VisaMessageReader, FindsMessageEndsWhateverTheDelivery) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"plain", "abc\n12\n", {"abc\n", "12\n"}},
        {"block with line feeds", std::string("#15a\nb\nc\nnext\n"), {"#15a\nb\nc\n", "next\n"}},
        {"block after a header", "CAL #3004\n\n\n\n\n", {"CAL #3004\n\n\n\n\n"}},
        {"empty block", "#10\n", {"#10\n"}},
        {"based numbers are no blocks", "#H1F\n#B101\n", {"#H1F\n", "#B101\n"}},
        {"quoted hash", "\"#5\"\nx\n", {"\"#5\"\n", "x\n"}},
        {"unbalanced quote ends at line feed", "\"abc\nx\n", {"\"abc\n", "x\n"}},
        {"carriage return kept", "1.5\r\n", {"1.5\r\n"}},
        {"unfinished", "abc", {"(unfinished) abc"}},
        {"unfinished block", "#2104\n", {"(unfinished) #2104\n"}},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, c.stream.size()}) {
            for (size_t limit : {size_t{1}, size_t{4}, size_t{1024}}) {
                SCOPED_TRACE(std::string(c.name) + " piece " + std::to_string(piece) + " limit " +
                             std::to_string(limit));
                EXPECT_EQ(Messages(c.stream, piece, limit), c.messages);
            }
        }
    }
}

TEST(VisaPattern, MatchesWholeNamesWithoutCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"VXI0::?*::INSTR", "VXI0::12::INSTR", true},
        {"VXI0::?*::INSTR", "VXI0::::INSTR", true},  // "?*" is "any run", empty too
        {"VXI0::?*::INSTR", "VXI1::3::INSTR", false},
        {"VXI0::?*", "vxi0::3::instr", true},
        {"VXI0::3", "VXI0::3::INSTR", false},
        {"VXI[0-1]::3::INSTR", "VXI1::3::INSTR", true},
        {"VXI[^0]::3::INSTR", "VXI0::3::INSTR", false},
        {"VXI0::3.INSTR", "VXI0::3xINSTR", false},
        {"VXI0::3\\?", "VXI0::3?", true},
        {"A(B|C)D", "ACD", true},
        {"AB*C", "AC", true},
        {"AB+C", "AC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        plat::VisaPattern pattern;
        ASSERT_EQ(pattern.Compile(c.pattern), VI_SUCCESS);
        EXPECT_EQ(pattern.Matches(c.name), c.matches);
    }
    for (const char* bad : {"", "[abc", "(a", "+a", "a\\", "VXI?*{VI_ATTR_SLOT==3}"}) {
        SCOPED_TRACE(bad);
        plat::VisaPattern pattern;
        EXPECT_EQ(pattern.Compile(bad), VI_ERROR_INV_EXPR);
        EXPECT_FALSE(pattern.Matches("a"));
    }
}

TEST(VisaResourceName, ParsesModuleAndSocketNames) {
    struct Case {
        const char* text;
        bool valid;
        const char* canonical;
    };
    const Case cases[] = {
        {"VXI0::3::INSTR", true, "VXI0::3::INSTR"},
        {"vxi::3", true, "VXI0::3::INSTR"},
        {"VXI2::15::instr", true, "VXI2::15::INSTR"},
        {"TCPIP0::lab-scope::5025::SOCKET", true, "TCPIP0::lab-scope::5025::SOCKET"},
        {"tcpip::127.0.0.1::5025::socket", true, "TCPIP0::127.0.0.1::5025::SOCKET"},
        {"VXI0::3::INSTR::X", false, ""},
        {"VXI0::-1::INSTR", false, ""},
        {"VXI0::::INSTR", false, ""},
        {"VXIx::3::INSTR", false, ""},
        {"TCPIP0::host::0::SOCKET", false, ""},
        {"TCPIP0::host::65536::SOCKET", false, ""},
        {"TCPIP0::::5025::SOCKET", false, ""},
        {"TCPIP0::host::5025::INSTR", false, ""},
        {"ASRL1::INSTR", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        plat::VisaResourceName name;
        EXPECT_EQ(plat::VisaResourceName::Parse(c.text, name), c.valid);
        if (c.valid) {
            EXPECT_EQ(name.canonical, c.canonical);
        }
    }
}

}  // namespace
