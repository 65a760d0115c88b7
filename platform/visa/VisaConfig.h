#pragma once
// Configuration of our VISA layer, in OstraPlatform.ini (Windows directory), section [VISA]:
//     ImplVersion=0x00500100   VI_ATTR_RSRC_IMPL_VERSION of the resource manager
//                              (decimal or 0x hexadecimal; default 0x00500100)
//     ConnectTimeout=3000      milliseconds allowed for looking up the name of a frame server
//                              or a LAN instrument, connecting to it and its first answer
//                              (default 3000, 1..600000)
// VXI resources are reached through the frame server the frame library selected for the
// session's host (SelectVisaFrameServer); before that, through the local frame's server,
// [Frame] Local=host:port (see platform/frame/OstraFrame.h).
// A value that does not parse makes the operation that needs it fail with VI_ERROR_INV_SETUP.
#include <cstdint>
#include <string>

#include "platform/visa/Visa.h"

namespace plat {

constexpr uint32_t kVisaDefaultImplVersion = 0x00500100;
constexpr uint32_t kVisaDefaultConnectTimeoutMs = 3000;
constexpr const char* kPlatformIniFile = "OstraPlatform.ini";

[[nodiscard]] ViStatus ReadVisaImplVersion(uint32_t& version);
[[nodiscard]] ViStatus ReadVisaConnectTimeout(uint32_t& milliseconds);

// "host:port" of the frame server for VXI resources from now on; empty returns to the local one.
void SelectVisaFrameServer(const std::string& address);
// The selected frame server, else [Frame] Local; empty when neither is set.
std::string VisaFrameServer();

// Reads an unsigned number in decimal or 0x hexadecimal from OstraPlatform.ini; false when
// present but malformed or out of range (missing gives `fallback`).
[[nodiscard]] bool ReadPlatformNumber(const char* section, const char* key, uint32_t fallback,
                                      uint32_t minimum, uint32_t maximum, uint32_t& value);
std::string ReadPlatformString(const char* section, const char* key);

}  // namespace plat
