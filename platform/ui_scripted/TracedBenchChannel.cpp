/*
 * Passes each bench command to the channel set, or to the environment's when none is, then traces
 * command and answer as one line.
 */
#include "platform/ui_scripted/TracedBenchChannel.h"

#include "platform/ui_scripted/TraceWriter.h"

namespace plat::scripted {

Result TracedBenchChannel::Send(const std::string& command, DWORD timeoutMs, std::string& answer) {
    BenchChannel& channel = m_channel ? *m_channel : m_environment;
    Result result = channel.Send(command, timeoutMs, answer);
    if (!m_trace)
        return result;
    // Trimmed on a copy: the caller still gets the line ends.
    std::string said = answer;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    // Null means an empty answer; one of only line ends gives "".
    std::string members =
        "\"event\":\"bench\",\"command\":" + TraceWriter::Quote(command.c_str()) +
        ",\"answer\":" + (answer.empty() ? std::string("null") : TraceWriter::Quote(said.c_str()));
    if (!result)
        members += ",\"error\":" + TraceWriter::Quote(result.error().c_str());
    m_trace->Write(members);
    return result;
}

}  // namespace plat::scripted
