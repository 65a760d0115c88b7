// The cost of our VISA layer: one query round trip ("*IDN?" written, its reply read) through
// viWrite/viRead against the same exchange over a bare socket, to the same frame server, in one
// run. Rounds alternate between the two so that drift of the machine hits both alike; the
// result is the ratio of the medians. Goal: at most 1.1.
//
// The process (the bench's server threads with it) runs on one CPU. Spread over several, each
// connection's round trip depends on where the scheduler happens to put its server thread
// (about 20 us beside the client, about 80 us when a wake-up crosses to an idle CPU), which
// would measure that placement instead of the layer.
//
//   visa_roundtrip_bench [rounds] [queries-per-round]
#include <sched.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/visa/TcpConnection.h"
#include "platform/visa/Visa.h"
#include "sim/Bench.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kScenario = R"(
[frame.0]
[module.0]
slot = 3
identity = Vantrel,OstraM230,B030117,FVER:5.6.14
)";
constexpr const char* kQuery = "*IDN?";
constexpr double kGoal = 1.1;

class BareSession {
public:
    bool Open(const std::string& address) {
        std::string host;
        uint16_t port = 0;
        if (!plat::TcpConnection::SplitHostPort(address, host, port))
            return false;
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0)
            return false;
        std::string open = "OPEN VXI0::3::INSTR\n";
        return ::send(m_fd, open.data(), open.size(), 0) == static_cast<ssize_t>(open.size()) &&
               ReadLine().starts_with("OK");
    }
    ~BareSession() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // One message in one data frame with the end flag, and one such frame back
    // (platform/visa/VisaProtocol.md), with nothing of our VISA layer in between.
    bool Query(const std::string& message, std::string& reply) {
        std::string frame = {'D', '\x01', 0, 0, 0, static_cast<char>(message.size())};
        frame += message;
        if (::send(m_fd, frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size()))
            return false;
        if (!Fill(6))
            return false;
        size_t length = 0;
        for (int i = 2; i < 6; ++i)
            length = (length << 8) | static_cast<unsigned char>(m_buffer[i]);
        if (m_buffer[0] != 'D' || m_buffer[1] != '\x01' || !Fill(6 + length))
            return false;
        reply = m_buffer.substr(6, length);
        m_buffer.erase(0, 6 + length);
        return true;
    }

private:
    // Receives until `count` bytes are buffered.
    bool Fill(size_t count) {
        while (m_buffer.size() < count) {
            char chunk[4096];
            ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
        return true;
    }

    // The answer to OPEN, a text line.
    std::string ReadLine() {
        for (;;) {
            size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end + 1);
                m_buffer.erase(0, end + 1);
                return line;
            }
            if (!Fill(m_buffer.size() + 1))
                return {};
        }
    }

    int m_fd = -1;
    std::string m_buffer;
};

bool VisaQuery(ViSession session, std::string& reply) {
    ViUInt32 count = 0;
    if (viWrite(session, reinterpret_cast<ViConstBuf>(kQuery), 5, &count) != VI_SUCCESS || count != 5)
        return false;
    char buffer[1024];
    if (viRead(session, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &count) != VI_SUCCESS)
        return false;
    reply.assign(buffer, count);
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Query>
bool TimeRound(int queries, Query query, double& microsecondsPerQuery, std::string& reply) {
    auto start = Clock::now();
    for (int i = 0; i < queries; ++i) {
        if (!query(reply))
            return false;
    }
    std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    microsecondsPerQuery = elapsed.count() / queries;
    return true;
}

void PinToOneCpu() {
    const int cpu = ::sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0)
        std::fprintf(stderr, "visa_roundtrip_bench: not pinned to one CPU; the figures vary more\n");
}

int Fail(const char* what) {
    std::fprintf(stderr, "visa_roundtrip_bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    PinToOneCpu();
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    int queries = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;

    char pattern[] = "/tmp/ostra-bench-visa.XXXXXX";
    if (!::mkdtemp(pattern))
        return Fail("cannot create a temporary directory");
    sim::Scenario scenario;
    std::string error;
    if (!scenario.Parse(kScenario, error))
        return Fail(error.c_str());
    int result = 0;
    {
        sim::Bench bench(scenario);
        if (!bench.Start(pattern, error))
            return Fail(error.c_str());
        bench.ApplyEnvironment();
        std::string address = *bench.context().config().Ini("OstraPlatform.ini", "Frame", "Local");

        ViSession rm = VI_NULL;
        ViSession session = VI_NULL;
        BareSession bare;
        if (viOpenDefaultRM(&rm) != VI_SUCCESS ||
            viOpen(rm, "VXI0::3::INSTR", VI_NULL, VI_NULL, &session) != VI_SUCCESS ||
            viSetAttribute(session, VI_ATTR_TMO_VALUE, 10000) != VI_SUCCESS)
            return Fail("cannot open the module through VISA");
        if (!bare.Open(address))
            return Fail("cannot open the module over a bare socket");

        auto visa = [session](std::string& reply) { return VisaQuery(session, reply); };
        auto socket = [&bare](std::string& reply) { return bare.Query(kQuery, reply); };
        std::string visaReply, bareReply;
        double ignored = 0;
        // Warm both paths (caches, the server's threads) before measuring.
        if (!TimeRound(queries, visa, ignored, visaReply) || !TimeRound(queries, socket, ignored, bareReply))
            return Fail("a query failed while warming up");
        if (visaReply != bareReply)
            return Fail("the two paths got different replies");

        std::vector<double> visaTimes, bareTimes;
        for (int round = 0; round < rounds; ++round) {
            double visaUs = 0, bareUs = 0;
            if (!TimeRound(queries, visa, visaUs, visaReply) ||
                !TimeRound(queries, socket, bareUs, bareReply))
                return Fail("a query failed");
            visaTimes.push_back(visaUs);
            bareTimes.push_back(bareUs);
        }
        const double visaMedian = Median(visaTimes);
        const double bareMedian = Median(bareTimes);
        const double ratio = visaMedian / bareMedian;
        std::printf("VISA query round trip, %d rounds of %d queries (medians), on one CPU\n", rounds,
                    queries);
        std::printf("%-40s %11s %11s %8s  %s\n", "exchange", "measured", "floor", "ratio", "goal");
        std::printf("%-40s %8.2f us %8.2f us %8.2f  <= %.1f %s\n", "*IDN? through VISA (bare socket)",
                    visaMedian, bareMedian, ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
        result = ratio <= kGoal ? 0 : 1;
        viClose(rm);
        bench.Stop();
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return result;
}
