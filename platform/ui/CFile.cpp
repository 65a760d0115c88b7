/*
 * Reads and writes files through a C stream and, on top of that, packs values for Serialize. CFile
 * opens by one of two routes, reading or writing, each with its own check on the file. CArchive
 * works in one direction, against a CFile or a byte vector, and keeps a failed flag that no method
 * here resets: after the first failure later reads and writes do nothing, so a caller can test
 * once at the end.
 */
#include "platform/ui/CFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/os/TranscriptFile.h"

namespace {

// Only a regular file is read: a directory would read as a short file and a FIFO would hold the
// open until a writer came, so the open does not wait and the kind is checked first.
std::FILE* OpenForReading(const char* path, int& error) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat info {};
    // The open descriptor is examined, not the name, so the file checked is the file read. info
    // starts zeroed, so a failed fstat also ends as not regular.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : plat::TranscriptFile::kRefusedNotRegular;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; only a failed fdopen
    // leaves it to be closed by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        error = errno;
        ::close(fd);
    }
    return file;
}

}  // namespace

CFile::~CFile() {
    Close();
}

BOOL CFile::Open(const char* path, UINT flags, CString* error) {
    // Any earlier file is closed first, so a failed Open leaves the object with no file.
    Close();
    int why = 0;
    if (flags & (modeCreate | modeWrite | modeReadWrite)) {
        // Written by the rule for every file written by name: no link followed, nothing but a
        // regular file of one name.
        using plat::TranscriptFile;
        const TranscriptFile::Options options{.mode = (flags & modeCreate) ? TranscriptFile::Mode::Truncate
                                                                           : TranscriptFile::Mode::Update,
                                              .permissions = 0666,
                                              .readToo = (flags & modeReadWrite) != 0};
        m_file = TranscriptFile::OpenStream(path, options, why);
    } else {
        m_file = OpenForReading(path, why);
    }
    if (!m_file) {
        if (error)
            *error = plat::TranscriptFile::ErrorText(why).c_str();
        return FALSE;
    }
    m_path = path;
    return TRUE;
}

void CFile::Close() {
    if (m_file)
        std::fclose(m_file);
    // Cleared so that a second Close, or the destructor after one, does nothing.
    m_file = nullptr;
}

UINT CFile::Read(void* buffer, UINT count) {
    return m_file ? static_cast<UINT>(std::fread(buffer, 1, count, m_file)) : 0;
}

BOOL CFile::Write(const void* buffer, UINT count) {
    return m_file && std::fwrite(buffer, 1, count, m_file) == count ? TRUE : FALSE;
}

unsigned long long CFile::GetLength() const {
    if (!m_file)
        return 0;
    // The position is put back at the end, so asking for the length between two reads does not
    // disturb them.
    long here = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    long end = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<unsigned long long>(end);
}

BOOL CFile::Flush() {
    return m_file && std::fflush(m_file) == 0 ? TRUE : FALSE;
}

CArchive::CArchive(CFile* file, UINT mode) : m_file(file), m_mode(static_cast<int>(mode)) {}

// The vector is used in place, so it must outlive the archive.
CArchive::CArchive(std::vector<unsigned char>* buffer, UINT mode)
    : m_buffer(buffer), m_mode(static_cast<int>(mode)) {}

// The low byte goes first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
CArchive& CArchive::operator<<(uint32_t value) {
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16),
                              static_cast<unsigned char>(value >> 24)};
    Write(bytes, 4);
    return *this;
}

CArchive& CArchive::operator<<(int32_t value) {
    return *this << static_cast<uint32_t>(value);
}

CArchive& CArchive::operator>>(uint32_t& value) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    // A short read leaves value as it was and sets the failed flag.
    if (Read(bytes, 4) == 4)
        value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return *this;
}

CArchive& CArchive::operator>>(int32_t& value) {
    // Starting from the old value keeps it when the read fails.
    uint32_t u = static_cast<uint32_t>(value);
    *this >> u;
    value = static_cast<int32_t>(u);
    return *this;
}

void CArchive::Write(const void* buffer, UINT count) {
    // Writing to a loading archive is a failure too, as is reading from a storing one.
    if (m_failed || !IsStoring()) {
        m_failed = true;
        return;
    }
    if (m_buffer) {
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        m_buffer->insert(m_buffer->end(), bytes, bytes + count);
        return;
    }
    if (!m_file || !m_file->Write(buffer, count))
        m_failed = true;
}

UINT CArchive::Read(void* buffer, UINT count) {
    if (m_failed || !IsLoading() || (!m_file && !m_buffer)) {
        m_failed = true;
        return 0;
    }
    UINT got = 0;
    if (m_buffer) {
        // Limits the copy to what is left: with 6 bytes and 4 already read, a request for 4 gets
        // 2. Those 2 are still delivered, but the short count marks the archive failed.
        got = static_cast<UINT>(std::min<size_t>(count, m_buffer->size() - m_readPos));
        std::copy_n(m_buffer->begin() + static_cast<long>(m_readPos), got,
                    static_cast<unsigned char*>(buffer));
        m_readPos += got;
    } else {
        got = m_file->Read(buffer, count);
    }
    if (got < count)
        m_failed = true;
    return got;
}

void CArchive::Flush() {
    // A vector needs no flush. For a file, buffered bytes may fail to be written only now, so the
    // failed flag is final after Close, which leaves the CFile open.
    if (m_file && IsStoring() && !m_file->Flush())
        m_failed = true;
}

void CArchive::Close() {
    Flush();
}

namespace plat {

CString FullPath(const char* path) {
    if (!path || !*path)
        return CString();
    // The file need not exist and links are not resolved. In /tmp/work, "a/../b.txt" becomes
    // "/tmp/work/b.txt"; on an error the path comes back as given.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? CString(path) : CString(full.lexically_normal().string());
}

}  // namespace plat
