/*
 * Turns each bench event into one line of text and stores it in a bounded list in memory and,
 * while a file is open, in a bounded file. Record escapes the text and hands the line to Append,
 * which stamps it and stores it under the mutex that guards the changing members. OpenFile may
 * follow the first lines, since it begins by replaying those held in memory. Error takes the same
 * path and then adds its text to a separate list.
 */
#include "sim/core/BenchTranscript.h"

#include "platform/os/Locale.h"
#include "platform/os/TranscriptFile.h"

namespace sim {
namespace {
constexpr size_t kMaxPrintedBytes = 2048;
}

BenchTranscript::~BenchTranscript() {
    CloseFile();
}

bool BenchTranscript::OpenFile(const std::string& path, std::string& error) {
    std::lock_guard lock(m_lock);
    // A second call switches files: the old stream is closed before m_file is overwritten.
    if (m_file)
        std::fclose(m_file);
    int why = 0;
    m_file = plat::TranscriptFile::OpenStream(path, {.mode = plat::TranscriptFile::Mode::Truncate}, why);
    if (!m_file) {
        error = "cannot write '" + path + "': " + plat::TranscriptFile::ErrorText(why);
        return false;
    }
    m_fileBytes = 0;
    m_fileFull = false;
    for (const Entry& entry : m_entries)
        WriteToFile(entry);
    std::fflush(m_file);
    return true;
}

void BenchTranscript::CloseFile() {
    std::lock_guard lock(m_lock);
    if (m_file)
        std::fclose(m_file);
    // The null tells Append to skip the file, and keeps the destructor from closing the stream
    // again after an explicit CloseFile.
    m_file = nullptr;
}

void BenchTranscript::Record(std::string_view source, std::string_view direction, std::string_view text) {
    std::string line(source);
    line += ' ';
    line += direction;
    line += ' ';
    line += Printable(text);
    Append(std::move(line));
}

void BenchTranscript::Error(std::string_view source, std::string_view text) {
    // Record takes m_lock itself and std::mutex is not recursive, so the lock below must wait
    // until it has returned.
    Record(source, "!", text);
    std::lock_guard lock(m_lock);
    // With a bound of 2, the third error finds two entries and adds the note; the size is then 3,
    // so a fourth matches neither test and goes to the transcript only.
    if (m_errors.size() < m_maxKeptErrors)
        m_errors.push_back(std::string(source) + ": " + std::string(text));
    else if (m_errors.size() == m_maxKeptErrors)
        m_errors.push_back("bench: more errors than these; the transcript file has the rest");
}

std::vector<std::string> BenchTranscript::Lines() const {
    std::lock_guard lock(m_lock);
    std::vector<std::string> lines;
    lines.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        lines.push_back(entry.text);
    return lines;
}

std::vector<BenchTranscript::Entry> BenchTranscript::Entries() const {
    std::lock_guard lock(m_lock);
    return m_entries;
}

std::string BenchTranscript::Stamped(const Entry& entry) {
    // Eight columns hold 99999999 ms, a little under 28 hours; later stamps widen the line instead
    // of being cut.
    return plat::FormatC("%8lld ", static_cast<long long>(entry.milliseconds)) + entry.text;
}

std::vector<std::string> BenchTranscript::Errors() const {
    std::lock_guard lock(m_lock);
    return m_errors;
}

// Resets the copies in memory only: the open file, its byte count and the start of the time stamps
// carry on.
void BenchTranscript::Clear() {
    std::lock_guard lock(m_lock);
    m_entries.clear();
    m_keptBytes = 0;
    m_linesFull = false;
    m_errors.clear();
}

std::string BenchTranscript::Printable(std::string_view bytes) {
    std::string out;
    // The cut counts input bytes, before escaping: 3000 bytes show the first 2048 and then
    // "...(3000 bytes)".
    size_t shown = std::min(bytes.size(), kMaxPrintedBytes);
    for (size_t i = 0; i < shown; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values and are escaped where char
        // is signed.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c >= 0x7F)
                out += plat::FormatC("\\x%02x", c);
            else
                out += static_cast<char>(c);
        }
    }
    if (shown < bytes.size())
        out += plat::FormatC("...(%zu bytes)", bytes.size());
    return out;
}

void BenchTranscript::Append(std::string line) {
    std::lock_guard lock(m_lock);
    // Taken under the lock, so the stamps never go backwards down the file.
    auto elapsed = std::chrono::steady_clock::now() - m_start;
    Entry entry{std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), std::move(line)};
    // The file comes first and has its own bound, so it still takes lines that memory has no room
    // for; the entry is moved away only afterwards.
    if (m_file) {
        WriteToFile(entry);
        std::fflush(m_file);
    }
    if (m_keptBytes + entry.text.size() <= m_maxKeptBytes) {
        m_keptBytes += entry.text.size();
        m_entries.push_back(std::move(entry));
    } else if (!m_linesFull) {
        m_linesFull = true;
        entry.text = "bench - no more lines kept in memory; the transcript file has the rest";
        m_entries.push_back(std::move(entry));
    }
}

void BenchTranscript::WriteToFile(const Entry& entry) {
    if (m_fileFull)
        return;
    std::string line = Stamped(entry) + "\n";
    // The line that would pass the bound is replaced by the closing note, which keeps its time
    // stamp and may itself run past the bound.
    if (m_fileBytes + line.size() > m_maxFileBytes) {
        m_fileFull = true;
        line = Stamped({entry.milliseconds, plat::FormatC("bench - the transcript file stops here, at its "
                                                          "bound of %zu bytes; later lines are not written",
                                                          m_maxFileBytes)}) +
               "\n";
    }
    m_fileBytes += line.size();
    std::fputs(line.c_str(), m_file);
}

}  // namespace sim
