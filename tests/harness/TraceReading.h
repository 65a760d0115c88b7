#pragma once
// Reading the scripted display's trace (one JSON object per line, platform/ui_scripted/TraceWriter.h)
// as a test needs it: a string field, the boxes shown, the texts a control showed, and the
// results pages of a wizard run with their titles, statuses and lines.
#include <optional>
#include <string>
#include <vector>

namespace harness {

// The decoded value of the string field `key` of one trace line; nullopt when there is none.
std::optional<std::string> TraceString(const std::string& line, const std::string& key);

// The texts of the message boxes in the trace, in the order they were shown.
std::vector<std::string> BoxTexts(const std::vector<std::string>& trace);

// The texts a control showed, in order (each text event of that control id).
std::vector<std::string> Texts(const std::vector<std::string>& trace, int controlId);
// Whether a text the control showed contains `part`.
bool Showed(const std::vector<std::string>& trace, int controlId, const std::string& part);
// Every title the wizard's pages showed, in order.
std::vector<std::string> Titles(const std::vector<std::string>& trace);

// One results page as it was left: its title, its status line and the lines of its text (CR LF
// ends taken off, trailing empty lines dropped), the first being the summary line of its first
// procedure.
struct SectionResult {
    std::string title;
    std::string status;
    std::vector<std::string> lines;
};
// The results pages of the run, in the order they ran (a page that ran a procedure: its status
// showed "Running").
std::vector<SectionResult> Sections(const std::vector<std::string>& trace);

}  // namespace harness
