#include "platform/ui_scripted/TraceWriter.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/Process.h"

namespace plat::scripted {
namespace {

// The descriptor of the trace that gets the exit line on the fatal path; -1 for none.
std::atomic<int> g_exitTraceFd{-1};

// The line {"event":"exit","code":N} in `line`, made by hand: it may be made in a signal
// handler, where not even snprintf is safe. Returns its length.
int FormatExitLine(int code, char (&line)[48]) {
    static const char kStart[] = "{\"event\":\"exit\",\"code\":";
    int length = 0;
    for (const char* c = kStart; *c; ++c)
        line[length++] = *c;
    long long value = code;
    if (value < 0) {
        line[length++] = '-';
        value = -value;
    }
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '}';
    line[length++] = '\n';
    return length;
}

// Runs just before the process ends while other threads may be anywhere (or in a signal
// handler), so it takes no lock and allocates nothing: the line is made on the stack and
// written straight to the descriptor. The writer flushed every earlier line. The process ends
// with its own code whatever happens here; a line that cannot be written is said.
void WriteExitLine(int code) {
    int fd = g_exitTraceFd.exchange(-1);
    if (fd < 0)
        return;
    char line[48];
    int length = FormatExitLine(code, line);
    for (int done = 0; length > 0 && done < length;) {
        ssize_t written = ::write(fd, line + done, static_cast<size_t>(length - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            static const char kLost[] = "OSTRA_UI_TRACE: cannot write the exit line of the trace\n";
            [[maybe_unused]] ssize_t said = ::write(2, kLost, sizeof kLost - 1);
            return;
        }
        done += static_cast<int>(written);
    }
}

}  // namespace

TraceWriter::~TraceWriter() {
    Close();
}

bool TraceWriter::Open(const char* path, std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    // The trace goes wherever its user names it, a pipe or a terminal too (/dev/stdout): unlike
    // the files the programs write under names of their own, its name is the user's choice.
    m_file = std::fopen(path, "w");
    if (!m_file) {
        error = std::string("cannot write the trace file ") + path + ": " + std::strerror(errno);
        return false;
    }
    m_path = path;
    m_failed = false;
    return true;
}

bool TraceWriter::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void TraceWriter::Write(const std::string& members) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file || m_failed)
        return;
    // Errors show at the flush at the latest (a full disk takes the buffered line, then refuses).
    if (std::fprintf(m_file, "{%s}\n", members.c_str()) < 0 || std::fflush(m_file) != 0)
        FailLocked(errno);
}

bool TraceWriter::Failed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

// Said at once: the process may end any moment on the fatal path. No line is written after
// one that was lost (the exit line neither), so the trace never reads as complete.
void TraceWriter::FailLocked(int error) {
    m_failed = true;
    int fd = ::fileno(m_file);
    g_exitTraceFd.compare_exchange_strong(fd, -1);
    std::fprintf(stderr, "OSTRA_UI_TRACE: cannot write the trace file %s: %s\n", m_path.c_str(),
                 std::strerror(error));
}

void TraceWriter::WriteExitOnProcessExit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    g_exitTraceFd.store(::fileno(m_file));
    plat::SetExitObserver(&WriteExitLine);
}

bool TraceWriter::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    return !m_failed;
}

void TraceWriter::CloseLocked() {
    if (!m_file)
        return;
    int fd = ::fileno(m_file);
    g_exitTraceFd.compare_exchange_strong(fd, -1);
    if (std::fclose(m_file) != 0 && !m_failed) {
        m_failed = true;
        std::fprintf(stderr, "OSTRA_UI_TRACE: cannot write the trace file %s: %s\n", m_path.c_str(),
                     std::strerror(errno));
    }
    m_file = nullptr;
}

std::string TraceWriter::Quote(const CString& text) {
    std::string out = "\"";
    for (unsigned char c : text.str()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c >= 0x80) {
                // Bytes outside ASCII are taken as Latin-1, so the line is always valid JSON.
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

}  // namespace plat::scripted
