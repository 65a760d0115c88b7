#pragma once
// Whole-file helpers shared by the profile functions and the system's text files. Failures
// return false with the C library's errno value in `error`.
#include <cstddef>
#include <string>

namespace plat {

// No real configuration file comes near this size; a larger one is refused unread.
constexpr size_t kMaxConfigurationFileBytes = size_t(1) << 20;

// Reads a configuration file whole: only a regular file (a symbolic link to one is read; a FIFO,
// a device or a directory is refused without blocking, TranscriptFile::kRefusedNotRegular) of at most
// kMaxConfigurationFileBytes (EFBIG above).
[[nodiscard]] bool ReadConfigurationFile(const std::string& path, std::string& content, int& error);

// When `error` from ReadConfigurationFile is a refusal (anything but a missing or unreadable
// file), says so on standard error, naming the file, once per file and reason in a process, and
// returns true. The caller goes on as for a missing file.
bool ReportRefusedConfigurationFile(const std::string& path, int error);

// Creates `dir` and its missing parents (mode 0755 before the umask).
[[nodiscard]] bool MakeDirectories(const std::string& dir, int& error);

// Replaces the file by writing a temporary file beside it, flushing it to disk and renaming it
// over the old one: a crash midway leaves either the old or the new contents, never a mix.
// An existing file keeps its permissions; a new one gets 0666 less the umask, as any created
// file does. A symbolic link or anything but a regular file at the name is refused and left as it
// was (TranscriptFile::kRefusedLink, kRefusedNotRegular).
[[nodiscard]] bool ReplaceFileAtomically(const std::string& path, const std::string& content, int& error);

// Appends `data` to the file, creating it (mode 0644 before the umask) when missing; opened by
// TranscriptFile's rule, so a link or anything but a regular file of one name is refused. The
// block goes in by AppendBlock's rule: whole or not at all, and on the disk when this returns.
[[nodiscard]] bool AppendToFile(const std::string& path, const std::string& data, int& error);

// The rule of every file that grows by blocks (the result files, a journal of records): the
// block is written at the end of the file open for appending at `fd`; a write that stops short
// (a full disk, a quota, a size limit) or an error takes the file back to the length it had
// before, so it holds whole blocks only whatever fails; then the file is flushed to the disk
// (fsync), and a flush that fails takes the block back out too. False with the errno value of
// the first failure in `error`: the block is then not in the file. One writer of the file at a
// time.
[[nodiscard]] bool AppendBlock(int fd, const std::string& data, int& error);

// A stand-in for a disk that fills, for tests on machines where no small file system can be
// mounted: AppendBlock's writes go through `writer` (write(2)'s shape) until it is reset with null.
using BlockWriter = long (*)(int fd, const void* data, size_t size);
void SetBlockWriterForTests(BlockWriter writer);

// The text with every line end written as CR LF: lone LFs become CR LF, existing CR LFs stay.
std::string WithCrLfLineEnds(const std::string& text);

}  // namespace plat
