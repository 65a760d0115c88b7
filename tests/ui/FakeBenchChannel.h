#pragma once
// A stand-in for the virtual bench's control channel, for tests of the script's "bench"
// statement without a bench: a local socket that answers each command line with what `answer`
// says (the lines it returns, the status line last) and keeps the commands it received. The
// environment names it (OSTRA_BENCH_CONTROL) while it lives, as the bench does for its program.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace uitest {

class FakeBenchChannel {
public:
    using Answer = std::function<std::string(const std::string& command)>;

    explicit FakeBenchChannel(Answer answer) : m_answer(std::move(answer)) {
        const std::string path = m_dir.File("control.sock");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 4) != 0) {
            ADD_FAILURE() << "cannot listen at " << path;
            return;
        }
        m_env = std::make_unique<testsupport::ScopedEnv>("OSTRA_BENCH_CONTROL", path);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeBenchChannel() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    FakeBenchChannel(const FakeBenchChannel&) = delete;
    FakeBenchChannel& operator=(const FakeBenchChannel&) = delete;

    std::vector<std::string> Commands() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }

private:
    void Serve() {
        while (!m_stop) {
            pollfd ready{m_listen, POLLIN, 0};
            if (::poll(&ready, 1, 20) != 1)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::string line;
            char c = 0;
            while (line.size() < 4096 && ::recv(fd, &c, 1, 0) == 1 && c != '\n')
                line += c;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_commands.push_back(line);
            }
            const std::string answer = m_answer(line);
            [[maybe_unused]] const ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    testsupport::TempDir m_dir{"ostra-fake-bench"};
    Answer m_answer;
    int m_listen = -1;
    std::unique_ptr<testsupport::ScopedEnv> m_env;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<std::string> m_commands;
};

}  // namespace uitest
