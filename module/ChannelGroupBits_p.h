#pragma once
// The bit of each channel group in a module's 24-bit channel-group mask, by name (the names of
// AcqProbeChannels.h): the clocks and qualifiers first, then the sections.
enum ChannelGroupBit {
    CK0,
    CK1,
    CK2,
    CK3,
    QL0,
    QL1,
    QL2,
    QL3,
    A0,
    A1,
    A2,
    A3,
    D0,
    D1,
    D2,
    D3,
    C0,
    C1,
    C2,
    C3,
    E0,
    E1,
    E2,
    E3,
};
