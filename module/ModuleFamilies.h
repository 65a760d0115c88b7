#pragma once
// What tells the module families apart, as data: the VXI model codes that identify a family,
// the lowest firmware this program works with, the analog outputs driven with PROBE:MAP,
// whether the probe connectors report headers, and the channel alignment of the acquisition
// set-ups.
#include "app/core/InstrumentType.h"
#include "platform/os/WinTypes.h"

struct FirmwareVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
};

struct ModelCodeRange {
    WORD first;
    WORD last;
};

struct ModuleFamily {
    InstrumentType type;
    const ModelCodeRange* codes;
    int numCodeRanges;
    FirmwareVersion minimumFirmware;
    int numAnalogOutputs;
    bool probeHeadersReadable;
    int channelAlignment;  // SYST:CONF:ALIG "ALL",<this>
};

// The analyzer maker's VXI manufacturer identification.
constexpr WORD kVantrelManufacturerId = 0xE5C;

// False for a model code that is not one of our modules.
bool ModelCodeToInstrumentType(WORD modelCode, InstrumentType& type);
const ModuleFamily& FamilyOf(InstrumentType type);

// "%d.%d.%d"; parts that do not parse count as 0.
FirmwareVersion ParseFirmwareVersion(const char* text);
bool FirmwareAtLeast(const FirmwareVersion& version, const FirmwareVersion& minimum);
