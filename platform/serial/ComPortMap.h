#pragma once
// Which device a COM number names.
//
// Configuration: section [Serial] of "OstraPlatform.ini" in the Windows directory (see
// platform/os/Paths.h), read anew on every open:
//     [Serial]
//     COM2 = /dev/pts/7        ; COM2 is this device (a pseudo-terminal, a USB adapter, ...)
//     COM3 = none              ; COM3 has no device ("none" or an empty value)
// Keys compare case-insensitively ("com2" works too). The fixture's serial devices keep their
// own settings in the same section (fixture/TTYSettings.h).
//
// Without an entry, COM<n> for n from 1 is /dev/ttyS<n-1>: COM1 is /dev/ttyS0, COM2 /dev/ttyS1.
// COM0 and lower have no device.
#include <string>

namespace plat {

constexpr const char* kPlatformIniFile = "OstraPlatform.ini";
constexpr const char* kSerialSection = "Serial";

// The device path of COM<comNumber>, or the empty string when it has none.
std::string ComDevicePath(int comNumber);

// The device the rule gives without configuration.
std::string DefaultComDevicePath(int comNumber);

}  // namespace plat
