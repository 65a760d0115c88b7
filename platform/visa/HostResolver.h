#pragma once
// Host names to IPv4 addresses for our TCP connections, within the caller's deadline. The
// system's resolver can wait far longer than any time-out of ours (a name server that does not
// answer), so a name is looked up on a worker thread and the caller stops waiting at its
// deadline; the lookup then finishes on its own and its answer is dropped. "localhost" and
// dotted IPv4 addresses need no lookup. Tests put a lookup of their own in place of the
// system's (getaddrinfo).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// Looks up one name; may block as long as it likes. `address` is in network byte order.
using HostLookup = std::function<bool(const std::string& host, uint32_t& address, std::string& error)>;

enum class ResolveResult { Ok, Failed, TimedOut };

// `deadline` == time_point::max() waits as long as the lookup takes.
ResolveResult ResolveHost(const std::string& host, std::chrono::steady_clock::time_point deadline,
                          uint32_t& address, std::string& error);

// Replaces the lookup for every later resolution; an empty one restores the system's.
void SetHostLookup(HostLookup lookup);

}  // namespace plat
