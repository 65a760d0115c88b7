// Message framing, find patterns and resource names, without a network.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/Locale.h"
#include "platform/visa/VisaMessageReader.h"
#include "platform/visa/VisaPattern.h"
#include "platform/visa/VisaResourceName.h"

namespace {

using plat::VisaMessageReader;

// Feeds `stream` in pieces of `piece` bytes and reads messages with buffers of `limit` bytes,
// joining partial reads, as a reader of the session would. A status read shows as "(status X)",
// a confirmed write as "(wrote N)".
std::vector<std::string> Messages(VisaMessageReader::Framing framing, const std::string& stream, size_t piece,
                                  size_t limit) {
    VisaMessageReader reader(framing);
    std::vector<std::string> messages;
    std::string current;
    // `piece` must not be 0, or the loop would never advance. The last piece may be shorter, since
    // substr stops at the end of the stream.
    for (size_t at = 0; at < stream.size(); at += piece) {
        // Messages read from earlier pieces stay in the list, but a partly read one in `current`
        // is dropped. For a stream given whole, a failed Append leaves "(broken)" as the single
        // entry.
        if (!reader.Append(stream.substr(at, piece))) {
            messages.push_back("(broken)");
            return messages;
        }
        VisaMessageReader::WriteResult written;
        // Write results are drained before messages, so within one piece they are listed first,
        // whatever their place in the stream. A case with a write result behind a message could
        // therefore give a different order for different piece sizes.
        while (reader.TakeWriteResult(written))
            messages.push_back("(wrote " + std::to_string(written.count) + ")");
        for (;;) {
            VisaMessageReader::Span span = reader.Current(limit);
            // An incomplete span shorter than the limit means that more bytes have to arrive. One
            // that fills the limit is just a full buffer: with limit 1, "abc\n" is taken as four
            // spans and the fourth is complete.
            if (!span.complete && span.length < limit)
                break;
            current.append(reader.Data(), span.length);
            // Also called with length 0, for an empty message or a bare status, as it is the
            // loop's one call to move past them.
            reader.Consume(span.length);
            if (!span.complete)
                continue;
            if (span.status != VI_SUCCESS)
                current += plat::FormatC("(status %08x)", static_cast<unsigned>(span.status));
            messages.push_back(current);
            current.clear();
        }
    }
    // No limit here, so that whatever the loop left behind is seen. For an unfinished "abc", limit
    // 1 has already moved the three bytes to `current`, while limit 1024 left them in the reader;
    // joining both gives the same text.
    VisaMessageReader::Span rest = reader.Current(SIZE_MAX);
    if (!current.empty() || rest.length > 0)
        messages.push_back("(unfinished) " + current + std::string(reader.Data(), rest.length));
    return messages;
}

// With `ends` false the message stays open for the next data frame: Data("CAL ", false) and then
// Data("#14ab\ncd") make one message.
std::string Data(const std::string& bytes, bool ends = true) {
    return VisaMessageReader::FrameHeader(VisaMessageReader::kDataFrame, ends,
                                          static_cast<uint32_t>(bytes.size())) +
           bytes;
}

// Takes data of any size, so that wrong sizes can be built too. The accepted cases carry 4 bytes
// for 'S' and 8 for 'W', with the written count in the last four.
std::string Control(char kind, const std::string& data) {
    return VisaMessageReader::FrameHeader(kind, true, static_cast<uint32_t>(data.size())) + data;
}

struct FramingCase {
    const char* name;
    std::string stream;
    std::vector<std::string> messages;
};

void ExpectMessages(VisaMessageReader::Framing framing, const FramingCase& c) {
    // Pieces of 1 and 3 bytes cut through the 6-byte frame header as well as the data, so the
    // result must not depend on where the stream is split.
    for (size_t piece : {size_t{1}, size_t{3}, c.stream.size()}) {
        // Limit 4 is exactly the length of "abc\n", which covers a complete message that also
        // fills the buffer.
        for (size_t limit : {size_t{1}, size_t{4}, size_t{1024}}) {
            SCOPED_TRACE(std::string(c.name) + " piece " + std::to_string(piece) + " limit " +
                         std::to_string(limit));
            EXPECT_EQ(Messages(framing, c.stream, piece, limit), c.messages);
        }
    }
}

// The frame server's framing: lengths and end flags, never the content.
TEST(VisaMessageReader, FramesEndMessagesByLengthAndEndFlag) {
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    const std::string ioError("\xBF\xFF\x00\x3E", 4);
    const FramingCase cases[] = {
        {"plain", Data("abc\n") + Data("12\n"), {"abc\n", "12\n"}},
        {"block with line feeds", Data("#15a\nb\nc\n") + Data("next\n"), {"#15a\nb\nc\n", "next\n"}},
        {"text that starts like a block header", Data("#3123\n") + Data("x\n"), {"#3123\n", "x\n"}},
        {"unbalanced quote", Data("\"abc\n") + Data("x\n"), {"\"abc\n", "x\n"}},
        {"carriage return kept", Data("1.5\r\n"), {"1.5\r\n"}},
        {"no line feed needed", Data("42"), {"42"}},
        {"one message in several frames",
         Data("CAL ", false) + Data("", false) + Data("#14ab\ncd"),
         {"CAL #14ab\ncd"}},
        {"a message of no bytes", Data("") + Data("x\n"), {"", "x\n"}},
        {"a status in place of a message", Control('S', ioError) + Data("x\n"), {"(status bfff003e)", "x\n"}},
        {"write results are no messages",
         Control('W', std::string(4, '\0') + std::string("\0\0\0\x05", 4)) + Data("x\n"),
         {"(wrote 5)", "x\n"}},
        {"unfinished", Data("abc", false), {"(unfinished) abc"}},
        {"unfinished frame", Data("abc").substr(0, 8), {"(unfinished) ab"}},
    };
    for (const FramingCase& c : cases)
        ExpectMessages(VisaMessageReader::Framing::Frames, c);
}

TEST(VisaMessageReader, BytesThatAreNoFramesBreakTheSession) {
    // Each row breaks one rule. The status inside a message has the right four bytes, so what
    // makes it fail is its place after a data frame without the end flag.
    const FramingCase cases[] = {
        {"unknown kind", Control('X', "ab"), {"(broken)"}},
        {"unknown flag", std::string("D\x02\0\0\0\x01", 6) + "a", {"(broken)"}},
        {"status of the wrong size", Control('S', "abc"), {"(broken)"}},
        {"write result of the wrong size", Control('W', "abcd"), {"(broken)"}},
        {"status inside a message", Data("ab", false) + Control('S', "abcd"), {"(broken)"}},
        {"a raw line", "*IDN?\n", {"(broken)"}},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Delivered whole: what came before the fault is not the point here.
        EXPECT_EQ(Messages(VisaMessageReader::Framing::Frames, c.stream, c.stream.size(), 1024), c.messages);
    }
}

// A LAN instrument's raw socket: a line feed ends a message wherever it stands.
TEST(VisaMessageReader, LinesEndAtEveryLineFeed) {
    const FramingCase cases[] = {
        {"plain", "abc\n12\n", {"abc\n", "12\n"}},
        {"no block parsing", "#14\n\n\n\n\n", {"#14\n", "\n", "\n", "\n", "\n"}},
        {"quoted line feed", "\"a\nb\"\n", {"\"a\n", "b\"\n"}},
        {"carriage return kept", "1.5\r\n", {"1.5\r\n"}},
        {"unfinished", "abc", {"(unfinished) abc"}},
    };
    for (const FramingCase& c : cases)
        ExpectMessages(VisaMessageReader::Framing::Lines, c);
}

TEST(VisaPattern, MatchesWholeNamesWithoutCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "?" stands for one character, "*" and "+" repeat what precedes them, and "." is an ordinary
    // character. "AB*C" matches "AC" because B may occur zero times, while "AB+C" needs at least
    // one B.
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
        // A pattern that failed to compile matches nothing, not even the "a" that some of these
        // expressions contain.
        EXPECT_FALSE(pattern.Matches("a"));
    }
}

TEST(VisaResourceName, ParsesModuleAndSocketNames) {
    struct Case {
        const char* text;
        bool valid;
        const char* canonical;
    };
    // A missing board number becomes 0 and a missing class on a VXI name becomes INSTR, so
    // "vxi::3" gives "VXI0::3::INSTR". The host keeps its spelling. Ports 0 and 65536 lie just
    // outside the accepted range.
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
