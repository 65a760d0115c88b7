#include "platform/os/TranscriptFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

int TranscriptFile::OpenForWriting(const std::string& path, const Options& options, int& error) {
    const bool append = options.mode == Mode::Append;
    // O_NOFOLLOW leaves a link planted at the name alone, and O_NONBLOCK keeps a FIFO from
    // blocking the open until the file's kind has been checked.
    const int access = (options.readToo ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                       (options.mode == Mode::Update ? 0 : O_CREAT) | (append ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), access, mode_t(options.permissions));
    if (fd < 0) {
        error = errno;
        // A link gives ELOOP and a FIFO without a reader ENXIO: both are the rule's refusals.
        struct stat st {};
        if ((error == ELOOP || error == ENXIO) && ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            error = RefusalOfKind(st.st_mode);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    // Only now, with the kind known, is anything emptied.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
        error = S_ISREG(st.st_mode) ? kRefusedSecondName : kRefusedNotRegular;
        ::close(fd);
        return -1;
    }
    if (options.mode == Mode::Truncate && ::ftruncate(fd, 0) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* TranscriptFile::OpenStream(const std::string& path, const Options& options, int& error) {
    const int fd = OpenForWriting(path, options, error);
    if (fd < 0)
        return nullptr;
    // fdopen neither empties nor creates: the stream's mode only has to match the descriptor.
    const bool append = options.mode == Mode::Append;
    const char* access = options.readToo ? (append ? "a+" : "r+") : (append ? "a" : "w");
    std::FILE* file = ::fdopen(fd, access);
    if (!file) {
        error = errno;
        ::close(fd);
    }
    return file;
}

std::string TranscriptFile::ErrorText(int error) {
    switch (error) {
    case kRefusedNotRegular:
        return "not a regular file (a device, a pipe, a socket or a directory is refused)";
    case kRefusedLink:
        return "a symbolic link, which is not followed where a file is written";
    case kRefusedSecondName:
        return "a second name of another file (a hard link), which is not written through";
    default:
        return std::strerror(error);
    }
}

int TranscriptFile::RefusalOfKind(unsigned mode) {
    return S_ISLNK(mode) ? kRefusedLink : kRefusedNotRegular;
}

bool TranscriptFile::Open(const std::string& path, const Options& options, int* error) {
    Close();
    int why = 0;
    m_file = OpenStream(path, options, why);
    if (!m_file && error)
        *error = why;
    return m_file != nullptr;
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
