#pragma once
// Entering weld mode on a merge group and the weld calibration that the older module
// generations run across each merged pair. The merged-deskew procedure drives it; failures come
// back as text lines for its report, and every module is always taken out of calibration.
#include <vector>

#include "module/WeldCalTypes.h"
#include "platform/os/CString.h"

class CMergeGroup;

class CWeldCalibration {
public:
    // The step whose reply is checked for an odd value, and the extra step that precedes the
    // repeat of steps 7 to 14.
    static constexpr int kScpvStep = 14;
    static constexpr int kRetryFromStep = 7;
    static constexpr int kSendValuesAfterStep = 16;

    explicit CWeldCalibration(const CMergeGroup& group) : m_group(group) {}

    // Weld mode for the older generations: every module gets its position and the card count,
    // then the weld calibration runs. One module alone is simply taken out of weld mode.
    bool ConfigureForWelding(CStringArray& failures);
    // Weld mode for the Tarn generation: the slaves first, the master last, then the master
    // checks each weld position.
    bool ConfigureTarnForWelding(CStringArray& failures);

    bool DoWeldCalibration(CStringArray& failures);
    // The pairs (group indices) calibrated for a group of n modules.
    static std::vector<std::pair<int, int>> WeldCalPairIndices(int n);
    // The value sent back to the second-queried module; false when e or f is neither 0 nor 1.
    static bool ComputeSCPV(LONG c, LONG d, LONG e, LONG f, LONG& scpv);

private:
    using PairList = std::vector<JmWeldCalPair*>;

    bool DoWeldCalGroup(const PairList& pairs, const WeldCalGroupRoles& roles, int numSteps);
    bool DoWeldCalStep(int step, const PairList& pairs, const WeldCalGroupRoles& roles);
    bool DoWeldCalPair(int step, JmWeldCalPair& pair, const WeldCalGroupRoles& roles);
    void SendWeldSCPVValues(const PairList& pairs, const WeldCalGroupRoles& roles);
    static CString ModuleRoleName(int index);

    const CMergeGroup& m_group;
};
