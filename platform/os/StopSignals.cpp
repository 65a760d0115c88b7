/*
 * Turns stop signals into listener calls on an ordinary thread. The handler writes the signal's
 * number as one byte into a pipe; the watcher thread blocks on the other end and passes the number
 * to RequestStop, which records the first stop and calls the listeners under one lock. Polling
 * code reads the same recorded number without taking that lock.
 */
#include "platform/os/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "platform/os/Process.h"

namespace plat {
namespace {

std::atomic<int> g_stopSignal{0};
// Set by the handler alone, so that a second signal is known as one whatever the watcher did.
std::atomic<int> g_signalsSeen{0};
int g_wakeWrite = -1;

std::mutex& ListenerLock() {
    static std::mutex lock;
    return lock;
}

std::map<int, StopListener>& Listeners() {
    static std::map<int, StopListener> listeners;
    return listeners;
}

int g_nextListener = 1;

// Only what a handler may do: atomics, write(2) and the exit observer, which itself only writes.
void OnStopSignal(int number) {
    // The write below may change errno under the code that was interrupted, so its value is put
    // back at the end.
    const int saved = errno;
    if (g_signalsSeen.fetch_add(1) > 0)
        ExitProcessFromSignal(128 + number);
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] ssize_t written = ::write(g_wakeWrite, &byte, 1);
    errno = saved;
}

void Watch(int wakeRead) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(wakeRead, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        RequestStop(byte);
    }
}

}  // namespace

void InstallStopSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);

        int wake[2];
        if (::pipe2(wake, O_CLOEXEC) != 0)
            return;
        // Must be set before the handlers are installed, since a signal may arrive as soon as they
        // are.
        g_wakeWrite = wake[1];
        // The watcher lives as long as the process; it never holds anything the exit needs.
        std::thread(Watch, wake[0]).detach();
        struct sigaction stop {};
        stop.sa_handler = OnStopSignal;
        sigemptyset(&stop.sa_mask);
        // Lets system calls that can be restarted resume after the handler instead of failing with
        // EINTR.
        stop.sa_flags = SA_RESTART;
        for (int number : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(number, &stop, nullptr);
    });
}

int StopSignal() {
    return g_stopSignal.load();
}

int StopExitCode(int code) {
    const int number = StopSignal();
    return number != 0 ? 128 + number : code;
}

bool RequestStop(int number) {
    std::lock_guard<std::mutex> lock(ListenerLock());
    int none = 0;
    // The exchange succeeds only while the stored number is 0, so a later request leaves the first
    // number in place.
    if (number <= 0 || !g_stopSignal.compare_exchange_strong(none, number))
        return false;
    // The lock is held during the calls and is not recursive: a listener must not add or remove
    // listeners.
    for (auto& [id, listener] : Listeners())
        listener(number);
    return true;
}

int AddStopListener(StopListener listener) {
    std::lock_guard<std::mutex> lock(ListenerLock());
    const int id = g_nextListener++;
    if (const int number = StopSignal(); number != 0)
        listener(number);
    Listeners().emplace(id, std::move(listener));
    return id;
}

void RemoveStopListener(int id) {
    // Waits for a running round of listener calls, so the removed listener is not called by
    // RequestStop after this returns.
    std::lock_guard<std::mutex> lock(ListenerLock());
    Listeners().erase(id);
}

void ClearStopForTests() {
    g_stopSignal.store(0);
    g_signalsSeen.store(0);
}

}  // namespace plat
