#include "platform/ui_scripted/TraceWriter.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/Process.h"
#include "platform/os/TranscriptFile.h"

namespace plat::scripted {
namespace {

// The descriptor of the trace that gets the exit line on the fatal path; -1 for none.
std::atomic<int> g_exitTraceFd{-1};

// Runs just before the process ends while other threads may be anywhere, so it takes no lock
// and allocates nothing: the line is made on the stack (snprintf into a buffer takes no stream
// lock) and written straight to the descriptor. The writer flushed every earlier line.
void WriteExitLine(int code) {
    int fd = g_exitTraceFd.exchange(-1);
    if (fd < 0)
        return;
    char line[48];
    int length = std::snprintf(line, sizeof line, "{\"event\":\"exit\",\"code\":%d}\n", code);
    for (int done = 0; length > 0 && done < length;) {
        ssize_t written = ::write(fd, line + done, static_cast<size_t>(length - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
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
    int why = 0;
    m_file = plat::TranscriptFile::OpenStream(path, {.permissions = 0666}, why);
    if (!m_file) {
        error =
            std::string("cannot write the trace file ") + path + ": " + plat::TranscriptFile::ErrorText(why);
        return false;
    }
    return true;
}

bool TraceWriter::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void TraceWriter::Write(const std::string& members) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    std::fprintf(m_file, "{%s}\n", members.c_str());
    std::fflush(m_file);
}

void TraceWriter::WriteExitOnProcessExit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    g_exitTraceFd.store(::fileno(m_file));
    plat::SetExitObserver(&WriteExitLine);
}

void TraceWriter::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

void TraceWriter::CloseLocked() {
    if (!m_file)
        return;
    int fd = ::fileno(m_file);
    g_exitTraceFd.compare_exchange_strong(fd, -1);
    std::fclose(m_file);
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
