#include "sim/module/SimModule.h"

#include <cctype>
#include <vector>

#include "sim/core/BenchContext.h"

namespace sim {
namespace {

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Splits at ';' outside quoted text.
std::vector<std::string_view> SplitCommands(std::string_view message)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '"')
            quoted = !quoted;
        if (message[i] == ';' && !quoted) {
            parts.push_back(message.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(message.substr(start));
    return parts;
}

}  // namespace

SimModule::SimModule(BenchContext& context, std::string section, std::string source)
    : m_context(context), m_section(std::move(section)), m_source(std::move(source))
{
    const Scenario& scenario = context.scenario();
    m_identity = scenario.Text(m_section, "identity");
    if (m_identity.empty()) {
        m_identity = scenario.Text(m_section, "maker", "Vantrel") + "," +
                     scenario.Text(m_section, "model", "OstraM230") + "," +
                     scenario.Text(m_section, "serial", "B000000") + ",FVER:" +
                     scenario.Text(m_section, "firmware", "5.6.14");
    }
    m_width = scenario.Text(m_section, "width", "136");
}

void SimModule::OnMessage(std::string_view message, std::string& reply)
{
    std::string answers;
    bool anyQuery = false;
    for (std::string_view part : SplitCommands(message)) {
        std::string_view command = Trim(part);
        if (command.empty())
            continue;
        bool query = command.back() == '?';
        if (query && anyQuery)
            answers += ';';
        size_t before = answers.size();
        if (!Handle(command, answers)) {
            m_context.transcript().Error(m_source, "unknown " +
                                                       std::string(query ? "query" : "command") +
                                                       ": " + std::string(command));
            if (query && anyQuery)
                answers.resize(before - 1);
            continue;
        }
        anyQuery = anyQuery || query;
    }
    if (anyQuery)
        reply += answers + "\n";
}

bool SimModule::Handle(std::string_view command, std::string& answers)
{
    std::string upper = Upper(command);
    if (upper == "*CLS")
        return true;
    if (upper == "*IDN?") {
        answers += m_identity;
        return true;
    }
    if (upper == "SYST:CONF:WIDT?" || upper == "SYSTEM:CONFIGURE:WIDTH?") {
        answers += m_width;
        return true;
    }
    return false;
}

}  // namespace sim
