/*
 * Turns the display's trace lines back into what a user would have seen. Lines are picked by plain
 * substring search, not by a JSON parser, so the code depends on the writer's compact field
 * layout. The string decoder serves the other readers, which filter the trace by event or control
 * id and keep its order. The reader of results pages goes further and tracks title, status and
 * text events as a small state machine.
 */
#include "tests/harness/TraceReading.h"

#include "resources/dialogs/WizardPageTemplates.h"

namespace harness {
namespace {

// The comma after the number keeps id 10 from matching id 100. It also means that the id must not
// be the last field of its object.
bool IsTextOf(const std::string& line, int controlId) {
    return line.find("\"event\":\"text\"") != std::string::npos &&
           line.find("\"id\":" + std::to_string(controlId) + ",") != std::string::npos;
}

// Empty lines inside the text are kept and only those at its end are dropped: "A", an empty line
// and "B" give three entries.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// The name of a summary line ("Timebase C0/C1/C2/C3" of "Timebase C0/C1/C2/C3\tPass"): what
// stands before the tab of the text's first line; nullopt when that line has none.
std::optional<std::string> SummaryName(const std::string& text) {
    const std::string first = text.substr(0, text.find("\r\n"));
    const size_t tab = first.find('\t');
    if (tab == std::string::npos)
        return std::nullopt;
    return first.substr(0, tab);
}

}  // namespace

// The search includes the opening quote of the value, so a field holding a number gives nullopt,
// as does a string without its closing quote.
std::optional<std::string> TraceString(const std::string& line, const std::string& key) {
    const std::string opening = "\"" + key + "\":\"";
    size_t at = line.find(opening);
    if (at == std::string::npos)
        return std::nullopt;
    std::string value;
    for (size_t i = at + opening.size(); i < line.size(); ++i) {
        char c = line[i];
        if (c == '"')
            return value;
        if (c != '\\' || i + 1 >= line.size()) {
            value += c;
            continue;
        }
        char escaped = line[++i];
        switch (escaped) {
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case 'u':
            // Only bytes (Latin-1) are written this way.
            if (i + 4 < line.size()) {
                value += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
            }
            break;
        default:
            // An escaped quote, backslash or slash stands for itself.
            value += escaped;
        }
    }
    return std::nullopt;  // unterminated
}

std::vector<std::string> BoxTexts(const std::vector<std::string>& trace) {
    std::vector<std::string> texts;
    for (const std::string& line : trace) {
        // A box without a text still adds an entry, so the result has one for each box shown.
        if (TraceString(line, "event") == "box")
            texts.push_back(TraceString(line, "text").value_or("(no text)"));
    }
    return texts;
}

std::vector<std::string> Texts(const std::vector<std::string>& trace, int controlId) {
    std::vector<std::string> texts;
    for (const std::string& line : trace) {
        if (IsTextOf(line, controlId))
            texts.push_back(TraceString(line, "text").value_or(""));
    }
    return texts;
}

bool Showed(const std::vector<std::string>& trace, int controlId, const std::string& part) {
    for (const std::string& text : Texts(trace, controlId)) {
        if (text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<std::string> Titles(const std::vector<std::string>& trace) {
    return Texts(trace, ostra::IDC_WIZ_TITLE);
}

// A title ends the current page, and the first "Running" after it opens a section. Later statuses
// overwrite the section's status, so a page that runs several procedures stays one section holding
// its last status. While running is true, sections is not empty, which makes back() valid.
std::vector<SectionResult> Sections(const std::vector<std::string>& trace) {
    std::vector<SectionResult> sections;
    std::string title;
    bool running = false;  // the page under `title` has run a procedure
    std::string summary;   // the name of its first summary line, once shown
    for (const std::string& line : trace) {
        if (IsTextOf(line, ostra::IDC_WIZ_TITLE)) {
            title = TraceString(line, "text").value_or("");
            running = false;
        } else if (IsTextOf(line, ostra::IDC_WIZ_STATUS)) {
            const std::string status = TraceString(line, "text").value_or("");
            if (!running && status == "Running") {
                running = true;
                summary.clear();
                sections.push_back({title, status, {}});
            } else if (running) {
                sections.back().status = status;
            }
        } else if (running && IsTextOf(line, ostra::IDC_WIZ_TEXT)) {
            // The next page may show its text before its title: a text is the page's while it
            // begins with the page's own summary line.
            const std::optional<std::string> name = SummaryName(TraceString(line, "text").value_or(""));
            // The first text with a tab in its first line fixes the name. After "Timebase\tPass",
            // a longer text starting with "Timebase" replaces the lines, whereas one starting with
            // "Amplitude\tPass" is skipped.
            if (!name || (!sections.back().lines.empty() && *name != summary))
                continue;
            summary = *name;
            sections.back().lines = CrLfLines(TraceString(line, "text").value_or(""));
        }
    }
    return sections;
}

}  // namespace harness
