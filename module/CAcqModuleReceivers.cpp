// The probe-receiver register images and the binary blocks that carry them to a module: IEEE
// 488.2 definite-length blocks, "#", the count of length digits, the length, then the bytes.
#include "module/CAcqModule.h"

#include <vector>

#include "app/core/GblAppSwError.h"
#include "module/ProbeReceiverImages.h"
#include "module/StopwatchRun_p.h"

namespace {

// Routing bytes stay zero, so no input is selected. The code 0x3F has the kOutputEnable bit clear,
// so every output starts disabled.
constexpr AM_ANALOG_DATA MakeAnalogDefault() {
    AM_ANALOG_DATA image{};
    for (BYTE& code : image.outputCodes)
        code = 0x3F;
    return image;
}

constexpr AM_DIGITAL_DATA MakeDigitalDefault() {
    AM_DIGITAL_DATA image{};
    for (AM_DIGITAL_ENTRY& entry : image.inputs)
        entry = {0x0F, {0x3F, 0x3F}};
    return image;
}

// Shares a byte with the offset code: it is the top bit of the odd entry of each output's pair in
// outputCodes.
constexpr BYTE kOutputEnable = 0x80;
// The select bit of a routed input: the front devices 0 to 7 and the further stages 8 to 10
// have it in different places.
constexpr BYTE kFrontSelect = 0x08;
constexpr BYTE kStageSelect = 0x04;
constexpr int kFirstStageDevice = 8;

// The receivers take their registers high input first: inputs 15 to 8, the output codes in
// the order of their register addresses with input 16 among them, then inputs 7 to 0.
constexpr int kAnalogBlockOrder[25] = {15, 14, 13, 12, 11, 10, 9, 8, 23, 24, 21, 22, 16,
                                       19, 20, 17, 18, 7,  6,  5, 4, 3,  2,  1,  0};
// The digital entries likewise: 15 to 8, then 16, then 7 to 0.
constexpr int kDigitalBlockOrder[kAmInputs] = {15, 14, 13, 12, 11, 10, 9, 8, 16, 7, 6, 5, 4, 3, 2, 1, 0};

// Every receiver block starts with three zero bytes and the device number.
constexpr int kDeviceHeaderBytes = 4;
// The 25 bytes are 17 input routings (image indexes 0 to 16) and 8 output codes (17 to 24).
constexpr int kAnalogBlockBytes = kDeviceHeaderBytes + 25;
// The 51 bytes are 17 inputs of three bytes each: the resistance code and the two carried bytes.
constexpr int kDigitalBlockBytes = kDeviceHeaderBytes + 51;

// By kind: the gain and offset DAC codes, then the gain and offset ranges.
constexpr const char* kAnalogStores[4] = {
    "CAL:EXT:STORE:AGDAC",
    "CAL:EXT:STORE:AODAC",
    "CAL:EXT:STORE:AGRANGE",
    "CAL:EXT:STORE:AORANGE",
};

// Being noreturn, it lets the checks below guard an array index without a return path of their
// own.
[[noreturn]] void OutOfRange(const char* method, const char* what, int value) {
    CString message;
    message.Format("CAcqModule::%s: no %s %d.", method, what, value);
    GBL_APP_SW_ERROR(message);
}

void CheckDevice(int device, const char* method) {
    if (device < 0 || device >= kAmDevices)
        OutOfRange(method, "receiver device", device);
}

void CheckInput(int input, const char* method) {
    if (input < 0 || input >= kAmInputs)
        OutOfRange(method, "receiver input", input);
}

void CheckOutput(int output, const char* method) {
    if (output < 0 || output >= kAmOutputs)
        OutOfRange(method, "analog output", output);
}

// "<command> #<digits><length>" followed by the bytes, as one write.
std::vector<BYTE> Block(const char* command, const std::vector<BYTE>& bytes) {
    // For the 29 bytes of an analog block the header is "PROBE:ANAL #229": two length digits, then
    // 29. The result is a byte vector because the data contains zero bytes, which would end a C
    // string.
    CString length;
    length.Format("%zu", bytes.size());
    CString header;
    header.Format("%s #%d%s", command, length.GetLength(), length.GetString());
    std::vector<BYTE> block(header.GetString(), header.GetString() + header.GetLength());
    block.insert(block.end(), bytes.begin(), bytes.end());
    return block;
}

std::vector<BYTE> DeviceBytes(int device) {
    return {0, 0, 0, static_cast<BYTE>(device)};
}

}  // namespace

// These images are globals, shared by every CAcqModule object. The setters below change only the
// image; nothing reaches the receivers until AmAnaSetup or AmDigSetup sends it.
AM_ANALOG_DATA amAnaData[kAmDevices];
AM_DIGITAL_DATA amDigData[kAmDevices];
const AM_ANALOG_DATA amAnaDefault = MakeAnalogDefault();
const AM_DIGITAL_DATA amDigDefault = MakeDigitalDefault();
// Rows are devices 0 to 9, columns the outputs.
const int amConnectTbl[kAmConnectedDevices][kAmOutputs] = {
    {3, 4, 2, 5}, {13, 10, 12, 11}, {1, 6, 0, 7}, {15, 8, 14, 9}, {15, 8, 14, 9},
    {1, 6, 0, 7}, {13, 10, 12, 11}, {3, 4, 2, 5}, {10, 13, 7, 3}, {5, 2, 8, 12},
};

void CAcqModule::WriteBlock(const std::vector<BYTE>& block) {
    VxiWriteBlock(block.data(), static_cast<ViUInt32>(block.size()));
}

void CAcqModule::AmDeviceInit(int device) {
    CheckDevice(device, "AmDeviceInit");
    // Overwrites the whole image, so routing, gain and offset codes set earlier are lost before
    // the block is sent.
    amAnaData[device] = amAnaDefault;
    AmAnaSetup(device);
}

void CAcqModule::AmDigRegInit(int device) {
    CheckDevice(device, "AmDigRegInit");
    amDigData[device] = amDigDefault;
    AmDigSetup(device);
}

void CAcqModule::ResetFrontEnd() {
    for (int device = 0; device < kAmDevices; ++device) {
        AmDeviceInit(device);
        AmDigRegInit(device);
    }
}

// Changes the image only, so that Setup1AnOut can add a new route before anything is sent.
void CAcqModule::DisableChipOutputs(int device) {
    CheckDevice(device, "DisableChipOutputs");
    AM_ANALOG_DATA& image = amAnaData[device];
    for (BYTE& routing : image.inputRouting)
        routing = 0;
    for (int output = 0; output < kAmOutputs; ++output)
        image.outputCodes[2 * output + 1] &= static_cast<BYTE>(~kOutputEnable);
}

void CAcqModule::DisableAllOutputs() {
    for (int device = 0; device < kAmDevices; ++device) {
        DisableChipOutputs(device);
        AmAnaSetup(device);
    }
}

// Leaves one input routed to one output on this device, in the image only; the caller sends it
// with AmAnaSetup.
void CAcqModule::Setup1AnOut(int device, int input, int output) {
    CheckDevice(device, "Setup1AnOut");
    CheckInput(input, "Setup1AnOut");
    CheckOutput(output, "Setup1AnOut");
    // Drops any earlier route first, otherwise the old input would stay selected beside the new
    // one.
    DisableChipOutputs(device);
    AM_ANALOG_DATA& image = amAnaData[device];
    const BYTE select = device < kFirstStageDevice ? kFrontSelect : kStageSelect;
    // The output number sits below the select bit: output 3 gives 0x0B on device 2 and 0x07 on
    // device 8.
    image.inputRouting[input] = static_cast<BYTE>(select | output);
    image.outputCodes[2 * output + 1] |= kOutputEnable;
}

void CAcqModule::SetAmOutputGain(int device, int output, BYTE code) {
    CheckDevice(device, "SetAmOutputGain");
    CheckOutput(output, "SetAmOutputGain");
    // Even entries hold gain codes, odd ones offset codes.
    amAnaData[device].outputCodes[2 * output] = code;
}

void CAcqModule::SetAmOutputOffset(int device, int output, BYTE code) {
    CheckDevice(device, "SetAmOutputOffset");
    CheckOutput(output, "SetAmOutputOffset");
    BYTE& offset = amAnaData[device].outputCodes[2 * output + 1];
    // Keeps the output's enabled state: 0xBF with code 0x20 becomes 0xA0. The code must stay below
    // 0x80, or it would switch the output on itself.
    offset = static_cast<BYTE>((offset & kOutputEnable) | code);
}

void CAcqModule::SetAmInputRes(int device, int input, BYTE code) {
    CheckDevice(device, "SetAmInputRes");
    CheckInput(input, "SetAmInputRes");
    amDigData[device].inputs[input].inputResistance = code;
}

// Device 10 drives the outputs and has no row: no caller of ours asks for it.
int CAcqModule::GetAmInputNum(int device, int output) {
    // The limit is the number of table rows, which is why CheckDevice is not used here.
    if (device < 0 || device >= kAmConnectedDevices)
        OutOfRange("GetAmInputNum", "connection row for device", device);
    CheckOutput(output, "GetAmInputNum");
    // Device 2, output 1 gives 6, for example.
    return amConnectTbl[device][output];
}

void CAcqModule::AmAnaSetup(int device) {
    CheckDevice(device, "AmAnaSetup");
    StopwatchRun run(m_stopwatch);
    std::vector<BYTE> bytes = DeviceBytes(device);
    // The order table indexes the image as one flat run of bytes, so the first byte after the
    // device header is the routing of input 15.
    for (int index : kAnalogBlockOrder)
        bytes.push_back(AnalogImageByte(amAnaData[device], index));
    static_assert(kAnalogBlockBytes == 29);
    WriteBlock(Block("PROBE:ANAL", bytes));
}

void CAcqModule::AmDigSetup(int device) {
    CheckDevice(device, "AmDigSetup");
    StopwatchRun run(m_stopwatch);
    std::vector<BYTE> bytes = DeviceBytes(device);
    // Input 15 goes first and input 16 sits between 8 and 7; each input's three bytes stay
    // together.
    for (int input : kDigitalBlockOrder) {
        const AM_DIGITAL_ENTRY& entry = amDigData[device].inputs[input];
        bytes.insert(bytes.end(), {entry.inputResistance, entry.carried[0], entry.carried[1]});
    }
    static_assert(kDigitalBlockBytes == 55);
    WriteBlock(Block("PROBE:DIG", bytes));
}

void CAcqModule::StorePrbRcvrDigitalRegVals(int device) {
    CheckDevice(device, "StorePrbRcvrDigitalRegVals");
    StopwatchRun run(m_stopwatch);
    std::vector<BYTE> bytes = DeviceBytes(device);
    // Unlike AmDigSetup, this sends the inputs in plain index order, 0 to 16. The block is again
    // 55 bytes long.
    for (const AM_DIGITAL_ENTRY& entry : amDigData[device].inputs)
        bytes.insert(bytes.end(), {entry.inputResistance, entry.carried[0], entry.carried[1]});
    WriteBlock(Block("CAL:EXT:DIG:STORE", bytes));
}

// The values come from the caller, not from the images, and carry no device header. The pointer
// must cover kAnalogStoreBytes bytes, as that many are copied whatever the kind.
void CAcqModule::StorePrbRcvrAnalogValues(int kind, const BYTE* values) {
    if (kind < 0 || kind >= 4)
        OutOfRange("StorePrbRcvrAnalogValues", "store kind", kind);
    if (!values)
        GBL_APP_SW_ERROR("CAcqModule::StorePrbRcvrAnalogValues: no values.");
    // Started after both checks, so a rejected call never touches the stopwatch.
    StopwatchRun run(m_stopwatch);
    WriteBlock(Block(kAnalogStores[kind], std::vector<BYTE>(values, values + kAnalogStoreBytes)));
}
