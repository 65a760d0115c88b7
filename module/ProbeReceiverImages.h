#pragma once
// The register images of a module's eleven probe-receiver devices (0 to 10), kept for the whole
// run and shared by every module: the program works on one module's receivers at a time and
// sends an image whenever it changes (CAcqModule::AmAnaSetup, AmDigSetup).
#include "platform/os/WinTypes.h"

constexpr int kAmDevices = 11;
constexpr int kAmInputs = 17;
constexpr int kAmOutputs = 4;
// The devices the analog output connection table has rows for.
constexpr int kAmConnectedDevices = 10;

// The analog image, 25 bytes: the routing of inputs 0 to 16 (0 not routed, else the output
// number ORed with the device's select bit), then per output k its gain code (17 + 2k) and
// offset code (18 + 2k; bit 7 enables the output).
struct AM_ANALOG_DATA {
    BYTE inputRouting[kAmInputs];
    BYTE outputCodes[2 * kAmOutputs];
};
static_assert(sizeof(AM_ANALOG_DATA) == 25);

// The digital image, 51 bytes: per input its input-resistance code and two bytes carried as
// they are.
struct AM_DIGITAL_ENTRY {
    BYTE inputResistance;
    BYTE carried[2];
};
struct AM_DIGITAL_DATA {
    AM_DIGITAL_ENTRY inputs[kAmInputs];
};
static_assert(sizeof(AM_DIGITAL_DATA) == 51);

extern AM_ANALOG_DATA amAnaData[kAmDevices];
extern AM_DIGITAL_DATA amDigData[kAmDevices];
extern const AM_ANALOG_DATA amAnaDefault;
extern const AM_DIGITAL_DATA amDigDefault;
// The receiver input that feeds each analog output, by device (rows for devices 0 to 9).
extern const int amConnectTbl[kAmConnectedDevices][kAmOutputs];

// Byte `index` (0 to 24) of an analog image, in the image's own order.
inline BYTE AnalogImageByte(const AM_ANALOG_DATA& image, int index) {
    return index < kAmInputs ? image.inputRouting[index] : image.outputCodes[index - kAmInputs];
}
