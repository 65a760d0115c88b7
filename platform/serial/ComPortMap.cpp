#include "platform/serial/ComPortMap.h"

#include <strings.h>

#include "platform/os/PrivateProfile.h"

namespace plat {

std::string DefaultComDevicePath(int comNumber) {
    if (comNumber < 1)
        return {};
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

std::string ComDevicePath(int comNumber) {
    const std::string key = "COM" + std::to_string(comNumber);
    // A marker that no real path can be tells a missing entry from an empty one.
    constexpr const char* kMissing = "\x01";
    char value[512] = {};
    GetPrivateProfileString(kSerialSection, key.c_str(), kMissing, value, sizeof value, kPlatformIniFile);
    std::string path = value;
    if (path == kMissing)
        return DefaultComDevicePath(comNumber);
    if (path.empty() || ::strcasecmp(path.c_str(), "none") == 0)
        return {};
    return path;
}

}  // namespace plat
