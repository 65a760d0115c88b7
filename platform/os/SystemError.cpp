/*
 * Translates failures between two sets of numbers, the C library's errno values and the system's
 * error codes, and gives the text for a code. An errno value with a counterpart becomes that code;
 * one without keeps its number under a flag bit, which later tells the formatter to ask the C
 * library for the text. The last error is a separate per-thread slot: the translating functions
 * return their code and do not store it, so a caller that wants it there passes it to
 * SetLastError.
 */
#include "platform/os/SystemError.h"

#include <cerrno>
#include <cstring>

#include "platform/os/Locale.h"
#include "platform/os/TranscriptFile.h"
#include "platform/os/Paths.h"

namespace plat {
namespace {

// One slot per thread, so a failure on one thread cannot overwrite the code another is about to
// read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

struct MessageEntry {
    LONG code;
    const char* text;
};

const MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY_NOT_SUPPORTED, "An operation is not supported on a directory."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_DISK_QUOTA_EXCEEDED, "The requested operation cannot be completed due to a disk quota violation."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
};

}  // namespace

// Reading does not clear the code; it stays until this thread's next SetLastError.
DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

std::string FormatSystemMessage(DWORD code) {
    // Tested before the table, because the rest of a flagged code is an errno value and has to
    // reach strerror without the flag.
    if ((code & kErrnoCodeFlag) != 0) {
        // Copied into a string at once, since a later strerror call may reuse the buffer. The full
        // stop added below matches the table's texts.
        std::string text = std::strerror(static_cast<int>(code & ~static_cast<DWORD>(kErrnoCodeFlag)));
        return text + ".";
    }
    // The first match wins, so a code needs just one entry; a code added to the header without one
    // here falls through to the numbered text.
    for (const MessageEntry& entry : kMessages) {
        if (static_cast<DWORD>(entry.code) == code)
            return entry.text;
    }
    return FormatC("System error %u.", code);
}

DWORD ErrorFromErrno(int error) {
    // What the rule for files written by name refuses is access denied to the system.
    if (TranscriptFile::IsRefusal(error))
        return ERROR_ACCESS_DENIED;
    // Refusals travel in the same int as errno values (ReadConfigurationFile stores one there),
    // which is why they are sorted out before this switch.
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EISDIR:
        return ERROR_DIRECTORY_NOT_SUPPORTED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EDQUOT:
        return ERROR_DISK_QUOTA_EXCEEDED;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case EBUSY:
        return ERROR_BUSY;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EIO:
        return ERROR_IO_DEVICE;
    default:
        // The flag keeps the number from being taken for a system code: on Linux EPIPE is 32,
        // which unflagged would read as ERROR_SHARING_VIOLATION; it becomes 0x20000020 instead.
        return static_cast<DWORD>(kErrnoCodeFlag) | static_cast<DWORD>(error);
    }
}

// ENOENT gives 3 here where ErrorFromErrno gives 2; other values, such as EACCES giving 5, are the
// same in both.
DWORD CreateErrorFromErrno(int error) {
    return error == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error);
}

// Takes the code as an argument rather than from the last error, so calls made since the failure
// cannot change the message.
std::string FormatFileError(const std::string& path, DWORD code) {
    return NativePath(path) + ": " + FormatSystemMessage(code);
}

}  // namespace plat
