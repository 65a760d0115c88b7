/*
 * Reads the VISA settings from the platform ini file and holds the frame server address chosen at
 * run time. Nothing read from the file is kept here; each call asks for its value again. The
 * chosen address lives only in memory, under a lock, and takes precedence over the ini entry.
 */
#include "platform/visa/VisaConfig.h"

#include <charconv>
#include <mutex>

#include "platform/os/PrivateProfile.h"

namespace plat {
namespace {

std::mutex& SelectionLock() {
    static std::mutex lock;
    return lock;
}

std::string& Selection() {
    static std::string address;
    return address;
}

}  // namespace

std::string ReadPlatformString(const char* section, const char* key) {
    char buffer[512] = {};
    GetPrivateProfileString(section, key, "", buffer, sizeof buffer, kPlatformIniFile);
    return buffer;
}

bool ReadPlatformNumber(const char* section, const char* key, uint32_t fallback, uint32_t minimum,
                        uint32_t maximum, uint32_t& value) {
    std::string text = ReadPlatformString(section, key);
    if (text.empty()) {
        value = fallback;
        return true;
    }
    int base = 10;
    std::string_view digits(text);
    // from_chars takes no 0x prefix, so it is cut off here: 0x1F becomes 1F in base 16, which is
    // 31. A bare 0x stays decimal and fails at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    uint32_t parsed = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, base);
    // The end check rejects trailing text such as 3000ms. On failure value keeps what the caller
    // had in it.
    if (ec != std::errc() || end != digits.data() + digits.size() || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

ViStatus ReadVisaImplVersion(uint32_t& version) {
    return ReadPlatformNumber("VISA", "ImplVersion", kVisaDefaultImplVersion, 0, 0xFFFFFFFFu, version)
               ? VI_SUCCESS
               : VI_ERROR_INV_SETUP;
}

ViStatus ReadVisaConnectTimeout(uint32_t& milliseconds) {
    return ReadPlatformNumber("VISA", "ConnectTimeout", kVisaDefaultConnectTimeoutMs, 1, 600000, milliseconds)
               ? VI_SUCCESS
               : VI_ERROR_INV_SETUP;
}

void SelectVisaFrameServer(const std::string& address) {
    std::lock_guard lock(SelectionLock());
    Selection() = address;
}

std::string VisaFrameServer() {
    {
        std::lock_guard lock(SelectionLock());
        if (!Selection().empty())
            return Selection();
    }
    return ReadPlatformString("Frame", "Local");
}

}  // namespace plat
