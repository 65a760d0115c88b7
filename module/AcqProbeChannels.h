#pragma once
// A module's inputs come in probes of 34 channels: four sections of eight data channels and two
// clock/qualifier channels. Each section and clock/qualifier has a bit in the module's 24-bit
// channel-group mask and a fixed name (A0, C2, CK3, QL1, ...).
#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"

constexpr int kMaxProbes = 4;
constexpr int kProbeSections = 4;
constexpr int kProbeCQs = 2;
constexpr int kChannelsPerProbe = 34;
constexpr int kChannelGroups = 24;

struct AcqProbeFragment {
    DWORD mask = 0;
    CString name;
};

struct AcqProbeChannels {
    AcqProbeFragment probe;
    AcqProbeFragment sections[kProbeSections];
    AcqProbeFragment cq[kProbeCQs];
};
