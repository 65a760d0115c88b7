#include "platform/os/TranscriptFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

bool TranscriptFile::Open(const std::string& path, const Options& options) {
    Close();
    const int fd = OpenChecked(path, options);
    if (fd < 0)
        return false;
    m_file = ::fdopen(fd, options.mode == Mode::Append ? "a" : "w");
    if (!m_file)
        ::close(fd);
    return m_file != nullptr;
}

int TranscriptFile::OpenChecked(const std::string& path, const Options& options) const {
    const int access = O_WRONLY | O_CREAT | O_CLOEXEC | (options.mode == Mode::Append ? O_APPEND : 0);
    const mode_t permissions = mode_t(options.permissions);
    if (options.target == Target::AnyFile)
        return ::open(path.c_str(), access | (options.mode == Mode::Truncate ? O_TRUNC : 0), permissions);

    // A symbolic link planted at the name is not followed, a FIFO does not block the open, and
    // nothing but a plain file (no device, no second name of another file) is emptied or written.
    const int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK, permissions);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 ||
        (options.mode == Mode::Truncate && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool TranscriptFile::Write(std::string_view text) {
    if (!m_file)
        return false;
    return std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
}

bool TranscriptFile::WriteLine(std::string_view text) {
    return Write(text) && Write("\n");
}

bool TranscriptFile::Flush() {
    return m_file && std::fflush(m_file) == 0;
}

bool TranscriptFile::Close() {
    if (!m_file)
        return true;
    const bool flushed = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return flushed && closed;
}

}  // namespace plat
