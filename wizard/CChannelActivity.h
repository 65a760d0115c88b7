#pragma once
// The live channel activity of one probe section, as the procedures and the probe activity
// monitor read it: the module reports activity and levels as 34 hexadecimal digits (136 bits,
// position 0 the first digit's most significant bit), mapped here to the section's 34 channels
// (0 to 31 data, 32 and 33 the clock or qualifier channels). The procedures' CProcedure
// forwards to these.
class CAcqModule;

class CChannelActivity {
public:
    static constexpr int kChannels = 34;

    // Asks for the activities twice, 10 ms apart, and maps the second answer (the first one
    // holds what changed since any earlier read); with `levelArray`, also the levels. An entry is
    // 1 when the channel toggled (or is high).
    static void GetActivities(CAcqModule* module, int activityArray[kChannels], int section,
                              int levelArray[kChannels] = nullptr);
    // The section's channels from a reply. A digit that is no hexadecimal digit, and every bit past
    // the end of a short reply, reads as 0; a section outside 0 to 3 gives all zeros.
    static void MapHexActivyToChannels(CAcqModule* module, const char* hexArray, int section,
                                       int chanArray[kChannels]);
    // The bit position of a section's channel in a reply.
    static int BitPosition(int section, int channel, int numProbes);
};
