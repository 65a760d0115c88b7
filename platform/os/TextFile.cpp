#include "platform/os/TextFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/TranscriptFile.h"

namespace plat {
namespace {

std::atomic<BlockWriter> g_blockWriter{nullptr};

long SystemWrite(int fd, const void* data, size_t size) {
    return write(fd, data, size);
}

bool WriteAll(int fd, const std::string& data, int& error, BlockWriter writer = SystemWrite) {
    size_t done = 0;
    while (done < data.size()) {
        long n = writer(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        // Nothing taken and no error: no room for more.
        if (n == 0) {
            error = ENOSPC;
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

bool ReadConfigurationFile(const std::string& path, std::string& content, int& error) {
    content.clear();
    // Non-blocking, so that a FIFO at the name cannot hold the open until its kind is known.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = TranscriptFile::kRefusedNotRegular;
    } else if (static_cast<unsigned long long>(info.st_size) > kMaxConfigurationFileBytes) {
        error = EFBIG;
    } else {
        error = 0;
    }
    // One byte beyond the bound shows a file that grew while it was read.
    char chunk[8192];
    while (error == 0) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        content.append(chunk, static_cast<size_t>(n));
        if (content.size() > kMaxConfigurationFileBytes)
            error = EFBIG;
    }
    close(fd);
    if (error == 0)
        return true;
    content.clear();
    return false;
}

bool ReportRefusedConfigurationFile(const std::string& path, int error) {
    if (!TranscriptFile::IsRefusal(error) && error != EFBIG)
        return false;
    static std::mutex lock;
    static std::set<std::pair<std::string, int>> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (!reported.insert({path, error}).second)
        return true;
    if (error == EFBIG)
        std::fprintf(stderr,
                     "%s: not read: larger than %zu bytes, more than any configuration holds; "
                     "taken as missing\n",
                     path.c_str(), kMaxConfigurationFileBytes);
    else
        std::fprintf(stderr, "%s: not read: not a regular file; taken as missing\n", path.c_str());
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
    // The rename puts a new file at the name: a link planted there is not followed, and anything
    // but a regular file is refused rather than replaced. A second name of the old file keeps
    // the old contents; nothing is written into it.
    struct stat info {};
    bool existing = lstat(path.c_str(), &info) == 0;
    if (existing && !S_ISREG(info.st_mode)) {
        error = TranscriptFile::RefusalOfKind(info.st_mode);
        return false;
    }

    std::string dir = ContainingDirectory(path);
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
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
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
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

bool AppendBlock(int fd, const std::string& data, int& error) {
    error = 0;
    struct stat before {};
    if (fstat(fd, &before) != 0) {
        error = errno;
        return false;
    }
    BlockWriter writer = g_blockWriter.load();
    if (WriteAll(fd, data, error, writer ? writer : SystemWrite) && fsync(fd) == 0)
        return true;
    if (error == 0)
        error = errno;
    // What reached the file of this block goes again; a file that cannot be cut back is said
    // by the error already reported.
    while (ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
    }
    fsync(fd);
    return false;
}

void SetBlockWriterForTests(BlockWriter writer) {
    g_blockWriter.store(writer);
}

bool AppendToFile(const std::string& path, const std::string& data, int& error) {
    int fd = TranscriptFile::OpenForWriting(path, {.mode = TranscriptFile::Mode::Append}, error);
    if (fd < 0)
        return false;
    const bool ok = AppendBlock(fd, data, error);
    // The block is on the disk or gone by now: a failing close changes neither.
    close(fd);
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
