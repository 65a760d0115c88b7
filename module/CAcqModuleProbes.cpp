// The probe channel map of a module: which channel groups each probe carries and their names.
#include "module/CAcqModule.h"

#include "app/core/GblAppSwError.h"
#include "module/ChannelGroupBits_p.h"

namespace {

// The module's channel-group names by bit number.
const char* const kGroupNames[kChannelGroups] = {
    "CK0", "CK1", "CK2", "CK3", "QL0", "QL1", "QL2", "QL3", "A0", "A1", "A2", "A3",
    "D0",  "D1",  "D2",  "D3",  "C0",  "C1",  "C2",  "C3",  "E0", "E1", "E2", "E3",
};

// Entries are group bit numbers, not masks; InitProbeChannels turns each into a mask with Bit.
struct ProbeAssignment {
    int sections[kProbeSections];
    int cq[kProbeCQs];
};

// Probe 0 of a narrow module (fewer than three probes) carries other groups than probe 0 of a
// wide one.
constexpr ProbeAssignment kNarrowProbe0 = {{A2, A3, C2, C3}, {CK3, CK0}};
// Indexed by probe number. On a narrow module kNarrowProbe0 replaces only row 0, and row 1 serves
// both widths. The narrow row shares A2, A3 and CK0 with row 2, so using it beside a third probe
// would give two probes the same groups.
constexpr ProbeAssignment kProbeAssignments[kMaxProbes] = {
    {{C0, C1, C2, C3}, {CK3, QL1}},
    {{D0, D1, A0, A1}, {CK1, CK2}},
    {{D2, D3, A2, A3}, {CK0, QL0}},
    {{E0, E1, E2, E3}, {QL3, QL2}},
};

DWORD Bit(int group) {
    return 1u << group;
}

// Tests against the size of the map, not the number of probes fitted, so the accessors below can
// be called without asking the module for its width.
bool ValidProbe(int probe) {
    return probe >= 0 && probe < kMaxProbes;
}

}  // namespace

void CAcqModule::InitProbeChannels() {
    // Emptied first so that a second call does not append the names again. The list must be filled
    // before the loop below, because SectionCQMaskToName reads it.
    m_groupNames.RemoveAll();
    for (const char* name : kGroupNames)
        m_groupNames.Add(name);
    m_moduleMask = 0;
    // May query the module. A result above kMaxProbes has already raised an error, so p stays
    // inside both tables.
    const int numProbes = NumProbes();
    for (int p = 0; p < numProbes; ++p) {
        // With two probes, probe 0 carries A2, A3, C2, C3, CK3 and CK0; with three or four it
        // carries C0 to C3, CK3 and QL1.
        const ProbeAssignment& assignment = (p == 0 && numProbes < 3) ? kNarrowProbe0 : kProbeAssignments[p];
        AcqProbeChannels& probe = m_probes[p];
        // The mask is built up by OR, so bits from an earlier call have to go first.
        probe.probe.mask = 0;
        for (int s = 0; s < kProbeSections; ++s) {
            probe.sections[s].mask = Bit(assignment.sections[s]);
            probe.sections[s].name = SectionCQMaskToName(probe.sections[s].mask);
            probe.probe.mask |= probe.sections[s].mask;
        }
        // Entries 0 and 1 are what GetUIChannelName reaches as channels 32 and 33.
        for (int c = 0; c < kProbeCQs; ++c) {
            probe.cq[c].mask = Bit(assignment.cq[c]);
            probe.cq[c].name = SectionCQMaskToName(probe.cq[c].mask);
            probe.probe.mask |= probe.cq[c].mask;
        }
        // Must follow the section loop, since it joins the names set there.
        FormatProbeName(probe);
        m_moduleMask |= probe.probe.mask;
    }
}

// The sections joined by "/"; the B5x analyzers say " and " between their two halves.
void CAcqModule::FormatProbeName(AcqProbeChannels& probe) const {
    CString name;
    for (int s = 0; s < kProbeSections; ++s) {
        // Sections C0 to C3 give "C0/C1 and C2/C3" on a B5x and "C0/C1/C2/C3" elsewhere.
        if (s > 0)
            name += (s == 2 && m_instType == InstOstraB5x) ? " and " : "/";
        name += probe.sections[s].name;
    }
    probe.probe.name = name;
}

int CAcqModule::NumProbes() {
    // A positive count is kept, so later calls cause no traffic to the module.
    if (m_numProbes > 0)
        return m_numProbes;
    m_stopwatch.StartStopwatch();
    Write("SYST:CONF:WIDT?");
    LONG channels = 0;
    Read(channels);
    m_stopwatch.StopStopwatch();
    // A negative width is as unusable as none: it is asked again next time.
    const int numProbes = channels > 0 ? channels / kChannelsPerProbe : 0;
    // More probes than the channel map holds is no module of ours.
    if (numProbes > kMaxProbes) {
        CString message;
        message.Format("CAcqModule::NumProbes: %d channels are more than %d probes.",
                       static_cast<int>(channels), kMaxProbes);
        // Does not return, so m_numProbes keeps its old value and the next call asks again.
        GBL_APP_SW_ERROR(message);
    }
    m_numProbes = numProbes;
    return m_numProbes;
}

DWORD CAcqModule::ProbeMask(int probe) const {
    return ValidProbe(probe) ? m_probes[probe].probe.mask : 0;
}

CString CAcqModule::ProbeName(int probe) const {
    return ValidProbe(probe) ? m_probes[probe].probe.name : CString();
}

DWORD CAcqModule::ProbeSectionMask(int probe, int section) const {
    if (!ValidProbe(probe) || section < 0 || section >= kProbeSections)
        return 0;
    return m_probes[probe].sections[section].mask;
}

CString CAcqModule::ProbeSectionName(int probe, int section) const {
    if (!ValidProbe(probe) || section < 0 || section >= kProbeSections)
        return CString();
    return m_probes[probe].sections[section].name;
}

DWORD CAcqModule::ProbeCQMask(int probe, int cq) const {
    if (!ValidProbe(probe) || cq < 0 || cq >= kProbeCQs)
        return 0;
    return m_probes[probe].cq[cq].mask;
}

CString CAcqModule::ProbeCQName(int probe, int cq) const {
    if (!ValidProbe(probe) || cq < 0 || cq >= kProbeCQs)
        return CString();
    return m_probes[probe].cq[cq].name;
}

// The lowest set bit decides: 0x20 gives "QL1", but 0x28 gives "CK3". A mask with no named bit
// gives an empty string.
CString CAcqModule::SectionCQMaskToName(DWORD mask) const {
    for (int bit = 0; bit < kChannelGroups && bit < m_groupNames.GetSize(); ++bit) {
        if (mask & Bit(bit))
            return m_groupNames[bit];
    }
    return CString();
}

CString CAcqModule::GetUIChannelName(int probe, int channel) const {
    if (channel == 32 || channel == 33)
        return ProbeCQName(probe, channel - 32);
    CString name;
    // Eight channels to a section: channel 19 of probe 1 is section 2, bit 3, so "A0(3)".
    name.Format("%s(%d)", ProbeSectionName(probe, channel / 8).GetString(), channel % 8);
    return name;
}

// Turns "A0(3)" into "A0[3]"; a clock or qualifier name such as "CK1" has no brackets and passes
// unchanged.
CString CAcqModule::GetHWChannelName(int probe, int channel) const {
    CString name = GetUIChannelName(probe, channel);
    name.Replace("()", "");
    name.Replace('(', '[');
    name.Replace(')', ']');
    return name;
}

// Returns the number unchanged if that probe is fitted. EnableTarnWR relies on -1 matching none of
// its slots, which leaves the whole pattern zero.
int CAcqModule::SectionToPell(int section) {
    return section >= 0 && section < NumProbes() ? section : -1;
}
