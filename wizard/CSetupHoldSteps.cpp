/*
 * Works out the connection steps of a setup and hold run from the probe type, the module's section
 * count and the user, with no state of its own. NumProbeSetups says how many steps there are, and
 * StepName and InstructionText build the texts for a step counted from 0. The reduced test takes
 * its steps from two fixed tables through GetHdCrippledSHConfig, and MaskNames turns their masks
 * into names; the full connection uses fixed connector lists instead. The count and the texts
 * choose between the two by separate conditions, so a change to one must be carried to the others.
 */
#include "wizard/CSetupHoldSteps.h"

#include <vector>

#include "app/core/GblAppSwError.h"
#include "fixture/CKalder.h"
#include "module/CAcqModule.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"

namespace {

// Row order is step order, since a step is the position among the rows that fit the module. Rows
// of a lower width fit as well, so modules of 1, 2, 3 and 4 sections get 2, 8, 12 and 16 steps. A
// row moved or inserted renumbers the steps after it.
constexpr HdCrippledSHConfig kHighDensityTable[] = {
    {4, 0x1, 0xF000C0, 0xC01, 0x300040, 0xC00080, 0x300040, 0xC00080},
    {4, 0x2, 0xF000C0, 0x302, 0x300040, 0xC00080, 0x300040, 0xC00080},
    {4, 0x4, 0xF000C0, 0x3004, 0x300040, 0xC00080, 0x300040, 0xC00080},
    {4, 0x8, 0xF000C0, 0xC0008, 0x300040, 0xC00080, 0x300040, 0xC00080},
    {3, 0x8, 0x3C030, 0xC0008, 0xC010, 0x30020, 0xC010, 0x30020},
    {3, 0x4, 0x3C030, 0x3004, 0xC010, 0x30020, 0xC010, 0x30020},
    {3, 0x2, 0x3C030, 0x302, 0xC010, 0x30020, 0xC010, 0x30020},
    {3, 0x1, 0x3C030, 0xC01, 0xC010, 0x30020, 0xC010, 0x30020},
    {1, 0x1, 0xC0C08, 0xC01, 0x0, 0xC0008, 0xC00, 0xC0008},
    {2, 0x2, 0xC0C09, 0x302, 0xC01, 0xC0008, 0xC01, 0xC0008},
    {2, 0x4, 0xC0C09, 0x3004, 0xC01, 0xC0008, 0xC01, 0xC0008},
    {1, 0x8, 0xC0C01, 0xC0008, 0xC01, 0x0, 0xC0C01, 0x0},
    {2, 0x2, 0x3304, 0x302, 0x0, 0x3004, 0x300, 0x3004},
    {2, 0x1, 0x3306, 0xC01, 0x302, 0x3004, 0x302, 0x3004},
    {2, 0x8, 0x3306, 0xC0008, 0x302, 0x3004, 0x302, 0x3004},
    {2, 0x4, 0x3302, 0x3004, 0x302, 0x0, 0x3302, 0x0},
};

// Only rows of exactly the module's width count here, which gives 1, 1, 2 and 3 steps for 1 to 4
// sections. The J621 mask is zero in every row, so ReducedTestText leaves that connector out for
// this table.
constexpr HdCrippledSHConfig kQx32Table[] = {
    {1, 0x8, 0x80000, 0x80008, 0x0, 0x0, 0x80000, 0x0},
    {2, 0x8, 0x80200, 0x80208, 0x0, 0x0, 0x80200, 0x0},
    {3, 0x2, 0x80A08, 0xA02, 0x80008, 0x0, 0x80A08, 0x0},
    {3, 0x8, 0x80A02, 0x80008, 0xA02, 0x0, 0x80A02, 0x0},
    {4, 0x8, 0x80200, 0x80208, 0x0, 0x0, 0x80200, 0x0},
    {4, 0x8, 0x880A02, 0x880008, 0xA02, 0x0, 0x880A02, 0x0},
    {4, 0x2, 0x880A08, 0xA02, 0x880008, 0x0, 0x880A08, 0x0},
};

// The probe types whose setup and hold runs on the fixture's high-density area, with the words
// the instructions use for them.
struct ProbeWords {
    ProbeType type;
    const char* probeWord;
    const char* fixtureArea;
};
constexpr ProbeWords kProbeWords[] = {
    {QX_14, "QX-14", "QX-14 Setup & Hold"}, {QX_31, "QX-31", "QX-31 Setup & Hold"},
    {QX_32, "QX-32", "QX-31 Setup & Hold"}, {QX_41, "QX-41", "QX-41 Setup & Hold"},
    {QX_43, "QX-43", "QX-41 Setup & Hold"},
};

// A type missing from the table gives null, and NumProbeSetups then answers 0 steps for a module
// that is not a Tarn.
const ProbeWords* FindProbeWords(ProbeType type) {
    for (const ProbeWords& words : kProbeWords) {
        if (words.type == type)
            return &words;
    }
    return nullptr;
}

const char* InstrumentWord(InstrumentType kind) {
    switch (kind) {
    case InstOstraM2xx:
        return "OstraM2xx";
    case InstOstraM1x:
        return "OstraM1x";
    case InstOstraB5x:
        return "OstraB5x";
    default:
        return nullptr;
    }
}

const char* FixtureWord(KalderType board) {
    switch (board) {
    case KalderTypeCal1:
        return "OSTRACAL1";
    case KalderTypeCal2:
        return "OSTRACAL2";
    case KalderTypeCal3:
        return "188-2040-00";
    default:
        return nullptr;
    }
}

// The full test's connections, for a module of 1 to 4 sections.
struct Connection {
    const char* channels;
    const char* connector;
};
using Connections = std::vector<Connection>;

// QX-31 and QX-14: two connectors per probe, given in pairs.
Connections PairConnections(int n) {
    // Each list has an even length, with the two connectors of a probe side by side, because
    // FullConnectionText reads the entries two at a time.
    const Connections first = {{"A2/A3/CK0", "J630"}, {"C2/C3/CK3", "J650"}};
    const Connections second = {{"D0/D1/CK2", "J651"}, {"A0/A1/CK1", "J631"}};
    // Three sections need a list of their own, not the two-section list with a pair added:
    // A2/A3/CK0 goes with C2/C3/CK3 there and with D2/D3/Q0 here.
    const Connections wide = {{"C0/C1/Q1", "J620"},  {"C2/C3/CK3", "J650"}, {"D0/D1/CK2", "J651"},
                              {"A0/A1/CK1", "J631"}, {"D2/D3/Q0", "J670"},  {"A2/A3/CK0", "J630"}};
    switch (n) {
    case 1:
        return first;
    case 2: {
        Connections both = first;
        both.insert(both.end(), second.begin(), second.end());
        return both;
    }
    case 3:
        return wide;
    case 4: {
        Connections four = wide;
        four.push_back({"E0/E1/Q2", "J671"});
        four.push_back({"E2/E3/Q3", "J621"});
        return four;
    }
    default:
        return {};
    }
}

// QX-41 and QX-43: one connector per probe.
Connections SingleConnections(int n, int step) {
    const Connections wide = {
        {"C0/C1/Q1/C2/C3/CK3", "J630"}, {"D0/D1/CK2/A0/A1/CK1", "J650"}, {"D2/D3/Q0/A2/A3/CK0", "J670"}};
    switch (n) {
    case 1:
        return {{"A2/A3/CK0/C2/C3/CK3", "J650"}};
    case 2:
        // With two sections the probes exchange connectors between the steps: the
        // A2/A3/CK0/C2/C3/CK3 probe sits on J650 in step 0 and on J630 afterwards. NumProbeSetups
        // answers 2 for a two-section QX-41 to match.
        if (step == 0)
            return {{"D0/D1/CK2/A0/A1/CK1", "J630"}, {"A2/A3/CK0/C2/C3/CK3", "J650"}};
        return {{"A2/A3/CK0/C2/C3/CK3", "J630"}, {"D0/D1/CK2/A0/A1/CK1", "J650"}};
    case 3:
        return wide;
    case 4: {
        Connections four = wide;
        four.push_back({"E0/E1/Q2/E2/E3/Q3", "J620"});
        return four;
    }
    default:
        return {};
    }
}

// The names of a mask's bits, from bit 23 down to bit 0.
std::vector<CString> MaskNames(const CAcqModule& module, DWORD mask) {
    // Each bit is named by itself, so the bit numbers alone fix the order of the names. Mask 0xC01
    // gives the names of bits 11, 10 and 0 in that order; a zero mask gives an empty list, and
    // bits above 23 are ignored.
    std::vector<CString> names;
    for (int bit = 23; bit >= 0; --bit) {
        const DWORD one = DWORD{1} << bit;
        if (mask & one)
            names.push_back(module.SectionCQMaskToName(one));
    }
    return names;
}

CString Joined(const std::vector<CString>& names) {
    CString text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += "/";
        text += names[i];
    }
    return text;
}

bool IsTarn(const CAcqModule* module) {
    return module && module->GetInstrumentType() == InstTarn;
}

}  // namespace

std::span<const HdCrippledSHConfig> CSetupHoldSteps::HighDensityTable() {
    return kHighDensityTable;
}

std::span<const HdCrippledSHConfig> CSetupHoldSteps::Qx32Table() {
    return kQx32Table;
}

bool CSetupHoldSteps::GetHdCrippledSHConfig(ProbeType probeType, int step, int cardWidth,
                                            HdCrippledSHConfig& stepConfig) {
    const bool qx32 = probeType == QX_32;
    int found = 0;
    for (const HdCrippledSHConfig& entry : qx32 ? Qx32Table() : HighDensityTable()) {
        const int width = static_cast<int>(entry.cardWidth);
        if (qx32 ? width != cardWidth : width > cardWidth)
            continue;
        // The counter runs over the rows that fit, not over all rows. With width 1 and step 1 the
        // first eight rows are passed over, the ninth raises it to 1 and the twelfth is taken. A
        // negative step, or one past the last fitting row, leaves stepConfig untouched.
        if (found++ == step) {
            stepConfig = entry;
            return true;
        }
    }
    return false;
}

int CSetupHoldSteps::NumProbeSetups(ProbeType probeType, CAcqModule* pModule, UserType user) {
    if (!pModule)
        return 0;
    const int n = pModule->NumProbes();
    if (IsTarn(pModule))
        return n;
    if (!FindProbeWords(probeType))
        return 0;
    // QX-32 is settled before the user is looked at, because InstructionText sends it to the
    // reduced table in manufacturing too.
    if (probeType == QX_32) {
        int count = 0;
        for (const HdCrippledSHConfig& entry : Qx32Table())
            count += static_cast<int>(entry.cardWidth) == n ? 1 : 0;
        return count;
    }
    if (probeType == QX_41)
        return n == 2 ? 2 : 1;
    if (user == UserManufacturing)
        return 1;
    int count = 0;
    // This must stay the same width rule as in GetHdCrippledSHConfig, or the last steps counted
    // would find no row.
    for (const HdCrippledSHConfig& entry : HighDensityTable())
        count += static_cast<int>(entry.cardWidth) <= n ? 1 : 0;
    return count;
}

CString CSetupHoldSteps::StepName(ProbeType probeType, CAcqModule* pModule, UserType user, int step) {
    if (!pModule)
        return CString();
    if (IsTarn(pModule))
        return pModule->ProbeName(step);
    const bool reduced =
        (probeType == QX_31 || probeType == QX_32 || probeType == QX_14) && user != UserManufacturing;
    HdCrippledSHConfig entry{};
    if (!reduced || !GetHdCrippledSHConfig(probeType, step, pModule->NumProbes(), entry))
        return CString();
    CString name;
    name.Format(GBL_LOAD_STRING(IDS_SH_STEP_NUMBER), step + 1, NumProbeSetups(probeType, pModule, user));
    // Each row tests a single clock bit, so the first name is the whole list. Step 0 on a
    // four-section module gives bit 0 against the six names of 0xF000C0, which are bits 23 to 20,
    // 7 and 6.
    const std::vector<CString> clocks = MaskNames(*pModule, entry.clockMask);
    if (!clocks.empty())
        name += clocks.front();
    name += GBL_LOAD_STRING(IDS_SH_STEP_AGAINST);
    name += Joined(MaskNames(*pModule, entry.enableMask));
    return name;
}

CString CSetupHoldSteps::InstructionText(CWizData* pWizData, int step) {
    CAcqModule* module = pWizData ? pWizData->Module() : nullptr;
    if (!module)
        return CString();
    const ProbeType probeType = pWizData->ProbeFlavor();
    const int n = module->NumProbes();

    // Tarn modules are settled first, since their steps follow the module's probes and need
    // neither the tables nor the words below.
    if (IsTarn(module)) {
        if (step >= n)
            return CString();
        CString text;
        if (probeType == MFG_DESKEW_FIXT) {
            if (!pWizData->ConciseInstructions())
                text = GBL_LOAD_STRING(IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE);
            else if (step == 0)
                text = GBL_LOAD_STRING(IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE);
            else
                text = GBL_LOAD_STRING(IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE2);
        } else if (probeType == CUST_DESKEW_FIXT) {
            text = GBL_LOAD_STRING(IDS_INSTRUCTIONS_TIMING_TARN_CUST_FIXTURE);
        } else {
            // No deskew fixture of a known kind: nothing to connect, and no step to close.
            return CString();
        }
        return text + GBL_LOAD_STRING(IDS_INSTRUCTIONS_CLICK_NEXT);
    }

    if (probeType == QX_33 || probeType == QX_51 || probeType == QX_52) {
        // The differential probes' fixture pins are labelled with the probe's name.
        CString text = GBL_LOAD_STRING(IDS_INSTRUCTIONS_DP_SH);
        text.Replace("<DPPROBENUMBER>", pWizData->ProbeName());
        return text;
    }

    const ProbeWords* words = FindProbeWords(probeType);
    const char* instrumentWord = InstrumentWord(module->GetInstrumentType());
    const char* fixtureWord = FixtureWord(pWizData->FixtureType());
    // All three words go into the instruction formats, so one unknown word ends in an empty text
    // instead of a null string argument.
    if (!words || !instrumentWord || !fixtureWord)
        return CString();

    // QX-32 takes the table even in manufacturing, and QX-41 the full connection for every user;
    // for QX-31, QX-14 and QX-43 the user decides.
    const bool fullConnection =
        (pWizData->User() == UserManufacturing && probeType != QX_32) || probeType == QX_41;
    if (fullConnection)
        return FullConnectionText(probeType, n, step, words->probeWord, instrumentWord, words->fixtureArea,
                                  fixtureWord);
    return ReducedTestText(*module, probeType, step, words->probeWord, instrumentWord, words->fixtureArea,
                           fixtureWord);
}

CString CSetupHoldSteps::FullConnectionText(ProbeType probeType, int n, int step, const char* probeWord,
                                            const char* instrumentWord, const char* area,
                                            const char* fixtureWord) {
    CString text;
    // A section count outside 1 to 4 has an empty connection list, so this opening text is then
    // all that is returned.
    text.Format(n == 1 ? GBL_LOAD_STRING(IDS_SH_FULL_FIRST_ONE) : GBL_LOAD_STRING(IDS_SH_FULL_FIRST_MANY),
                probeWord, instrumentWord, area, fixtureWord);
    if (probeType == QX_31 || probeType == QX_14) {
        const Connections pairs = PairConnections(n);
        // Comparing i + 1 keeps the second half of a pair within the list, and holds for an empty
        // list too, where size() - 1 would wrap round.
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            text.AppendFormat(GBL_LOAD_STRING(IDS_SH_FULL_PAIR), pairs[i].channels, pairs[i].connector,
                              pairs[i + 1].channels, pairs[i + 1].connector);
        }
        return text;
    }
    for (const Connection& line : SingleConnections(n, step))
        text.AppendFormat(GBL_LOAD_STRING(IDS_SH_FULL_LINE), line.channels, line.connector);
    return text;
}

CString CSetupHoldSteps::ReducedTestText(CAcqModule& module, ProbeType probeType, int step,
                                         const char* probeWord, const char* instrumentWord, const char* area,
                                         const char* fixtureWord) {
    HdCrippledSHConfig entry{};
    if (!GetHdCrippledSHConfig(probeType, step, module.NumProbes(), entry))
        return GBL_LOAD_STRING(IDS_SH_CONFIG_ERROR);
    struct Part {
        const char* connector;
        DWORD mask;
    };
    std::vector<Part> parts = {{"J630", entry.j630Mask}, {"J620", entry.j620Mask}};
    if (probeType != QX_32)
        parts.push_back({"J621", entry.j621Mask});

    const bool headOnly = probeType == QX_31 || probeType == QX_14;
    CString text;
    int number = 0;
    for (const Part& part : parts) {
        ++number;
        const std::vector<CString> names = MaskNames(module, part.mask);
        // An unused connector still takes its number, so the count reaches 2 for QX-32 and 3 for
        // the other types whatever the masks hold. The closing line relies on this for its fixed 3
        // or 4.
        if (names.empty()) {
            text.AppendFormat(GBL_LOAD_STRING(IDS_SH_NO_CONNECTION), number, part.connector);
            continue;
        }
        // Number 3 is J621, which QX-32 does not have. Of the types that get here, only QX-43
        // needs this half of the test.
        if (headOnly || number == 3) {
            text.AppendFormat(GBL_LOAD_STRING(IDS_SH_CONNECT_PROBE), number, probeWord, instrumentWord,
                              Joined(names).GetString(), area, part.connector, fixtureWord);
            continue;
        }
        // A QX-32 style probe: its head on the connector, its module end with the clock on the
        // section that carries the clock, and its other module end on the next section.
        const bool clock3 = (part.mask & 0x8) != 0;
        // Bit 3 in the mask tells which section goes with the clock. Mask 0x880008 has it, so the
        // clock end is 0x80008 and the other end 0x800000. Mask 0xA02 lacks it, so the clock end
        // is 0x202 and the other end 0x800.
        const DWORD clockMask = part.mask & (clock3 ? 0x8000A : 0x20A);
        const DWORD otherMask = part.mask & (clock3 ? 0x800A00 : 0x880800);
        text.AppendFormat(GBL_LOAD_STRING(IDS_SH_CONNECT_QX32_HEAD), number, Joined(names).GetString(),
                          part.connector, instrumentWord, Joined(MaskNames(module, clockMask)).GetString());
        const std::vector<CString> others = MaskNames(module, otherMask);
        // Mask 0x80008 leaves nothing for the other end, and the sentence is then dropped. In the
        // QX-32 table the other end never has more than one bit, so the first name is enough.
        if (!others.empty())
            text.AppendFormat(GBL_LOAD_STRING(IDS_SH_CONNECT_QX32_OTHER), others.front().GetString());
    }
    text.AppendFormat(GBL_LOAD_STRING(IDS_SH_CLICK_NEXT_STEP), probeType == QX_32 ? 3 : 4);
    return text;
}
