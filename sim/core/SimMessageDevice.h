#pragma once
// An instrument that speaks messages: the frame server hands it each message the program wrote
// to one of its sessions and sends back what it answers.
#include <string>
#include <string_view>

namespace sim {

class SimMessageDevice {
public:
    virtual ~SimMessageDevice() = default;
    // `message` is one complete message as the program wrote it (without the end-of-message line
    // feed; binary blocks intact). Append the reply, if any, to `reply`, each reply message
    // ending in one line feed; append nothing when the message asks nothing (or the device does
    // not answer). The frame server calls this one message at a time per device, from its
    // connection threads, under the device's own lock.
    virtual void OnMessage(std::string_view message, std::string& reply) = 0;
};

}  // namespace sim
