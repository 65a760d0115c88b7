// The probe-receiver register images a bench module receives as binary blocks, and the analog
// calibration arrays it stores.
#include "sim/module/SimModuleCalibration.h"

#include "platform/os/Locale.h"
#include "sim/core/BenchContext.h"

namespace sim {
namespace {

// The receivers take their registers high input first: image bytes 15 to 8, the output codes in
// register order with input 16 among them, then 7 to 0. The digital entries likewise: 15 to 8,
// 16, then 7 to 0.
constexpr int kAnalogBlockOrder[25] = {15, 14, 13, 12, 11, 10, 9, 8, 23, 24, 21, 22, 16,
                                       19, 20, 17, 18, 7,  6,  5, 4, 3,  2,  1,  0};
// Entry i of the block belongs to input kDigitalBlockOrder[i]: entry 0 is input 15, entry 8 is
// input 16 and entry 9 is input 7.
constexpr int kDigitalBlockOrder[17] = {15, 14, 13, 12, 11, 10, 9, 8, 16, 7, 6, 5, 4, 3, 2, 1, 0};

constexpr size_t kDeviceHeader = 4;  // 0, 0, 0, device
// 17 route bytes, one for each input, then the 8 output codes at registers 17 to 24.
constexpr size_t kAnalogImage = 25;
// Three bytes for each of the 17 inputs.
constexpr size_t kDigitalImage = 51;
constexpr size_t kAnalogArray = 1088;
constexpr int kFirstStageDevice = 8;

// Two digits a byte, separated by spaces. The loop variable is unsigned so that a byte of 0x80 or
// more prints as two digits instead of a sign-extended int.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes)
        out += plat::FormatC("%s%02X", out.empty() ? "" : " ", c);
    return out;
}

}  // namespace

// The length must match exactly, because the callers index into `bytes` without further checks.
// `bytes` is written only on success; on failure the parser's error or the length mismatch goes to
// the transcript under the command's header.
bool SimModuleCalibration::BlockOf(const SimCall& call, size_t length, std::string& bytes) {
    std::string error;
    std::optional<SimBlock> block = SimParseBlock(call.command.args, error);
    if (block && block->bytes.size() != length)
        error = "block of " + std::to_string(block->bytes.size()) + " bytes, " + std::to_string(length) +
                " expected";
    if (!block || block->bytes.size() != length) {
        m_context.transcript().Error(m_source, call.command.header + ": " + error);
        return false;
    }
    bytes = block->bytes;
    return true;
}

// Reads the first four bytes unchecked, so BlockOf must have accepted the block before this runs;
// the callers' || keeps that order. `device` is written even when the result is false.
bool SimModuleCalibration::ReceiverDevice(const std::string& bytes, int& device) {
    device = static_cast<unsigned char>(bytes[3]);
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && device < kDevices;
}

// The route byte of an input names the output with a select bit: 8 on the front devices 0 to 7,
// 4 on the further stages.
bool SimModuleCalibration::AnalogImageBlock(const SimCall& call, std::string&) {
    std::string bytes;
    int device = 0;
    if (!BlockOf(call, kDeviceHeader + kAnalogImage, bytes) || !ReceiverDevice(bytes, device))
        return false;
    std::string image(kAnalogImage, '\0');
    // Block order to register order: block byte 4 (i = 0) lands in image[15], and byte 12 (i = 8)
    // in image[23].
    for (size_t i = 0; i < kAnalogImage; ++i)
        image[size_t(kAnalogBlockOrder[i])] = bytes[kDeviceHeader + i];
    const unsigned select = device < kFirstStageDevice ? 0x08 : 0x04;
    std::string routes;
    for (int input = 0; input < 17; ++input) {
        const unsigned route = static_cast<unsigned char>(image[size_t(input)]);
        if (route == 0)
            continue;
        // Masking off the low two bits, the output number, leaves the select bit. Route 09 on
        // device 3 leaves 8 and means output 1; on device 8 the same byte is logged as an error,
        // since 4 is expected there. The error does not reject the block: the image is still kept.
        if ((route & ~3u) != select)
            m_context.transcript().Error(
                m_source, plat::FormatC("receiver %d input %d: route byte %02X", device, input, route));
        routes += plat::FormatC(" input %d to output %u;", input, route & 3u);
    }
    m_analog[size_t(device)] = image;
    m_context.transcript().Event(m_source, plat::FormatC("receiver %d analog:", device) + routes + " codes " +
                                               Hex(image.substr(17)));
    return true;
}

bool SimModuleCalibration::DigitalImageBlock(const SimCall& call, std::string&) {
    std::string bytes;
    int device = 0;
    if (!BlockOf(call, kDeviceHeader + kDigitalImage, bytes) || !ReceiverDevice(bytes, device))
        return false;
    std::string image(kDigitalImage, '\0');
    // Moves whole three-byte entries: for i = 8, block bytes 28 to 30 go to image offset 48, the
    // place of input 16.
    for (size_t i = 0; i < 17; ++i)
        image.replace(size_t(kDigitalBlockOrder[i]) * 3, 3, bytes.substr(kDeviceHeader + 3 * i, 3));
    m_digital[size_t(device)] = image;
    std::string codes;
    // The first byte of each entry is the one reported as input resistance.
    for (size_t input = 0; input < 17; ++input)
        codes += image.substr(input * 3, 1);
    m_context.transcript().Event(m_source, plat::FormatC("receiver %d digital: input resistance ", device) +
                                               Hex(codes));
    return true;
}

bool SimModuleCalibration::DigitalStoreBlock(const SimCall& call, std::string&) {
    std::string bytes;
    int device = 0;
    if (!BlockOf(call, kDeviceHeader + kDigitalImage, bytes) || !ReceiverDevice(bytes, device))
        return false;
    // Kept in the order received, unlike m_digital, which DigitalImageBlock puts in input order.
    m_storedDigital[size_t(device)] = bytes.substr(kDeviceHeader);
    m_context.transcript().Event(m_source, plat::FormatC("receiver %d digital image stored", device));
    return true;
}

bool SimModuleCalibration::AnalogStoreBlock(const SimCall& call, std::string&) {
    std::string bytes;
    if (!BlockOf(call, kAnalogArray, bytes))
        return false;
    // One array for each header: a second block under the same header replaces the first.
    m_storedArrays[call.command.header] = bytes;
    m_context.transcript().Event(m_source, call.command.header + " stored");
    return true;
}

}  // namespace sim
