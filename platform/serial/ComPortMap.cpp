/*
 * Turns a COM number into a device path by asking three sources in turn: the port's own entry, the
 * Default entry and the built-in rule. An empty path means no device.
 */
#include "platform/serial/ComPortMap.h"

#include <strings.h>

#include "platform/os/PrivateProfile.h"

namespace plat {

std::string DefaultComDevicePath(int comNumber) {
    if (comNumber < 1)
        return {};
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

namespace {

// A marker that no real path can be tells a missing entry from an empty one.
constexpr const char* kMissing = "\x01";

std::string SerialEntry(const char* key) {
    char value[512] = {};
    GetPrivateProfileString(kSerialSection, key, kMissing, value, sizeof value, kPlatformIniFile);
    return value;
}

bool NamesNoDevice(const std::string& value) {
    return value.empty() || ::strcasecmp(value.c_str(), "none") == 0;
}

}  // namespace

std::string ComDevicePath(int comNumber) {
    const std::string path = SerialEntry(("COM" + std::to_string(comNumber)).c_str());
    // An entry of the port's own ends the search even when it names no device, so "COM3 = none" is
    // not overridden by Default.
    if (path != kMissing)
        return NamesNoDevice(path) ? std::string() : path;
    if (comNumber < 1)
        return {};
    const std::string rule = SerialEntry(kSerialDefaultKey);
    if (rule == kMissing)
        return DefaultComDevicePath(comNumber);
    if (NamesNoDevice(rule))
        return {};
    return rule + std::to_string(comNumber - 1);
}

}  // namespace plat
