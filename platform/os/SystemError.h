#pragma once
// Error codes with the values and texts of the system the program was written for, so that
// messages such as "The system cannot find the file specified." read the same. Platform calls
// that mimic system functions leave their code in the calling thread's last error.
#include <string>

#include "platform/os/WinTypes.h"

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_WRITE_PROTECT = 19;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_BUSY = 170;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_FILE_TOO_LARGE = 223;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_DIRECTORY_NOT_SUPPORTED = 336;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_IO_DEVICE = 1117;
constexpr LONG ERROR_DISK_QUOTA_EXCEEDED = 1295;
constexpr LONG ERROR_CANT_RESOLVE_FILENAME = 1921;
// Codes with this bit (the system's mark of codes that are not its own) carry a C library errno
// value that has no code of the system's: its text is the C library's.
constexpr LONG kErrnoCodeFlag = 0x20000000;

namespace plat {

DWORD GetLastError();
void SetLastError(DWORD code);

// The system's text for `code`, in the neutral language and without the trailing line end;
// codes without a text give "System error <code>.".
std::string FormatSystemMessage(DWORD code);

// The code that stands for a C library errno value (or for a refusal of TranscriptFile.h): the
// system's own where one means the same, else kErrnoCodeFlag | error.
DWORD ErrorFromErrno(int error);
// The same for a file being created or written: a missing name there means a missing directory.
DWORD CreateErrorFromErrno(int error);
// "<path>: <the code's text>", the path by the path rule (NativePath: with '/').
std::string FormatFileError(const std::string& path, DWORD code);

}  // namespace plat
