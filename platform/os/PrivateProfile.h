#pragma once
// The private-profile functions for INI files, with the semantics of the system's own:
// - A file name without a directory ("OSTRACAL.ini") names a file in WindowsDirectory(); a
//   relative path is taken relative to that directory too, an absolute one as it is. Windows
//   separators are mapped by NativePath.
// - Section and key names compare case-insensitively (ASCII). The first matching key wins.
// - Around a section name, a key and a value, blanks and tabs are ignored, in the names a call
//   gives as in the file; one pair of matching quotes ("" or '') around a value is removed.
//   Lines starting with ';' or '#' are comments, lines without '=' are ignored by readers. Both
//   LF and CR LF line ends are read.
// - Nothing is cached: each call reads the file anew. Only a regular file of at most
//   kMaxConfigurationFileBytes is read (TextFile.h); anything else is said on standard error and
//   taken as a missing file by the readers, and left as it is by the writer.
// - Writes keep every other line byte for byte, replace a key's line in place, add a new key
//   after the last key of its section and a new section at the end, in the file's own line end
//   (LF for a new file). They create the directory, file and section when missing, and replace
//   the file through a temporary file and a rename, so a crash leaves the old or the new file.
//   Names and values that would change the file's structure (line breaks, a key containing '='
//   or starting with '[', ';' or '#', a section containing ']') are refused.
#include <string>

#include "platform/os/WinTypes.h"

namespace plat {

// Copies the value (or `defaultValue`, trailing blanks removed, when the file, section or key
// is missing) into `buffer`: at most size-1 characters and a terminator; longer text is cut.
// Returns the number of characters copied, terminator excluded. A null `key` lists the
// section's key names and a null `section` the file's section names, each terminated by a zero
// and the list by a second zero.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName);

// The value as a number: leading decimal digits after an optional sign, so "12ab" gives 12 and a
// text without leading digits gives 0; a minus sign negates in two's complement (the result is
// unsigned). A missing or empty value gives `defaultValue`.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

// Sets `key` in `section` to `value`. A null `value` removes the key, a null `key` the whole
// section. FALSE with the last error set when the file cannot be read or replaced, or when a
// name or value is refused.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// The path a profile file name resolves to.
std::string ProfileFilePath(const char* fileName);

}  // namespace plat
