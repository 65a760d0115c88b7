/*
 * Takes a merge group into or out of weld mode and calibrates neighbouring modules against each
 * other. ConfigureForWelding numbers the modules and hands on to DoWeldCalibration, which takes
 * one pair at a time through the numbered steps of each calibration group. The replies to steps 8,
 * 9, 13 and 14 collect in the pair record, step 14 turns them into scpv, and one module of the
 * pair receives it after step 16. ConfigureTarnForWelding has the master test each position
 * instead.
 */
#include "module/CWeldCalibration.h"

#include <algorithm>

#include "module/CAcqModule.h"
#include "module/CMergeGroup.h"

namespace {

// scpv = d - ((c - offset) / 2 + bias), chosen by f, e and bit 1 of c (-1: any).
struct ScpvRule {
    LONG f;
    LONG e;
    int b;
    LONG offset;
    LONG bias;
};
// Each combination of f, e and b in 0 and 1 matches exactly one row, so the order of the rows does
// not matter.
constexpr ScpvRule kScpvRules[] = {
    {0, 0, -1, 56, 0}, {0, 1, 0, 56, 0},  {0, 1, 1, 58, 2},
    {1, 0, 1, 55, 0},  {1, 0, 0, 53, -2}, {1, 1, -1, 55, 0},
};

}  // namespace

// With c = 62, d = 10, e = 1 and f = 0, bit 1 of c is set, the third row applies and scpv is 10 -
// ((62 - 58) / 2 + 2) = 6. Without a matching row scpv keeps its old value.
bool CWeldCalibration::ComputeSCPV(LONG c, LONG d, LONG e, LONG f, LONG& scpv) {
    int b = (c >> 1) & 1;
    for (const ScpvRule& rule : kScpvRules) {
        if (rule.f == f && rule.e == e && (rule.b < 0 || rule.b == b)) {
            scpv = d - ((c - rule.offset) / 2 + rule.bias);
            return true;
        }
    }
    return false;
}

std::vector<std::pair<int, int>> CWeldCalibration::WeldCalPairIndices(int n) {
    std::vector<std::pair<int, int>> pairs;
    // Five modules give (0,1), (0,2), (1,3) and (2,4): the master meets both neighbours, modules 1
    // and 2 the next one outward on their own side. No index above 4 is paired.
    for (int i = 0; i < std::min(3, n); ++i) {
        for (int j = (i == 0 ? i + 1 : i + 2); j < std::min(i + 3, n); ++j)
            pairs.emplace_back(i, j);
    }
    return pairs;
}

CString CWeldCalibration::ModuleRoleName(int index) {
    if (index == 0)
        return "Master";
    CString name;
    name.Format("Slave %d", index);
    return name;
}

bool CWeldCalibration::ConfigureForWelding(CStringArray& failures) {
    int n = m_group.NumMergeableModules();
    if (n == 1) {
        m_group.MergeModule(0)->DisableWeldMode();
        return true;
    }
    for (int i = 0; i < n; ++i)
        m_group.MergeModule(i)->EnableWeldMode(i + 1, n);
    return DoWeldCalibration(failures);
}

bool CWeldCalibration::ConfigureTarnForWelding(CStringArray& failures) {
    int n = m_group.NumMergeableModules();
    CAcqModule* master = m_group.MergeModule(0);
    if (n == 1) {
        master->DisableWeldMode();
        return true;
    }
    for (int i = 1; i < n; ++i)
        m_group.MergeModule(i)->EnableWeldMode(i + 1, n);
    master->EnableWeldMode(1, n);
    bool welded = true;
    // A failed position does not end the loop, so each one adds its own line.
    for (int k = 0; k < n; ++k) {
        if (master->TestTarnWeldSuccess(k + 1))
            continue;
        CString slots;
        master->GetSlots(slots);
        CString message;
        message.Format("Failed to weld module in slot %s", slots.GetString());
        failures.Add(message);
        welded = false;
    }
    return welded;
}

bool CWeldCalibration::DoWeldCalibration(CStringArray& failures) {
    int n = m_group.NumMergeableModules();
    if (n <= 1)
        return true;
    CAcqModule* master = m_group.MergeModule(0);
    int numSteps = master->NumWeldCalSteps();
    if (numSteps <= 0)
        return true;
    const WeldCalGroupRoles* groups = nullptr;
    int numGroups = master->WeldCalGroups(&groups);
    if (numGroups <= 0 || !groups)
        return false;

    // The returns above come before any BeginWeldCal; from here on every path must reach the
    // EndWeldCal loop, which is why a failed pair leaves by break.
    for (int i = 0; i < n; ++i)
        m_group.MergeModule(i)->BeginWeldCal();

    // One pair record, refilled for each neighbour pair.
    JmWeldCalPair pair;
    PairList pairs{&pair};
    bool ok = true;
    for (auto [a, b] : WeldCalPairIndices(n)) {
        pair = JmWeldCalPair{};
        pair.pModA = m_group.MergeModule(a);
        pair.pModB = m_group.MergeModule(b);
        // Odd indices stand right of the master and even ones left, so the parity of b tells which
        // edges touch: for (0,1) A uses its right side and B its left, for (0,2) the reverse.
        pair.posA = (b % 2) ? WeldCalRight : WeldCalLeft;
        pair.posB = (b % 2) ? WeldCalLeft : WeldCalRight;
        for (int g = 0; g < numGroups && ok; ++g)
            ok = DoWeldCalGroup(pairs, groups[g], numSteps);
        if (!ok) {
            CString message;
            message.Format("Merge calibration between %s module and %s module failed.",
                           ModuleRoleName(a).GetString(), ModuleRoleName(b).GetString());
            failures.Add(message);
            break;
        }
    }

    for (int i = 0; i < n; ++i)
        m_group.MergeModule(i)->EndWeldCal();
    return ok;
}

// An odd value at step 14 inserts step numSteps + 1 and goes back to 7. An even value on the
// second pass clears retry, and the run continues at 15.
bool CWeldCalibration::DoWeldCalGroup(const PairList& pairs, const WeldCalGroupRoles& roles, int numSteps) {
    bool retry = false;
    for (int step = 1; step <= numSteps; ++step) {
        bool ok = DoWeldCalStep(step, pairs, roles);
        // Step 16 comes after the retry decision at 14, so the value is final here and is sent
        // once per group.
        if (step == kSendValuesAfterStep)
            SendWeldSCPVValues(pairs, roles);
        if (!ok)
            return false;
        if (step != kScpvStep)
            continue;
        // An odd value is given one more pass over steps 7 to 14 after the extra step; odd
        // again means the pair cannot be calibrated.
        for (const JmWeldCalPair* pair : pairs) {
            // Comparing with 0 also catches negative odd values, whose remainder is -1.
            if (pair->scpv % 2 == 0) {
                retry = false;
                continue;
            }
            if (retry)
                return false;
            retry = true;
            break;
        }
        if (!retry)
            continue;
        if (!DoWeldCalStep(numSteps + 1, pairs, roles))
            return false;
        // The loop's increment turns this 6 into 7.
        step = kRetryFromStep - 1;
    }
    return true;
}

bool CWeldCalibration::DoWeldCalStep(int step, const PairList& pairs, const WeldCalGroupRoles& roles) {
    for (JmWeldCalPair* pair : pairs) {
        if (!DoWeldCalPair(step, *pair, roles))
            return false;
    }
    return true;
}

bool CWeldCalibration::DoWeldCalPair(int step, JmWeldCalPair& pair, const WeldCalGroupRoles& roles) {
    bool aFirst = roles.roleA == 0;
    CAcqModule* first = aFirst ? pair.pModA : pair.pModB;
    WeldCalPosition firstPos = aFirst ? pair.posA : pair.posB;
    CAcqModule* second = aFirst ? pair.pModB : pair.pModA;
    WeldCalPosition secondPos = aFirst ? pair.posB : pair.posA;

    LONG firstReply = first->DoWeldCalStep(step, firstPos, roles.groupName);
    if (firstReply < 0)
        return false;
    LONG secondReply = second->DoWeldCalStep(step, secondPos, roles.groupName);
    if (secondReply < 0)
        return false;

    switch (step) {
    case 8:
        pair.step8Value = secondReply;
        break;
    case 9:
        pair.step9Value = secondReply;
        break;
    case 13:
        pair.step13Value = firstReply;
        break;
    case kScpvStep:
        pair.step14Value = firstReply;
        // All four replies belong to the same pass, since a retry starts before step 8. A reply to
        // step 9 or 14 other than 0 or 1 fails the pair.
        return ComputeSCPV(pair.step13Value, pair.step8Value, pair.step9Value, pair.step14Value, pair.scpv);
    default:
        break;
    }
    return true;
}

void CWeldCalibration::SendWeldSCPVValues(const PairList& pairs, const WeldCalGroupRoles& roles) {
    for (const JmWeldCalPair* pair : pairs) {
        if (roles.roleA == 1)
            pair->pModA->SendWeldSCPVValue(pair->scpv, pair->posA, roles.groupName);
        else
            pair->pModB->SendWeldSCPVValue(pair->scpv, pair->posB, roles.groupName);
    }
}
