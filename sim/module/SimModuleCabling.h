#pragma once
// What is plugged into a bench module's probe connectors, and the headers the connectors report
// ("SYST:CONF:PROB:HEAD? <probe>"). A [cabling.N] section of the scenario names the module and
// sets each probe section's connector (all keys optional; unset connectors are empty):
//
//     [cabling.0]
//     module = module.0
//     section.0 = mic 0               the fixture board's MIC0 cable (the number defaults to
//                                     the section); reported as a probe header of model "MIC"
//     section.1 = probe QX-41 B012345 a probe: its model name and serial number
//     section.2 = fixture QX4X        a deskew test fixture, "DK" and its companion (none: the
//                                     manufacturing fixture "DK")
//     section.3 = none
//     id.1 = 1                        the header's first number (default 1)
//     cal_date.2 = 2024-01-15         a test fixture's calibration date, status (0 = valid),
//     cal_status.2 = 0                pulse delay value and threshold in volts
//     cal_value.2 = 120
//     threshold.2 = 0.75
//     header.3 = 1,5,PM,B1,a,b,c,1,2,3,4,5,6,7   the whole reply instead, taken as written
//
// Header replies are unquoted fields: "0" for nothing; "1,id,model,serial,t3,t4,t5,v1..v7" for a
// probe (14 fields); "10,id,DK<companion>,t2,t3,t4,date,status,value,threshold" for a test
// fixture (10 fields). A connector the module does not have reports "0".
//
// Faults, in [fault.N] sections with target = module, module = <its section>, kind = header,
// section = <probe section> and header = one of
//     missing-field   the reply loses its model (or fixture name) field
//     bad-status      the status field reads 7
//     wrong-length    the reply carries one field more
#include <array>
#include <string>

#include "sim/module/SimModulePart.h"

namespace sim {

class BenchContext;
class Scenario;

class SimModuleCabling : public SimModulePart {
public:
    enum class Plug { None, Mic, Probe, Fixture };

    // The outputs of a deskew test fixture, as SYST:CONF:PROB:DESK sets them.
    struct FixtureOutputs {
        bool deskew = false;
        bool polarity = false;
        long delay = 0;
    };
    struct Connector {
        Plug plug = Plug::None;
        int mic = -1;
        std::string written = "none";  // the section.K value, for the transcript
        std::string reply = "0";
        std::string fault;  // a header fault, applied to `reply`
        FixtureOutputs outputs;
        std::string model;          // a probe's model name
        std::string companion;      // a test fixture's companion ("" for the manufacturing one)
        double thresholdVolts = 0;  // a test fixture's threshold
    };
    using Connectors = std::array<Connector, 4>;

    SimModuleCabling(BenchContext& context, const std::string& moduleSection, const std::string& source,
                     int probes);

    std::optional<bool> Handle(const SimCommand& command, std::string& answer) override;
    void Reset() override;

    // The connectors as `scenario` cables them, with its header faults; its problems are
    // recorded in it.
    Connectors Read(const Scenario& scenario) const;
    // Puts connectors read from the bench's scenario in place while the bench runs (under the
    // module's lock): each connector that changed is an event of the transcript and starts with
    // its outputs off.
    void Take(const Connectors& connectors);

    Plug PlugAt(int section) const;
    // The fixture MIC cable in a section, or -1.
    int MicAt(int section) const;
    // The reply to the header query of `section`.
    std::string HeaderReply(int section) const;

    const FixtureOutputs& FixtureOutputsAt(int section) const {
        return m_connectors[size_t(section)].outputs;
    }
    // What is plugged into `section` (an empty connector beyond the module's width).
    const Connector& ConnectorAt(int section) const;

private:
    void ReadCabling(const Scenario& scenario, const std::string& cablingSection,
                     Connectors& connectors) const;
    void ReadFaults(const Scenario& scenario, Connectors& connectors) const;
    bool HeaderQuery(const SimCall& call, std::string& answer);
    bool TestFixture(const SimCall& call, std::string& answer);

    static const SimHandler<SimModuleCabling> kHandlers[];

    BenchContext& m_context;
    std::string m_moduleSection;
    std::string m_source;
    int m_probes;
    Connectors m_connectors;
};

}  // namespace sim
