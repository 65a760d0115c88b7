#pragma once
// One acquisition module in the bench's mainframe, as a message device. Its identity comes from
// its [module.N] section of the scenario:
//
//     identity = <maker>,<model>,<serial>,FVER:<firmware>   (the whole *IDN? reply), or the
//     maker / model / serial / firmware keys it is built from when identity is absent
//     width = 136       channels, the reply to SYST:CONF:WIDT?
//
// Commands and queries are matched case-insensitively; ';' joins several in one message. The
// bench is strict: an unknown command or query is a bench error, and an unknown query gets no
// reply (the program then sees a time-out).
#include <string>
#include <string_view>

#include "sim/core/SimMessageDevice.h"

namespace sim {

class BenchContext;

class SimModule : public SimMessageDevice {
public:
    // `section` is the module's scenario section ("module.0"); `source` names the module in the
    // transcript ("VXI0::3::INSTR").
    SimModule(BenchContext& context, std::string section, std::string source);

    void OnMessage(std::string_view message, std::string& reply) override;

    const std::string& Identity() const { return m_identity; }

private:
    // Handles one command of a message; appends a query's answer (without terminator) to
    // `answers` and returns false for an unknown one.
    bool Handle(std::string_view command, std::string& answers);

    BenchContext& m_context;
    std::string m_section;
    std::string m_source;
    std::string m_identity;
    std::string m_width;
};

}  // namespace sim
