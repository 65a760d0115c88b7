#include "platform/os/TextFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

bool WriteAll(int fd, const std::string& data, int& error) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ContainingDirectory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a file named `prefix` plus a unique suffix, exclusively, with `mode` before the umask.
int CreateTempFile(const std::string& prefix, mode_t mode, std::string& name, int& error) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx", static_cast<long>(getpid()), counter++,
                      static_cast<unsigned long long>(clock));
        name = prefix + suffix;
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& content, int& error) {
    content.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    char chunk[8192];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            close(fd);
            content.clear();
            return false;
        }
        content.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool MakeDirectories(const std::string& dir, int& error) {
    if (dir.empty())
        return true;
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        error = ENOTDIR;
        return false;
    }
    size_t slash = dir.find_last_not_of('/');
    slash = slash == std::string::npos ? std::string::npos : dir.rfind('/', slash);
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash), error))
        return false;
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    return true;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, int& error) {
    std::string target = path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        target = resolved;

    struct stat info {};
    bool existing = stat(target.c_str(), &info) == 0;

    std::string dir = ContainingDirectory(target);
    size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp;
    // A new file is created as any file is, so the umask (or a default ACL) decides its mode.
    int fd = CreateTempFile((dir == "/" ? "" : dir) + "/." + base, existing ? 0600 : 0666, temp, error);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, content, error);
    if (ok && existing && fchmod(fd, info.st_mode & 07777) != 0) {
        error = errno;
        ok = false;
    }
    if (ok && fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);  // makes the rename itself durable; best effort
        close(dirFd);
    }
    return true;
}

bool AppendToFile(const std::string& path, const std::string& data, int& error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bool ok = WriteAll(fd, data, error);
    if (close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    return ok;
}

std::string WithCrLfLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace plat
