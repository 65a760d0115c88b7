/*
 * Speaks a line protocol over TcpConnection: an operation turns its time-out into one deadline,
 * connects, sends one request line and reads its answer through ReadLine. Connecting, sending and
 * reading share that deadline, so a list of many lines gets no fresh time-out per line. List works
 * on a connection of its own that ends with the call, while Open and Hello leave the caller's
 * connection open on success.
 */
#include "platform/visa/FrameServerClient.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/visa/VisaConfig.h"
#include "platform/visa/VisaResourceName.h"

namespace plat {
namespace {

constexpr size_t kMaxLine = 1024;
// Bounds the summed length of a list's lines, line feeds not counted, so a server that never sends
// END cannot make the result grow without end.
constexpr size_t kMaxList = 1 << 20;

enum class LineResult { Ok, TimedOut, Closed, TooLong };

// One answer line (without its line feed); what follows it stays in `buffer`.
LineResult ReadLine(TcpConnection& connection, std::string& buffer, std::string& line,
                    TcpConnection::Clock::time_point deadline, size_t limit = kMaxLine) {
    for (;;) {
        size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return LineResult::Ok;
        }
        // Applies to an unfinished line only: with the limit of 1024, 1025 buffered bytes without
        // a line feed give TooLong, while a line whose feed is already buffered is returned above.
        if (buffer.size() > limit)
            return LineResult::TooLong;
        TcpConnection::Io io = connection.Receive(buffer, deadline);
        if (io == TcpConnection::Io::TimedOut)
            return LineResult::TimedOut;
        // Io::Failed lands here too, so a socket error is reported like a connection the peer
        // ended.
        if (io != TcpConnection::Io::Ok)
            return LineResult::Closed;
    }
}

ViStatus StatusOf(LineResult result) {
    switch (result) {
    case LineResult::Ok:
        return VI_SUCCESS;
    case LineResult::TimedOut:
        return VI_ERROR_TMO;
    case LineResult::Closed:
        return VI_ERROR_CONN_LOST;
    case LineResult::TooLong:
        return VI_ERROR_IO;
    }
    return VI_ERROR_IO;
}

bool ParseUnsigned(std::string_view text, uint32_t& value) {
    int base = 10;
    // from_chars does not take a "0x" prefix itself, so it is cut off first: "0x1F" gives 31. A
    // bare "0x" stays in base 10 and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops quietly at the first character that is not a digit, so the end check is
    // what rejects "12a". A value above 32 bits is rejected through `ec`.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ParseSigned(std::string_view text, int32_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

ViStatus Connect(const std::string& address, TcpConnection& connection,
                 TcpConnection::Clock::time_point deadline) {
    std::string host;
    uint16_t port = 0;
    if (!TcpConnection::SplitHostPort(address, host, port))
        return VI_ERROR_INV_SETUP;
    std::string error;
    bool timedOut = false;
    // Every failure but a time-out, an unknown host name and a refused connection alike, becomes
    // "resource not found".
    if (!connection.Connect(host, port, deadline, error, &timedOut))
        return timedOut ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
    return VI_SUCCESS;
}

// The request line as sent: with the word TOKEN=<token> when a token is configured ([Frame]
// Token), so the frame server knows the connection as the program's; a value that could not
// stand as one word is not sent.
std::string RequestLine(const std::string& request) {
    const std::string token = ReadPlatformString("Frame", "Token");
    // A blank or line feed inside the token would break the request into more words or lines.
    // Bytes from 0x80 up fail whichever sign char has: as negative values at the first comparison,
    // as positive ones at the second.
    const bool word =
        !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7F; });
    return request + (word ? " TOKEN=" + token : "") + "\n";
}

}  // namespace

// Takes the words in order and writes each value at once, so a false return can leave earlier
// words already stored in `info`. Keys that are absent keep the value `info` came with, and the
// last of a repeated key wins. Any blanks before the first word are skipped by the stream.
bool FrameServerClient::ParseAttributes(const std::string& words, FrameResourceInfo& info) {
    std::istringstream stream(words);
    std::string word;
    while (stream >> word) {
        size_t equals = word.find('=');
        // Asked before the key is looked at, so even a word with an unknown key must have the
        // KEY=value form.
        if (equals == std::string::npos)
            return false;
        std::string key = word.substr(0, equals);
        std::string_view value = std::string_view(word).substr(equals + 1);
        uint32_t number = 0;
        int32_t signedNumber = 0;
        if (key == "SLOT") {
            // SLOT is handled apart because it may be negative, which ParseUnsigned rejects. It is
            // decimal only: "SLOT=-1" gives -1, "SLOT=0x3" is malformed.
            if (!ParseSigned(value, signedNumber) || signedNumber < INT16_MIN || signedNumber > INT16_MAX)
                return false;
            info.slot = static_cast<int16_t>(signedNumber);
            continue;
        }
        bool known = key == "MANF" || key == "MODEL" || key == "INTF" || key == "CONFIRM";
        if (!known)
            continue;  // newer servers may tell more
        // The range is checked before the casts below, which would otherwise turn 65536 into 0.
        if (!ParseUnsigned(value, number) || number > 0xFFFF)
            return false;
        if (key == "CONFIRM") {
            if (number > 1)
                return false;
            info.confirmWrites = number == 1;
            continue;
        }
        if (key == "MANF")
            info.manfId = static_cast<uint16_t>(number);
        else if (key == "MODEL")
            info.modelCode = static_cast<uint16_t>(number);
        else
            info.interfaceNumber = static_cast<uint16_t>(number);
    }
    return true;
}

ViStatus FrameServerClient::List(const std::string& address, uint32_t timeoutMs,
                                 std::vector<FrameResourceInfo>& resources) {
    // Entries are added as their lines arrive, so after a failure part of the list may remain
    // here; only VI_SUCCESS means that it is whole.
    resources.clear();
    auto deadline = TcpConnection::DeadlineAfter(timeoutMs);
    TcpConnection connection;
    if (ViStatus status = Connect(address, connection, deadline); status != VI_SUCCESS)
        return status;
    if (connection.SendAll(RequestLine("LIST"), deadline) != TcpConnection::Io::Ok)
        return VI_ERROR_CONN_LOST;
    std::string buffer;
    size_t total = 0;
    for (;;) {
        std::string line;
        LineResult result = ReadLine(connection, buffer, line, deadline);
        if (result != LineResult::Ok)
            return StatusOf(result);
        total += line.size();
        if (line == "END")
            return VI_SUCCESS;
        if (!line.starts_with("RSRC ") || total > kMaxList)
            return VI_ERROR_IO;
        // Skips the five characters of "RSRC ". For "RSRC VXI0::3::INSTR SLOT=3" the rest has its
        // blank at 14: the first 14 characters are the name and the remainder holds the
        // attributes. Without a blank the whole rest is the name.
        std::string rest = line.substr(5);
        size_t blank = rest.find(' ');
        FrameResourceInfo info;
        VisaResourceName name;
        if (!VisaResourceName::Parse(rest.substr(0, blank), name) ||
            !ParseAttributes(blank == std::string::npos ? "" : rest.substr(blank), info))
            return VI_ERROR_IO;
        // Stores the parser's canonical spelling rather than the text the server sent.
        info.name = name.canonical;
        resources.push_back(info);
    }
}

ViStatus FrameServerClient::Open(const std::string& address, const std::string& name, uint32_t timeoutMs,
                                 TcpConnection& connection, FrameResourceInfo& info, std::string& leftover) {
    auto deadline = TcpConnection::DeadlineAfter(timeoutMs);
    if (ViStatus status = Connect(address, connection, deadline); status != VI_SUCCESS)
        return status;
    if (connection.SendAll(RequestLine("OPEN " + name), deadline) != TcpConnection::Io::Ok)
        return VI_ERROR_CONN_LOST;
    std::string line;
    leftover.clear();
    // `leftover` serves as the read buffer, so whatever arrived behind the answer's line feed is
    // still in it on return. The caller must use those bytes before receiving more from the
    // connection.
    LineResult result = ReadLine(connection, leftover, line, deadline);
    if (result != LineResult::Ok) {
        connection.Close();
        return StatusOf(result);
    }
    if (line.starts_with("ERR ")) {
        connection.Close();
        uint32_t code = 0;
        std::string_view rest = std::string_view(line).substr(4);
        // VISA error codes have the top bit set, as in 0xBFFF003C. A code without it would read as
        // a success or a warning although the open was refused, so it counts as a garbled answer.
        if (!ParseUnsigned(rest.substr(0, rest.find(' ')), code) || !(code & 0x80000000u))
            return VI_ERROR_IO;
        return static_cast<ViStatus>(code);
    }
    // Starts from the defaults, so attributes missing from the answer do not keep values of an
    // earlier use of `info`.
    info = FrameResourceInfo{};
    info.name = name;
    // A bare "OK" carries no attributes; otherwise the blank is required, so that "OKAY" is not
    // taken for a success.
    if (line != "OK" && (!line.starts_with("OK ") || !ParseAttributes(line.substr(3), info))) {
        connection.Close();
        return VI_ERROR_IO;
    }
    return VI_SUCCESS;
}

bool FrameServerClient::Hello(const std::string& address, int appId, uint32_t timeoutMs,
                              TcpConnection& connection, int& frameCount, std::string& error, bool* refused) {
    if (refused)
        *refused = false;
    auto deadline = TcpConnection::DeadlineAfter(timeoutMs);
    bool timedOut = false;
    if (!connection.Connect(address, deadline, error, &timedOut))
        return false;
    if (connection.SendAll(RequestLine("HELLO " + std::to_string(appId)), deadline) !=
        TcpConnection::Io::Ok) {
        error = address + ": the frame server closed the connection";
        return false;
    }
    std::string buffer;
    std::string line;
    LineResult result = ReadLine(connection, buffer, line, deadline);
    if (result == LineResult::TimedOut) {
        error = address + ": the frame server did not answer in time";
        return false;
    }
    // A server that refuses says why after the status: "ERR 0xBFFF003C <reason>".
    if (result == LineResult::Ok && line.starts_with("ERR ")) {
        // The search starts behind "ERR " and so finds the blank after the status: in "ERR
        // 0xBFFF003C busy" that is position 14, and the reason is "busy".
        const size_t reason = line.find(' ', 4);
        error = address + ": the frame server refused the connection" +
                (reason == std::string::npos ? std::string() : ": " + line.substr(reason + 1));
        if (refused)
            *refused = true;
        connection.Close();
        return false;
    }
    int32_t count = 0;
    // "FRAME COUNT=" is 12 characters long, and the rest must be a number from 0 to 64 with
    // nothing behind it. A connection lost before the answer ends here as well. `frameCount` is
    // written only once all of this holds.
    if (result != LineResult::Ok || !line.starts_with("FRAME COUNT=") ||
        !ParseSigned(std::string_view(line).substr(12), count) || count < 0 || count > 64) {
        error = address + ": not a frame server";
        connection.Close();
        return false;
    }
    frameCount = count;
    return true;
}

}  // namespace plat
