#pragma once
// A loopback instrument for checking the transport: it answers every message with the message
// itself and a line feed, so a test can send any reply shape (blocks with line feeds inside,
// long texts) through the whole path. Scenario: [resource.N] device = echo.
#include "sim/core/SimMessageDevice.h"

namespace sim {

class SimEchoDevice : public SimMessageDevice {
public:
    bool OnMessage(std::string_view message, std::string& reply) override {
        reply.append(message);
        reply += '\n';
        return true;
    }
};

}  // namespace sim
