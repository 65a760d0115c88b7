/*
 * Parses a resource name by splitting it at "::" and checking the parts against the two supported
 * forms. Each form is tried by its board prefix, and a successful parse also builds a canonical
 * name with the board number and the suffix written out.
 */
#include "platform/visa/VisaResourceName.h"

#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/os/Locale.h"

namespace plat {
namespace {

// The result has at least one part, even for empty text, so the caller may read parts[0]
// unchecked. A trailing "::" adds an empty part.
std::vector<std::string> SplitParts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t next = text.find("::", start);
        parts.push_back(text.substr(start, next == std::string::npos ? next : next - start));
        if (next == std::string::npos)
            return parts;
        start = next + 2;
    }
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool ParseNumber(std::string_view text, int maximum, int& value) {
    if (text.empty())
        return false;
    // The end check refuses trailing text such as "3a", and from_chars itself takes no leading
    // space or plus sign.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= maximum;
}

// "VXI3" with prefix "VXI" gives board 3; "VXI" gives 0.
bool ParseBoard(const std::string& part, const char* prefix, int& board) {
    std::string upper = Upper(part);
    std::string_view expected(prefix);
    if (!upper.starts_with(expected))
        return false;
    std::string_view digits = std::string_view(upper).substr(expected.size());
    board = 0;
    return digits.empty() || ParseNumber(digits, 0xFFFF, board);
}

}  // namespace

// `name` is written only on success, so a refused text leaves the caller's value as it was.
bool VisaResourceName::Parse(const std::string& text, VisaResourceName& name) {
    std::vector<std::string> parts = SplitParts(text);
    VisaResourceName parsed;
    if (ParseBoard(parts[0], "VXI", parsed.board)) {
        bool instr = parts.size() == 3 && Upper(parts[2]) == "INSTR";
        // "vxi::3" and "VXI0::3::INSTR" both give "VXI0::3::INSTR"; slots run from 0 to 32767.
        if (!(parts.size() == 2 || instr) || !ParseNumber(parts[1], 0x7FFF, parsed.slot))
            return false;
        parsed.kind = Kind::VxiInstr;
        parsed.canonical = FormatC("VXI%d::%d::INSTR", parsed.board, parsed.slot);
        name = parsed;
        return true;
    }
    if (ParseBoard(parts[0], "TCPIP", parsed.board)) {
        int port = 0;
        // The upper bound of 65535 is what lets the port be narrowed to 16 bits below without
        // loss. Port 0 is refused separately because ParseNumber accepts it.
        if (parts.size() != 4 || Upper(parts[3]) != "SOCKET" || parts[1].empty() ||
            !ParseNumber(parts[2], 65535, port) || port == 0)
            return false;
        parsed.kind = Kind::TcpipSocket;
        parsed.host = parts[1];
        parsed.port = static_cast<uint16_t>(port);
        parsed.canonical = FormatC("TCPIP%d::%s::%d::SOCKET", parsed.board, parsed.host.c_str(), port);
        name = parsed;
        return true;
    }
    return false;
}

}  // namespace plat
