#pragma once
// What a script's "bench" statement reaches: the control channel of the virtual bench the
// program runs on, through which a script does what a technician's hands do between two
// instruction pages (moves a probe, sets a fault). The bench names its channel in the
// environment it prepares for the program (OSTRA_BENCH_CONTROL); without a bench there is none,
// and the statement fails its step.
#include <string>

#include "platform/os/WinTypes.h"
#include "platform/ui_scripted/Result.h"

namespace plat::scripted {

class BenchChannel {
public:
    virtual ~BenchChannel() = default;
    // Sends one command and waits at most `timeoutMs` for the bench's answer: its lines, the
    // status line ("OK ..." or "ERR <reason>") last; empty when the bench said nothing. Fails
    // with the reason when no channel is named, the bench cannot be reached, or it refused the
    // command (the reason is then the bench's).
    virtual Result Send(const std::string& command, DWORD timeoutMs, std::string& answer) = 0;
};

// The channel OSTRA_BENCH_CONTROL names (a local socket).
class EnvironmentBenchChannel final : public BenchChannel {
public:
    static constexpr const char* kVariable = "OSTRA_BENCH_CONTROL";

    Result Send(const std::string& command, DWORD timeoutMs, std::string& answer) override;
};

}  // namespace plat::scripted
