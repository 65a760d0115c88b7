#pragma once
// Which device a COM number names.
//
// Configuration: section [Serial] of "OstraPlatform.ini" in the Windows directory (see
// platform/os/Paths.h), read anew on every open:
//     [Serial]
//     COM2 = /dev/pts/7        ; COM2 is this device (a pseudo-terminal, a USB adapter, ...)
//     COM3 = none              ; COM3 has no device ("none" or an empty value)
//     Default = /dev/ttyUSB    ; every COM<n> without an entry is /dev/ttyUSB<n-1>
// Keys compare case-insensitively ("com2" works too). The fixture's serial devices keep their
// own settings in the same section (fixture/TTYSettings.h).
//
// Default is the rule for the ports the section does not name: a device path to which n-1 is
// appended, or "none" (or an empty value) for no device, so that nothing but the ports named is
// ever opened (the bench sets it so: a bench run must not touch the machine's own ports).
// Without it, COM<n> for n from 1 is /dev/ttyS<n-1>: COM1 is /dev/ttyS0, COM2 /dev/ttyS1.
// COM0 and lower have no device, whatever Default says.
#include <string>

namespace plat {

constexpr const char* kPlatformIniFile = "OstraPlatform.ini";
constexpr const char* kSerialSection = "Serial";
constexpr const char* kSerialDefaultKey = "Default";

// The device path of COM<comNumber>, or the empty string when it has none.
std::string ComDevicePath(int comNumber);

// The device the built-in rule gives (no entry for the port, no Default).
std::string DefaultComDevicePath(int comNumber);

}  // namespace plat
