#pragma once
// The bench's GPIB bus is reached over a local stream socket, one request and one reply per
// bus call. Frames carry a length first so that neither side ever guesses where a message ends;
// both sides run on the same machine, so integers travel in the machine's own byte order.
//
//   request: u32 length | u8 op | i32 arg[6] | u32 dataLength | data
//   reply:   u32 length | i32 ret | i32 ibsta | i32 iberr | i64 ibcntl | u32 dataLength | data
#include <cstdint>
#include <string>

namespace sim {

// The environment variable through which the bench tells its library where the bus listens.
inline constexpr const char* kGpibSocketEnv = "OSTRA_SIM_GPIB_SOCKET";

enum class SimGpibOp : uint8_t {
    SendIFC = 1,
    FindLstn = 2,  // arg0 board, arg1 limit; data: u16 addresses ending in NOADDR
    Ibdev = 3,     // arg0..5 board, pad, sad, tmo, eot, eos
    Ibclr = 4,
    Ibwrt = 5,  // data: the bytes
    Ibrd = 6,   // arg1 byte count
    Ibonl = 7,  // arg1 on/off
};

// A frame larger than this is a broken peer, not a reply.
inline constexpr uint32_t kGpibMaxData = 1u << 20;

struct SimGpibRequest {
    SimGpibOp op = SimGpibOp::SendIFC;
    int32_t arg[6] = {0, 0, 0, 0, 0, 0};
    std::string data;
};

struct SimGpibReply {
    int32_t ret = 0;
    int32_t ibsta = 0;
    int32_t iberr = 0;
    int64_t ibcntl = 0;
    std::string data;
};

std::string EncodeRequest(const SimGpibRequest& request);
std::string EncodeReply(const SimGpibReply& reply);
// Decode one frame body (without its length word); false when it is malformed.
bool DecodeRequest(const std::string& body, SimGpibRequest& request);
bool DecodeReply(const std::string& body, SimGpibReply& reply);

// Blocking frame I/O on a connected socket. ReadFrame waits at most `timeoutMs` for the whole
// frame; both return false (with errno set) on failure, time-out or a closed peer.
bool WriteFrame(int fd, const std::string& frame);
bool ReadFrame(int fd, std::string& body, int timeoutMs);

}  // namespace sim
