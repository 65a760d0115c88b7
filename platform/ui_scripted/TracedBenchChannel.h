#pragma once
// A script's bench channel whose every exchange is a line of the trace (TraceWriter.h):
//   {"event":"bench","command":"cable module.0 section 0 = none","answer":"OK module.0 ..."}
// "answer" is what the bench said, its lines joined by line feeds (null when it said nothing);
// a step that failed adds "error" with the reason.
#include "platform/ui_scripted/BenchChannel.h"

namespace plat::scripted {

class TraceWriter;

class TracedBenchChannel final : public BenchChannel {
public:
    // Nothing is traced without `trace`; the commands go to `channel`, or to the channel the
    // environment names when it is null. Both are borrowed.
    explicit TracedBenchChannel(TraceWriter* trace, BenchChannel* channel = nullptr)
        : m_trace(trace), m_channel(channel) {}

    Result Send(const std::string& command, DWORD timeoutMs, std::string& answer) override;

private:
    TraceWriter* m_trace;
    BenchChannel* m_channel;
    EnvironmentBenchChannel m_environment;
};

}  // namespace plat::scripted
