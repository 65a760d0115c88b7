#pragma once
// The read-only registry: the values the program reads from the machine's configuration store,
// with the calling conventions and error codes of the system's registry functions.
//
// The store is a text file: $OSTRA_REGISTRY when set; else the machine's /etc/ostracal/registry
// when it exists; else the one installed with the program, ../share/ostracal/registry beside the
// program's own directory (an installation finds its system directory wherever its prefix is):
//     # comment (also ';')
//     [HKEY_LOCAL_MACHINE\Software\Vantrel\OstraR7]
//     "SystemPath"=sz:/opt/ostracal/system
//     "SomeNumber"=dword:0x00000010
//     @=sz:the key's default value
// Key paths compare case-insensitively; a root may also be written HKLM, HKCU, HKCR or HKU. A key
// exists when it or a key below it has a section. Value names are quoted (\" and \\ escape) and
// compare case-insensitively. Types: sz: and expand_sz: take the rest of the line literally;
// dword: and qword: take hexadecimal digits with or without 0x; hex: takes comma-separated bytes.
// A value whose data cannot be read is present with type REG_NONE and no data, so that readers
// report a wrong type rather than a missing value. The first occurrence of a value wins. The
// file is read when a key is opened; one that is not a regular file or is larger than
// kMaxConfigurationFileBytes (TextFile.h) is said on standard error and taken as missing.
#include <cstdint>

#include "platform/os/SystemError.h"
#include "platform/os/WinTypes.h"

enum class HKEY : uintptr_t {};
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = HKEY(0x80000000u);
constexpr HKEY HKEY_CURRENT_USER = HKEY(0x80000001u);
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY(0x80000002u);
constexpr HKEY HKEY_USERS = HKEY(0x80000003u);

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_QWORD = 11;

namespace plat {

// The store's file name (the machine's when none of the three exists).
std::string RegistryFilePath();

constexpr const char* kMachineRegistryFile = "/etc/ostracal/registry";
// Relative to the program's directory (ProgramRelativePath in Paths.h).
constexpr const char* kInstalledRegistryFile = "../share/ostracal/registry";

// Opens `subKey` below `root` (a predefined root or an open key). Asking for any write access
// gives ERROR_ACCESS_DENIED; a missing key or store gives ERROR_FILE_NOT_FOUND.
LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result);

// Counts and maximum lengths of the open key: value names in characters without terminator,
// value data in bytes (string data includes its terminating zero). Any pointer may be null.
LONG RegQueryInfoKey(HKEY key, DWORD* subKeyCount, DWORD* valueCount, DWORD* maxValueNameLength,
                     DWORD* maxValueDataLength);

// Reads one value. With `data` null only the type and size are returned; a `*dataSize` too
// small gives ERROR_MORE_DATA with the needed size. A null or empty name reads the default value.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* dataSize);

LONG RegCloseKey(HKEY key);

}  // namespace plat
