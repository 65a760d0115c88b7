#include "platform/ui_scripted/TraceWriter.h"

#include <cerrno>
#include <cstring>

namespace plat::scripted {

TraceWriter::~TraceWriter() { Close(); }

bool TraceWriter::Open(const char* path, std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = std::fopen(path, "w");
    if (!m_file) {
        error = std::string("cannot write the trace file ") + path + ": " + std::strerror(errno);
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

void TraceWriter::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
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
