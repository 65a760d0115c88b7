#pragma once
// Everything the bench exchanged, in the order it happened: one line per event,
// "<source> <direction> <text>", for example "VXI0::3::INSTR < *IDN?". In the transcript file
// each line starts with its time stamp, the milliseconds since the bench started right-aligned
// in eight columns and a blank ("     153 VXI0::3::INSTR < *IDN?"), so pacing and waits can be
// read from it. Bench errors (a command the bench does not know, a malformed message) are kept
// apart as well, so a test can ask for an empty error list. Lines go to the transcript file at
// once (flushed), so a kept private directory shows them even after a crash. The copy kept in
// memory for tests and the file are bounded, each with a last line that says it stopped there,
// so a client flooding the bench cannot grow either without end. Thread-safe.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class BenchTranscript {
public:
    // The most text of lines, and the most errors, kept in memory; the most the file takes. No
    // test and no run of the programs comes near (a whole wizard run writes a few hundred KiB).
    static constexpr size_t kMaxKeptBytes = 64u << 20;
    static constexpr size_t kMaxKeptErrors = 10000;
    static constexpr size_t kMaxFileBytes = 256u << 20;

    BenchTranscript() = default;
    // Smaller bounds, for tests of them.
    BenchTranscript(size_t maxKeptBytes, size_t maxKeptErrors, size_t maxFileBytes = kMaxFileBytes)
        : m_maxKeptBytes(maxKeptBytes), m_maxKeptErrors(maxKeptErrors), m_maxFileBytes(maxFileBytes) {}
    ~BenchTranscript();
    BenchTranscript(const BenchTranscript&) = delete;
    BenchTranscript& operator=(const BenchTranscript&) = delete;

    // Starts writing to `path`, emptied (lines recorded before are written first). A link or
    // anything but a regular file at the name is refused, with the reason in `error`.
    [[nodiscard]] bool OpenFile(const std::string& path, std::string& error);
    void CloseFile();

    // direction: "<" what the program sent, ">" what the bench answered, "-" an event.
    void Record(std::string_view source, std::string_view direction, std::string_view text);
    void Event(std::string_view source, std::string_view text) { Record(source, "-", text); }
    // Records "<source> ! <text>" and keeps it in the error list.
    void Error(std::string_view source, std::string_view text);

    struct Entry {
        int64_t milliseconds = 0;  // since the bench started
        std::string text;          // "<source> <direction> <text>"
    };

    // The lines without their time stamps, as tests compare what was exchanged.
    std::vector<std::string> Lines() const;
    // The lines with their time stamps, for checks of pacing.
    std::vector<Entry> Entries() const;
    std::vector<std::string> Errors() const;
    void Clear();

    // Bytes as printable text: \n, \r, \t, \\ and \xNN for the rest; long texts are cut.
    static std::string Printable(std::string_view bytes);

    // A line as the transcript file holds it.
    static std::string Stamped(const Entry& entry);

private:
    void Append(std::string line);
    // Under the lock: the line into the file while it is within its bound.
    void WriteToFile(const Entry& entry);

    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    mutable std::mutex m_lock;
    const size_t m_maxKeptBytes = kMaxKeptBytes;
    const size_t m_maxKeptErrors = kMaxKeptErrors;
    const size_t m_maxFileBytes = kMaxFileBytes;
    size_t m_fileBytes = 0;
    bool m_fileFull = false;  // the file's last line says it stopped
    std::vector<Entry> m_entries;
    size_t m_keptBytes = 0;
    bool m_linesFull = false;  // a line was not kept (the note about it was)
    std::vector<std::string> m_errors;
    FILE* m_file = nullptr;
};

}  // namespace sim
