/*
 * Keeps the single frame session of the process in one mutex-guarded state. Opening closes an
 * earlier session, resolves the host name to an address through the configuration, greets the
 * frame server, and only then records the session and points the VISA layer at that server.
 * Closing resets both the state and the VISA selection. The query functions read the same state,
 * and a failed open leaves its reason there for the status dialog.
 */
#include "platform/frame/OstraFrame.h"

#include <arpa/inet.h>

#include <cstring>
#include <mutex>

#include "platform/os/Locale.h"
#include "platform/visa/FrameServerClient.h"
#include "platform/visa/TcpConnection.h"
#include "platform/visa/VisaConfig.h"

namespace {

enum FrameError {
    FrameOk = 0,
    FrameNotConfigured = 1,
    FrameUnreachable = 2,
    FrameBadSetup = 3,
    FrameBadArgument = 4,
};

// An active value of 0 means no session, so handles count up from 1. The other session fields
// describe a session only while active is non-zero; lastError outlives a failed open.
struct FrameState {
    std::mutex lock;
    int active = 0;
    int nextHandle = 1;
    bool offline = false;
    int frameCount = 1;
    std::string server;
    std::string lastError;
    plat::TcpConnection connection;
};

FrameState& State() {
    static FrameState state;
    return state;
}

std::string Trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// Closes the active session; called with the state locked.
void CloseActive(FrameState& state) {
    state.connection.Close();
    state.active = 0;
    state.offline = false;
    state.frameCount = 1;
    state.server.clear();
    // An empty address drops the closed session's server from the VISA layer, which would
    // otherwise keep using it.
    plat::SelectVisaFrameServer("");
}

}  // namespace

namespace plat {

std::vector<std::string> OstraFrameKnownHosts() {
    std::vector<std::string> hosts;
    std::string list = ReadPlatformString("Frame", "Hosts");
    size_t start = 0;
    // A list of "lab2, ,bench-7" gives lab2 and bench-7: the blank middle piece trims to nothing
    // and is skipped. With a trailing comma, start equals the list size, where substr still
    // validly returns an empty piece.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string name = Trim(list.substr(start, comma == std::string::npos ? comma : comma - start));
        if (!name.empty())
            hosts.push_back(name);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return hosts;
}

bool OstraFrameServerAddress(const std::string& hostName, std::string& address, std::string& error) {
    std::string host = Trim(hostName);
    // A configured entry wins over reading the name as an address: "lab2" looks up Host.lab2, and
    // a blank name looks up Local.
    address = ReadPlatformString("Frame", host.empty() ? "Local" : ("Host." + host).c_str());
    if (!address.empty())
        return true;
    // A typed "address:port" reaches a frame server that is not in the list.
    std::string ip;
    uint16_t port = 0;
    in_addr parsed{};
    if (!host.empty() && TcpConnection::SplitHostPort(host, ip, port) &&
        ::inet_pton(AF_INET, ip.c_str(), &parsed) == 1) {
        address = host;
        return true;
    }
    error = host.empty() ? "No frame server is configured for the local frame ([Frame] Local in "
                           "OstraPlatform.ini)."
                         : "No frame server is configured for host \"" + host + "\" ([Frame] Host." + host +
                               " in OstraPlatform.ini).";
    return false;
}

std::string OstraFrameLastError() {
    FrameState& state = State();
    std::lock_guard lock(state.lock);
    return state.lastError;
}

std::string OstraFrameActiveServer() {
    FrameState& state = State();
    std::lock_guard lock(state.lock);
    return state.server;
}

}  // namespace plat

int OstraNumControllers() {
    FrameState& state = State();
    std::lock_guard lock(state.lock);
    // An off-line session counts as one frame, the same as no session.
    return state.active != 0 && !state.offline ? state.frameCount : 1;
}

int OstraFrameGetFindString(int controller, char* buffer, int size) {
    if (!buffer || size <= 0)
        return FrameBadArgument;
    // Cleared before the checks, so that the later failures leave an empty string in the buffer.
    buffer[0] = '\0';
    // OstraNumControllers takes the state lock itself; the mutex is not recursive, so this
    // function must not hold it here.
    if (controller < 0 || controller >= OstraNumControllers())
        return FrameBadArgument;
    std::string expression = plat::FormatC("VXI%d::?*::INSTR", controller);
    // Controller 0 gives "VXI0::?*::INSTR", 15 characters, so the buffer needs 16 bytes; a shorter
    // one is refused rather than given a cut expression.
    if (expression.size() + 1 > static_cast<size_t>(size))
        return FrameBadArgument;
    std::memcpy(buffer, expression.c_str(), expression.size() + 1);
    return FrameOk;
}

int Is_OfflineSession() {
    FrameState& state = State();
    std::lock_guard lock(state.lock);
    return state.active != 0 && state.offline ? 1 : 0;
}

int OstraFrameOpen(int* session, const char* hostName, ApplicationID appId, int offline) {
    FrameState& state = State();
    // Held until the function returns, including the exchange with the server, so the query
    // functions wait until the attempt has ended.
    std::lock_guard lock(state.lock);
    if (session)
        *session = 0;
    // The old session goes before the new one is tried, so a failed open leaves no session at all.
    if (state.active != 0)
        CloseActive(state);
    state.lastError.clear();
    if (offline) {
        // The server address stays empty and the VISA layer is not pointed at any server.
        state.active = state.nextHandle++;
        state.offline = true;
        if (session)
            *session = state.active;
        return FrameOk;
    }
    std::string name = hostName ? hostName : "";
    std::string address;
    // The lookup writes its message straight into the state; it takes no lock of its own, so
    // calling it with the lock held cannot block.
    if (!plat::OstraFrameServerAddress(name, address, state.lastError))
        return FrameNotConfigured;
    uint32_t timeoutMs = 0;
    if (!plat::ReadPlatformNumber("Frame", "ConnectTimeout", plat::kVisaDefaultConnectTimeoutMs, 1, 600000,
                                  timeoutMs)) {
        state.lastError = "[Frame] ConnectTimeout in OstraPlatform.ini is not a number of "
                          "milliseconds from 1 to 600000.";
        return FrameBadSetup;
    }
    int frames = 0;
    std::string error;
    if (!plat::FrameServerClient::Hello(address, appId, timeoutMs, state.connection, frames, error)) {
        state.connection.Close();
        state.lastError = "The frame server of " +
                          (name.empty() ? std::string("the local frame") : "host \"" + name + "\"") +
                          " cannot be reached: " + error;
        return FrameUnreachable;
    }
    // The handle is assigned only after the server has answered, so active is never non-zero for a
    // session that failed.
    state.active = state.nextHandle++;
    state.offline = false;
    // A reported count below 1 becomes 1, which keeps controller 0 valid for
    // OstraFrameGetFindString.
    state.frameCount = frames > 0 ? frames : 1;
    state.server = address;
    plat::SelectVisaFrameServer(address);
    if (session)
        *session = state.active;
    return FrameOk;
}

int OstraFrameGetActiveSession() {
    FrameState& state = State();
    std::lock_guard lock(state.lock);
    return state.active;
}

int OstraFrameClose(int session) {
    FrameState& state = State();
    std::lock_guard lock(state.lock);
    // The test for 0 is needed because active is also 0 when nothing is open, and the comparison
    // alone would then accept it.
    if (session == 0 || session != state.active)
        return FrameBadArgument;
    CloseActive(state);
    return FrameOk;
}
