#pragma once
// An instrument that speaks messages: the frame server hands it each message the program wrote
// to one of its sessions and sends back what it answers.
#include <string>
#include <string_view>

namespace sim {

class SimMessageDevice {
public:
    virtual ~SimMessageDevice() = default;
    // `message` is one complete message exactly as the program wrote it (the bytes of every write
    // up to the one that ended it; binary blocks intact, no end mark). Returns true when the
    // device answers, with the reply message's bytes appended to `reply` (a text reply ends in
    // its line feed, as an instrument's does; a reply may also be empty); false when the
    // message asks nothing (or the device does not answer). The frame server calls this one
    // message at a time per device, from its connection threads, under the device's own lock.
    virtual bool OnMessage(std::string_view message, std::string& reply) = 0;
};

}  // namespace sim
