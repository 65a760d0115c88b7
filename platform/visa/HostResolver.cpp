/*
 * Tries the cheap answers first, "localhost" and then a dotted address, and starts a thread only
 * for a real name. That detached thread and the caller meet in a shared Lookup, whose lock guards
 * its fields and whose condition variable ends the wait. Which lookup runs is decided when the
 * resolution starts, so a later SetHostLookup does not affect one under way.
 */
#include "platform/visa/HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace plat {
namespace {

bool SystemLookup(const std::string& host, uint32_t& address, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0 || !found) {
        error = "unknown host '" + host + "': " + ::gai_strerror(result);
        return false;
    }
    // The cast holds because the hints ask for AF_INET only. The first address found is taken,
    // already in network byte order.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

std::mutex g_lookupLock;
HostLookup g_lookup;  // empty: the system's

// What the worker hands back; shared, since the caller may have stopped waiting.
struct Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    uint32_t address = 0;
    std::string error;
};

}  // namespace

void SetHostLookup(HostLookup lookup) {
    std::lock_guard lock(g_lookupLock);
    g_lookup = std::move(lookup);
}

ResolveResult ResolveHost(const std::string& host, std::chrono::steady_clock::time_point deadline,
                          uint32_t& address, std::string& error) {
    if (host == "localhost") {
        address = htonl(INADDR_LOOPBACK);
        return ResolveResult::Ok;
    }
    in_addr literal{};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) {
        address = literal.s_addr;
        return ResolveResult::Ok;
    }
    HostLookup lookup;
    {
        std::lock_guard lock(g_lookupLock);
        lookup = g_lookup ? g_lookup : HostLookup(SystemLookup);
    }
    auto state = std::make_shared<Lookup>();
    try {
        // Everything is captured by value: after a time-out the caller's `host` may be gone while
        // the lookup still runs.
        std::thread([state, lookup, host] {
            uint32_t found = 0;
            std::string why;
            // Runs without the state's lock. Holding it here would keep the caller past its
            // deadline, since a timed wait must take the lock again before it returns.
            bool ok = lookup(host, found, why);
            std::lock_guard lock(state->lock);
            state->finished = true;
            state->found = ok;
            state->address = found;
            state->error = why;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        error = "cannot look up '" + host + "': no thread for it";
        return ResolveResult::Failed;
    }
    std::unique_lock lock(state->lock);
    // The predicate covers a lookup that finished before the wait began, as well as spurious
    // wake-ups.
    auto finished = [&state] { return state->finished; };
    if (deadline == std::chrono::steady_clock::time_point::max())
        state->done.wait(lock, finished);
    else if (!state->done.wait_until(lock, deadline, finished)) {
        error = "looking up '" + host + "' took longer than the time-out";
        return ResolveResult::TimedOut;
    }
    if (!state->found) {
        error = state->error;
        return ResolveResult::Failed;
    }
    address = state->address;
    return ResolveResult::Ok;
}

}  // namespace plat
