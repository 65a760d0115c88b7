#pragma once
// The bench's control channel: a Unix-domain socket in its private directory (which only its
// user may enter), served on one thread of its own. Each line a client sends is one command for
// SimControl; the answer is zero or more lines and a status line, "OK ..." or "ERR <reason>"
// (sim/README.md, "The control channel").
//
// Only the bench's own user is served: a peer of another user (SO_PEERCRED) is refused even
// where the directory lets it reach the socket. What one client can take of the channel is
// bounded, as with the frame server: a few connections at once, a request line of at most
// 1024 bytes, and an idle bound (on the machine's real clock) after which a silent connection is
// closed. Each refusal is answered with an ERR line where a client may still read it, closes the
// connection and is a bench error ("control ! ...").
#include <chrono>
#include <list>
#include <string>
#include <thread>

namespace sim {

// The environment variable that names the channel to the program the bench runs, and the
// socket's name in the private directory.
inline constexpr const char* kControlSocketEnv = "OSTRA_BENCH_CONTROL";
inline constexpr const char* kControlSocketName = "control.sock";

class BenchTranscript;
class SimControl;

struct SimControlLimits {
    static constexpr size_t kMaxConnections = 8;
    static constexpr size_t kMaxRequestBytes = 1024;
    static constexpr int kIdleMs = 10000;
    static constexpr int kSendTimeoutMs = 2000;

    size_t maxConnections = kMaxConnections;
    size_t maxRequestBytes = kMaxRequestBytes;
    int idleMs = kIdleMs;  // without a complete request line
    int sendTimeoutMs = kSendTimeoutMs;
};

class SimControlServer {
public:
    SimControlServer(SimControl& control, BenchTranscript& transcript);
    ~SimControlServer();
    SimControlServer(const SimControlServer&) = delete;
    SimControlServer& operator=(const SimControlServer&) = delete;

    // Before Start: other bounds (tests shorten them).
    void SetLimits(const SimControlLimits& limits) { m_limits = limits; }

    // Listens at `path` (the socket only its owner may use) and starts serving.
    [[nodiscard]] bool Start(const std::string& path, std::string& error);
    void Stop();
    const std::string& Path() const { return m_path; }

private:
    struct Connection {
        int fd = -1;
        std::string buffer;
        bool answered = false;  // it has had an answer
        std::chrono::steady_clock::time_point idleSince;
    };

    void Run();
    void Accept();
    // False when the connection is to close.
    bool Serve(Connection& connection);
    // Tells the client why (an ERR line), closes the connection; a bench error.
    void Refuse(int fd, const std::string& why);
    static bool Send(int fd, const std::string& text);

    SimControl& m_control;
    BenchTranscript& m_transcript;
    SimControlLimits m_limits;
    std::string m_path;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
    std::list<Connection> m_connections;  // the serving thread's own
};

}  // namespace sim
