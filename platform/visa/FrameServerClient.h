#pragma once
// The client side of the frame server protocol (VisaProtocol.md): the resource list, opening a
// session's channel, and the frame session of the frame library. Every wait is bounded by the
// time-out given. Every request line carries the token of [Frame] Token in OstraPlatform.ini
// when one is configured.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/visa/TcpConnection.h"
#include "platform/visa/Visa.h"

namespace plat {

struct FrameResourceInfo {
    std::string name;  // canonical, "VXI0::3::INSTR"
    uint16_t manfId = 0;
    uint16_t modelCode = 0;
    int16_t slot = 0;
    uint16_t interfaceNumber = 0;
    bool confirmWrites = false;  // the server answers each write with its result (CONFIRM=1)
};

class FrameServerClient {
public:
    // The frame server's resources in its order. VI_ERROR_RSRC_NFOUND when the server cannot be
    // reached, VI_ERROR_TMO when it does not answer in time, VI_ERROR_IO for a garbled answer.
    [[nodiscard]] static ViStatus List(const std::string& address, uint32_t timeoutMs,
                                       std::vector<FrameResourceInfo>& resources);

    // Opens the message channel of resource `name` (canonical). On success `connection` carries
    // the session and `leftover` holds any session bytes that came with the answer. Failures as
    // for List, plus the server's own status (VI_ERROR_RSRC_NFOUND, VI_ERROR_RSRC_BUSY).
    [[nodiscard]] static ViStatus Open(const std::string& address, const std::string& name,
                                       uint32_t timeoutMs, TcpConnection& connection, FrameResourceInfo& info,
                                       std::string& leftover);

    // Opens a frame session for application `appId`; the connection stays open while the
    // session lasts. `frameCount` is the number of frames (controllers) of the host. A server
    // that refuses the connection gives its reason in `error`.
    // `refused` (when given) tells a server that answered with a refusal from one not reached.
    [[nodiscard]] static bool Hello(const std::string& address, int appId, uint32_t timeoutMs,
                                    TcpConnection& connection, int& frameCount, std::string& error,
                                    bool* refused = nullptr);

    // Parses "KEY=value" words of an answer line into `info`; false when one is malformed.
    static bool ParseAttributes(const std::string& words, FrameResourceInfo& info);
};

}  // namespace plat
