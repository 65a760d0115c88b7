#pragma once
// One acquisition module in the bench's mainframe, as a message device. Its [module.N] section
// of the scenario says what it is (all keys optional):
//
//     identity = <maker>,<model>,<serial>,FVER:<firmware>   (the whole *IDN? reply), or the
//                maker / model / serial / firmware keys it is built from when identity is absent
//     width = 136            channels, the reply to SYST:CONF:WIDT? (34 per probe)
//     weld = both            weld connectors present: both, left, right or none (default none);
//                            answered to SYST:CONF:WELD:RES? as BOTH, RIGHT (left connector
//                            only), LEFT (right connector only) or NONE
//     weld_reply = <text>    answers SYST:CONF:WELD:RES? with this text instead
//     weld_test_fail = 2,3   Tarn weld test positions that report FAIL
//     weld_cal_c = 60        the replies to weld calibration steps 13 (c), 8 (d), 9 (e) and
//     weld_cal_d = 10        14 (f); the defaults give an even value to send back, so a merged
//     weld_cal_e = 0         set calibrates
//     weld_cal_f = 0
//     weld_cal_odd = once    step 13 answers c + 2 (an odd value follows) on the first group of
//                            each calibration until the retry step 19 comes; "always" keeps it
//                            odd, "never" (default) never
//     weld_cal_fail_step = 5 that step answers -1 (a failing step)
//     block_fields = 29      fields of the STAT:FIN:BLOC? reply
//     (the merged deskew's keys are SimModuleMerge's)
//
// Faults on a module's replies, in [fault.N] sections with target = module:
//
//     module = module.0      the module's section
//     kind = reply           the reply becomes `reply` (a non-number, an identity without
//                            commas, ...); kind = long pads the reply with blanks to `length`
//                            bytes (default 2000), longer than the program's read buffer; a
//                            line feed ends the reply, unless `reply` is quoted: then the reply
//                            is exactly its bytes (reply = "12 \r\n"; reply = "" for none)
//     match = *IDN?          messages starting with this text (any case); empty: every query
//     reply = <text>
//     after = 0              matching replies that pass normally first
//     count = 0              replies affected; 0: all from then on
//
// Commands and queries are matched case-insensitively; ';' joins several in one message, and a
// command without a leading ':' continues in the subsystem of the one before. The bench is
// strict: an unknown or malformed command or query is a bench error, and such a query gets no
// reply (the program then sees a time-out), as a real module would. So is a well-formed command
// the module's family does not take: PROBE:MAP on a Tarn module, SYST:CONF:AOUT on the older
// families, a Tarn per-probe command naming a probe beyond the module's width.
//
// The module's concerns live in parts, each with its own commands and scenario keys:
// SimModuleCabling (probe connectors and their headers), SimComparator (the channels' threshold
// comparators), SimInputResistance (how the channels load the fixture's stimulus),
// SimModuleSetup (how the next acquisition is set up), SimModuleAcquisition (acquisitions and
// their read-back), SimReferenceClock (the reference clock and what drives the deskew signals),
// SimModuleCalibration (the calibration store, with the older generations' threshold steps in
// SimThresholdSteps), SimModuleAlignment (the channels' skews and their alignment) and
// SimModuleMerge (merged deskew). The modules of a frame meet on a SimBackplane, where a merged
// set's deskew clock reaches every module of the set. After every message the module tells the
// world how the MIC cables plugged into it load the stimulus (SimWorld::PublishMicLoads), so the
// multimeter reads the node of the module it last heard from.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/SimMessageDevice.h"
#include "sim/module/SimBackplane.h"
#include "sim/module/SimChannelMap.h"
#include "sim/module/SimComparator.h"
#include "sim/module/SimInputResistance.h"
#include "sim/module/SimModuleAcquisition.h"
#include "sim/module/SimModuleCabling.h"
#include "sim/module/SimModuleAlignment.h"
#include "sim/module/SimModuleCalibration.h"
#include "sim/module/SimModuleMerge.h"
#include "sim/module/SimModuleSetup.h"
#include "sim/module/SimReferenceClock.h"
#include "sim/module/SimScpi.h"

namespace sim {

class BenchContext;
class Scenario;
class ScenarioKeys;

class SimModule : public SimMessageDevice {
public:
    // `section` is the module's scenario section ("module.0"); `source` names the module in the
    // transcript ("VXI0::3::INSTR").
    SimModule(BenchContext& context, std::string section, std::string source);

    // The keys the module and its parts read: of [module.N] (and [resource.N] that is a
    // module), of [cabling.N], and of its faults (target = module).
    static void DeclareKeys(ScenarioKeys& keys);

    bool OnMessage(std::string_view message, std::string& reply) override;

    // What may change while the bench runs: the module's cabling (its probe connectors and merge
    // cables) and its faults. Read takes them
    // from the bench's scenario as it is then (recording its problems in it), without touching
    // the module; Take puts them in place, under the frame server's lock of the module. The fault
    // `restarted` (a section set anew) counts its replies from 0; the others keep their counts.
    struct Live;
    Live Read(const Scenario& scenario) const;
    void Take(const Live& live, const std::string& restarted);

    const std::string& Identity() const { return m_identity; }
    const SimChannelMap& Channels() const { return m_channels; }
    const SimModuleCabling& Cabling() const { return *m_cabling; }
    const SimComparator& Comparator() const { return *m_comparator; }
    const SimInputResistance& InputResistance() const { return *m_inputResistance; }
    const SimModuleSetup& Setup() const { return *m_setup; }
    const SimModuleAcquisition& Acquisition() const { return *m_acquisition; }
    const SimModuleCalibration& Calibration() const { return *m_calibration; }
    const SimModuleAlignment& Alignment() const { return *m_alignment; }
    const SimModuleMerge& Merge() const { return *m_merge; }

    // Joins the frame's backplane at `slot` of `frame` ("local/frame.0"), where the modules of a
    // merged set see each other's deskew clock and test fixtures.
    void JoinBackplane(SimBackplane& backplane, const std::string& frame, int slot);

    // State a test may look at (under the frame server's device lock, or after the bench stopped).
    int WeldPosition() const { return m_weldPosition; }
    int WeldCards() const { return m_weldCards; }
    bool Calibrating() const { return m_calibrating; }
    // The last value received per "position,group" ("LEFT,BIN").
    const std::map<std::string, long>& ScpvValues() const { return m_scpv; }

private:
    struct Fault {
        std::string section;
        bool pad = false;
        bool exact = false;  // the reply is exactly `reply` (padded), without a line feed added
        std::string match;
        std::string reply;
        size_t length = 2000;
        int after = 0;
        int count = 0;
        int seen = 0;
    };
    enum class OddMode { Never, Once, Always };

    using Handler = bool (SimModule::*)(std::string_view args, std::string& answer);
    struct Command {
        const char* header;
        Handler handler;
    };
    static const Command kCommands[];

    // The message's commands and the reply to its queries; false when it has none.
    bool Answer(std::string_view message, std::string& reply);
    // Handles one command of a message; appends a query's answer (without terminator) to
    // `answer`. False for an unknown, malformed or refused one, with `why` saying which and
    // `refusal` why a well-formed one is not this module's.
    bool Handle(const SimCommand& command, std::string& answer, std::string& why, std::string& refusal);
    std::vector<SimModulePart*> Parts() const;
    // Alters the answers as a fault says; true when they then are the exact reply.
    bool ApplyFaults(std::string_view message, std::string& answers);
    std::vector<Fault> ReadFaults(const Scenario& scenario) const;
    // What SYST:CONF:WELD:RES? answers for the merge cables `scenario` gives the module.
    std::string WeldReplyOf(const Scenario& scenario) const;
    // What the module shows its neighbours, and showing it.
    SimCard Card() const;
    void Publish();

    bool Nothing(std::string_view args, std::string& answer);
    bool Identify(std::string_view args, std::string& answer);
    bool OperationComplete(std::string_view args, std::string& answer);
    bool Reset(std::string_view args, std::string& answer);
    bool Width(std::string_view args, std::string& answer);
    bool WeldConnectors(std::string_view args, std::string& answer);
    bool WeldMode(std::string_view args, std::string& answer);
    bool WeldTest(std::string_view args, std::string& answer);
    bool WeldCalInit(std::string_view args, std::string& answer);
    bool WeldCalFinish(std::string_view args, std::string& answer);
    bool WeldCalStep(std::string_view args, std::string& answer);
    bool WeldCalScpv(std::string_view args, std::string& answer);
    bool BlockStatus(std::string_view args, std::string& answer);
    bool Clear(std::string_view args, std::string& answer);
    bool ProbeMap(std::string_view args, std::string& answer);
    bool AnalogOutput(std::string_view args, std::string& answer);

    BenchContext& m_context;
    std::string m_section;
    std::string m_source;
    std::string m_identity;
    std::string m_width;
    std::string m_weld;     // the weld connectors with a merge cable, as the scenario writes them
    bool m_tarn = false;    // the newest generation, by its model code
    std::string m_refusal;  // set by a handler of kCommands that refuses its command
    std::string m_weldReply;
    std::vector<int> m_weldTestFail;
    long m_calC = 60;
    long m_calD = 10;
    long m_calE = 0;
    long m_calF = 0;
    OddMode m_oddMode = OddMode::Never;
    int m_failStep = 0;
    int m_blockFields = 29;
    std::vector<Fault> m_faults;

    SimChannelMap m_channels;
    std::unique_ptr<SimModuleCabling> m_cabling;
    std::unique_ptr<SimComparator> m_comparator;
    std::unique_ptr<SimInputResistance> m_inputResistance;
    std::unique_ptr<SimReferenceClock> m_clock;
    std::unique_ptr<SimModuleSetup> m_setup;
    std::unique_ptr<SimModuleAcquisition> m_acquisition;
    std::unique_ptr<SimModuleCalibration> m_calibration;
    std::unique_ptr<SimModuleAlignment> m_alignment;
    std::unique_ptr<SimModuleMerge> m_merge;
    SimBackplane* m_backplane = nullptr;
    int m_backplaneId = -1;
    std::string m_frame;
    int m_slot = 0;

    int m_weldPosition = 0;
    int m_weldCards = 0;
    bool m_calibrating = false;
    bool m_oddPending = false;
    unsigned m_blockCounter = 0;
    std::map<std::string, long> m_scpv;
};

struct SimModule::Live {
    std::string weld;
    std::string weldReply;
    SimModuleCabling::Connectors connectors;
    SimComparator::StuckChannels stuck;
    SimComparator::ErrorFaults comparatorErrors;
    SimInputResistance::Faults inputResistance;
    SimReferenceClock::Setting clock;
    SimModuleAlignment::Faults alignment;
    std::vector<Fault> faults;
};

}  // namespace sim
