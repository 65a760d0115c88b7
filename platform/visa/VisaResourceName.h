#pragma once
// The resource names our VISA layer opens:
//     VXI<board>::<slot>[::INSTR]              a module, through the frame server (board = frame)
//     TCPIP<board>::<host>::<port>::SOCKET     a LAN instrument speaking raw SCPI over TCP
// The board number may be left out (0). Names compare without regard to case; the canonical form
// is upper case with every part present ("VXI0::3::INSTR").
#include <cstdint>
#include <string>

namespace plat {

struct VisaResourceName {
    enum class Kind { VxiInstr, TcpipSocket };
    Kind kind = Kind::VxiInstr;
    int board = 0;
    int slot = 0;
    std::string host;
    uint16_t port = 0;
    std::string canonical;

    [[nodiscard]] static bool Parse(const std::string& text, VisaResourceName& name);
};

}  // namespace plat
