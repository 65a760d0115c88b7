#pragma once
// The command `ostracal-results`: reads the history of finished runs (list, show, history,
// export, certificate). Its reading of the command line and its commands live here, apart from
// the program's entry, so that tests and the fuzz target run them in process.
#include <string>
#include <vector>

namespace results {

struct CommandLine {
    enum class Command { None, Help, Version, List, Show, History, Export, Certificate };
    Command command = Command::None;
    std::string database;  // --database; empty: the configured one
    std::string run;       // show, export, certificate: the run's number or key
    std::string serial;    // list and export --serial; history's SERIAL
    std::string quantity;  // history's QUANTITY
    std::string channel;   // history --channel
    long long since = -1;  // list --since, as seconds since 1970; -1: none
    std::string format;    // export --format: "csv" or "json"
    std::string output;    // -o: the file to write; export without one writes to standard output
};

// Reads the words after the program's name. Options go before or after the command, as
// "--name VALUE" or "--name=VALUE". False with the reason in `error`.
[[nodiscard]] bool ParseCommandLine(const std::vector<std::string>& words, CommandLine& line,
                                    std::string& error);

// A date for --since: "YYYY-MM-DD" (its local midnight) or "YYYY-MM-DDTHH:MM[:SS]" (local time),
// as seconds since 1970. False for anything else.
[[nodiscard]] bool ParseSinceDate(const std::string& text, long long& time);

// What --help prints.
std::string ResultsUsage(const std::string& defaultDatabase);

struct CommandEnvironment {
    std::string defaultDatabase;  // the configured database, used without --database
    std::string version;          // the program's version
    int busyTimeoutMs = 5000;
};

// Runs the command line; what it prints goes to `out` and `err`. The exit code: 0 done, 1 the
// database or a file could not be read or written (the reason is in `err`), 2 the command line
// was refused (the reason and a hint in `err`).
int RunResultsCommand(const std::vector<std::string>& words, const CommandEnvironment& environment,
                      std::string& out, std::string& err);

// Text from the database made safe for a terminal: control characters become '?', so a stored
// text cannot move the cursor or change the terminal's state.
std::string TerminalText(const std::string& text);

}  // namespace results
