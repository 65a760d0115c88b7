// The bench's GPIB server under churn: CYCLES connect/close cycles from a local client (35000 by
// default), then HELD connections held open at once (3000), against the process's footprint
// before them: its virtual size, its memory maps and its threads must come back where they were
// (goals: at most 256 MiB more, room for the C library's arenas of 64 MiB that threads bring
// once; at most 50 maps more; the same threads), and a program's connection must be served
// afterwards. Before the server joined its threads as they ended, 35000 cycles took the
// bench to the machine's limit of memory maps.
//
//   gpib_churn_bench [CYCLES] [HELD]
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/core/BenchTranscript.h"
#include "sim/gpiblib/SimGpibWire.h"
#include "sim/meters/SimGpibBus.h"
#include "sim/meters/SimGpibDevice.h"
#include "sim/meters/SimGpibServer.h"

namespace {

class EchoDevice : public sim::SimGpibDevice {
public:
    EchoDevice() : SimGpibDevice(9, 0) {}

protected:
    void Command(const std::string& command) override { Respond(command + "\n"); }
};

int Connect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Footprint {
    long vmSizeKb = 0;
    long threads = 0;
    long maps = 0;
};

Footprint Measure() {
    Footprint footprint;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0)
            footprint.vmSizeKb = std::stol(line.substr(7));
        if (line.rfind("Threads:", 0) == 0)
            footprint.threads = std::stol(line.substr(8));
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        ++footprint.maps;
    return footprint;
}

bool WaitAllEnded(sim::SimGpibServer& server) {
    for (int i = 0; i < 30000; ++i) {
        if (server.OpenConnections() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// ibdev, ibwrt "*IDN?", ibrd: what a program's first exchange does.
bool ProgramServed(const std::string& path) {
    const int fd = Connect(path);
    if (fd < 0)
        return false;
    auto call = [fd](sim::SimGpibRequest request, sim::SimGpibReply& reply) {
        std::string body;
        return sim::WriteFrame(fd, sim::EncodeRequest(request)) && sim::ReadFrame(fd, body, 10000) &&
               sim::DecodeReply(body, reply);
    };
    sim::SimGpibRequest open;
    open.op = sim::SimGpibOp::Ibdev;
    int32_t args[6] = {0, 9, 0, 12, 1, 0};
    std::memcpy(open.arg, args, sizeof args);
    sim::SimGpibReply reply;
    bool ok = call(open, reply) && reply.ret >= 0;
    const int ud = reply.ret;
    sim::SimGpibRequest write;
    write.op = sim::SimGpibOp::Ibwrt;
    write.arg[0] = ud;
    write.data = "*IDN?";
    ok = ok && call(write, reply);
    sim::SimGpibRequest read;
    read.op = sim::SimGpibOp::Ibrd;
    read.arg[0] = ud;
    read.arg[1] = 100;
    ok = ok && call(read, reply) && reply.data == "*IDN?\n";
    ::close(fd);
    return ok;
}

void Row(const char* what, const Footprint& f) {
    std::printf("%-34s %10ld KiB %8ld maps %6ld threads\n", what, f.vmSizeKb, f.maps, f.threads);
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 35000;
    const int held = argc > 2 ? std::atoi(argv[2]) : 3000;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    char dir[] = "/tmp/gpib-churn.XXXXXX";
    if (!::mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string path = std::string(dir) + "/gpib.sock";
    sim::BenchTranscript transcript;
    sim::SimGpibBus bus;
    bus.SetTranscript(&transcript);
    bus.Attach(std::make_unique<EchoDevice>());
    sim::SimGpibServer server(bus);
    std::string error;
    if (!server.Start(path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // What stays for good once the first connections have come and gone (the allocator's arenas).
    for (int i = 0; i < 200; ++i)
        ::close(Connect(path));
    WaitAllEnded(server);
    const Footprint before = Measure();

    const auto started = std::chrono::steady_clock::now();
    int failed = 0;
    for (int i = 0; i < cycles; ++i) {
        const int fd = Connect(path);
        failed += fd < 0 ? 1 : 0;
        ::close(fd);
    }
    const bool churnEnded = WaitAllEnded(server);
    const double churnSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const Footprint afterChurn = Measure();

    std::vector<int> crowd;
    for (int i = 0; i < held; ++i)
        crowd.push_back(Connect(path));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Footprint whileHeld = Measure();
    const size_t served = server.OpenConnections();
    for (int fd : crowd)
        ::close(fd);
    const bool crowdEnded = WaitAllEnded(server);
    const Footprint after = Measure();
    const bool programServed = ProgramServed(path);
    server.Stop();
    ::unlink(path.c_str());
    ::rmdir(dir);

    std::printf("GPIB server churn: %d connect/close cycles in %.1f s (%d connects failed), then %d held "
                "(%zu served at once, the rest refused)\n\n",
                cycles, churnSeconds, failed, held, served);
    Row("before", before);
    Row("after the cycles", afterChurn);
    Row("while the connections are held", whileHeld);
    Row("after", after);
    const long grownKb = after.vmSizeKb - before.vmSizeKb;
    const long grownMaps = after.maps - before.maps;
    const bool flat = grownKb <= 256 * 1024 && grownMaps <= 50 && after.threads == before.threads &&
                      whileHeld.vmSizeKb - before.vmSizeKb <= 512 * 1024;
    std::printf("\ngrown by %ld KiB and %ld maps, %+ld threads (goals: at most 262144 KiB and 50 maps, no "
                "thread; while held at most 524288 KiB); every connection ended: %s; a program served "
                "afterwards: %s\n",
                grownKb, grownMaps, after.threads - before.threads, churnEnded && crowdEnded ? "yes" : "no",
                programServed ? "yes" : "no");
    return flat && churnEnded && crowdEnded && programServed ? 0 : 1;
}
