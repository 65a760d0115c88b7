/*
 * Holds the state of one wizard run and answers the lookups that pages and procedures make against
 * it. Construction reads defaults from the configuration, lists the welded neighbours of the
 * module in merge order and then unwelds them through that list. Bench instruments are searched
 * for on request and kept once found, and module identities are asked for once and cached. Result
 * lines live in one flat array addressed by procedure and section. Probe names and companion
 * families are resolved by searching the constant tables at the top.
 */
#include "wizard/CWizData.h"

#include <cstring>
#include <ctime>

#include "app/core/CIniReader.h"
#include "app/core/GblAppSwError.h"
#include "fixture/CKalder.h"
#include "gpib/CDmm.h"
#include "gpib/CScope.h"
#include "module/CAcqModule.h"
#include "module/CAcqModuleArray.h"
#include "module/ModuleReplies.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "wizard/ProbeActivityPage.h"

namespace {

// The multimeter and the oscilloscope: the identities they answer with, in the order they are
// tried, and the address each is looked for first before the whole bus is searched.
constexpr const char* kDmmIdentities[] = {"34410A", "34401A"};
constexpr int kDmmAddress = 22;
constexpr const char* kScopeIdentities[] = {
    "ZEN 310", "ZEN 420", "ZEN 430", "ZEN 350C", "KAV50", "MOR50", "ZEN8", "ZEN9", "WUL9", "ZEN8K/9K/KAV50K",
};
constexpr int kScopeAddress = 1;
// CGpib::FindInstrument searches every address with this one.
constexpr int kEveryAddress = -1;

// One accepted spelling and the type it stands for. Several spellings may share a type, as QX-41DA
// and QX-41DB both give QX_41DBL, so turning a name into a type and back need not return the same
// name.
struct ProbeSpelling {
    const char* name;
    int type;
};

// Every name a probe or fixture header may carry, in the order they are compared. The list once
// carried "QX-32" a second time; an entry behind an equal one never matches, so it is left out.
constexpr ProbeSpelling kProbeSpellings[] = {
    {"QX-12", QX_12},
    {"QX-13", QX_13},
    {"QX-14", QX_14},
    {"QX-11", QX_11},
    {"QX-21", QX_21},
    {"QX-31", QX_31},
    {"QX-32", QX_32},
    {"QX-32+CQ", QX_32},
    {"QX-33", QX_33},
    {"QX-41", QX_41},
    {"QX-41DBL", QX_41DBL},
    {"QX-41DA", QX_41DBL},
    {"QX-41DB", QX_41DBL},
    {"QX-41HCD", QX_41HCD},
    {"QX-41HA", QX_41HCD},
    {"QX-41HB", QX_41HCD},
    {"QX-42", QX_42},
    {"QX-42CA2", QX_42},
    {"QX-42EA0", QX_42},
    {"QX-42DBL", QX_42DBL},
    {"QX-42DA1", QX_42DBL},
    {"QX-42DA2", QX_42DBL},
    {"QX-42DB1", QX_42DBL},
    {"QX-42DB2", QX_42DBL},
    {"QX-42HCD", QX_42HCD},
    {"QX-42HA1", QX_42HCD},
    {"QX-42HA2", QX_42HCD},
    {"QX-42HB1", QX_42HCD},
    {"QX-42HB2", QX_42HCD},
    {"QX-43", QX_43},
    {"QX-43cC3", QX_43},
    {"QX-43cA1", QX_43},
    {"QX-43_A3", QX_43},
    {"QX-43_E3", QX_43},
    {"QX-51", QX_51},
    {"QX-52", QX_52},
    {"LNK2X", LNK2X},
    {"LNK3X", LNK3X},
    {"LNK4X", LNK4X},
    {"AUX1X", AUX1X},
    {"AUX1XL", AUX1X},
    {"AUX2X", AUX2X},
    {"AUX2X_1", AUX2X},
    {"AUX2X_2", AUX2X},
    {"AUX2XL", AUX2X},
    {"AUX2XL_1", AUX2X},
    {"AUX2XL_2", AUX2X},
    {"AUX-IDC", AUX_IDC},
    {"MFG_DESKEW_FIXT", MFG_DESKEW_FIXT},
    {"CUST_DESKEW_FIXT", CUST_DESKEW_FIXT},
};

// The probe families a deskew fixture may report, and the probe types each suits.
struct CompanionMatch {
    int type;
    const char* companion;
};
// A type may appear in more than one row: AUX1X suits both AX12XL and AXSMT. A lookup therefore
// has to compare both fields and go on past a row where only the type agrees.
constexpr CompanionMatch kCompanionMatches[] = {
    {QX_31, "QX3X"},     {QX_32, "QX3X"},    {QX_41, "QX4X"},   {QX_41DBL, "QX4X"},
    {QX_42, "QX4X"},     {QX_42DBL, "QX4X"}, {AUX1X, "AX12XL"}, {AUX2X, "AX12XL"},
    {AUX_IDC, "AX12XL"}, {AUX1X, "AXSMT"},   {AUX2X, "AXSMT"},  {AUX_IDC, "AXSMT"},
};

// Checks a plain int before it is cast to ProbeType. The kUnknownProbe answer of 25 lies outside
// the range too, so the lookups below refuse it like a negative number.
bool ValidProbeType(int type) {
    return type >= 0 && type < ProbeTypeCount;
}

}  // namespace

CWizData::CWizData(CAcqModule* module, CAcqModuleArray* modules, CKalder* fixture, CProgressDlg* progress)
    : m_module(module), m_modules(modules), m_fixture(fixture), m_progressDlg(progress) {
    CIniReader ini;
    // InstrumentType() reads m_module, which the initializer list has already set, and it answers
    // for a null module as well.
    m_probeFlavor = ini.DefaultProbeType(InstrumentType());
    m_byName = ini.DefaultOperator();
    // Procedures start out shown and selected; the loop and fail counters start at 0 from their
    // member initializers.
    m_procShown.fill(1);
    m_procSelected.fill(1);
    // The set must be listed before the flag is set, because setting it to 1 unwelds whatever the
    // list holds. In the other order the list would still be empty and no module would be
    // unwelded.
    InitMergeableModules(module);
    MergeDeskewDisabled(1);
}

CWizData::~CWizData() {
    // The monitor's window goes first: it reads the module, which is only borrowed.
    m_probeActivityPage.reset();
    CIniReader ini;
    ini.SetProbeType(m_probeFlavor);
    // Members are destroyed only after this body has run, so the merged set can still be walked
    // here.
    MergeDeskewDisabled(1);
}

::InstrumentType CWizData::InstrumentType() const {
    return m_module ? m_module->GetInstrumentType() : InstOstraM2xx;
}

KalderType CWizData::FixtureType() const {
    return m_fixture ? m_fixture->GetBoardType() : KalderTypeNone;
}

CString CWizData::ProbeName() const {
    return ProbeTypeToProbeName(m_probeFlavor);
}

void CWizData::MergeDeskewDisabled(int disabled) {
    m_mergeDeskewDisabled = disabled;
    if (disabled)
        DisableWelding();
}

CAcqModule* CWizData::MergeModule(int index) const {
    if (index < 0 || index >= NumMergeableModules())
        return nullptr;
    return m_mergeModules[static_cast<size_t>(index)];
}

// The welded set is the run of neighbours in one frame, two slots apart, joined by weld
// connectors on the facing sides. A set larger than a merge can take is still listed here; the
// merged-deskew procedure refuses it.
void CWizData::InitMergeableModules(CAcqModule* module) {
    // Starting from empty lets a repeated call replace the set. Without a module or a collection
    // it stays empty, and unwelding then does nothing.
    m_mergeModules.clear();
    if (!module || !m_modules)
        return;
    const int position = m_modules->IndexOf(module);
    // A module that is not in the collection has no neighbours to look up, so it forms a set of
    // one.
    if (position < 0) {
        m_mergeModules.push_back(module);
        return;
    }
    const int frame = module->GetFrameNumber();
    int left = 0;
    int right = 0;
    module->GetLeftRightWeldConnectors(left, right);

    // Walks left while the facing sides both carry a connector. From slot 5, the neighbour must
    // sit in slot 3 of the same frame and have a right connector; its own left connector then
    // decides whether slot 1 is tried. leftEnd moves only after a neighbour is accepted, so it
    // keeps pointing at a member of the set.
    int leftEnd = position;
    int leftSlot = module->GetSlotNumber();
    for (bool walk = left != 0; walk && leftEnd > 0;) {
        CAcqModule* neighbour = m_modules->GetAt(leftEnd - 1);
        if (neighbour->GetFrameNumber() != frame || neighbour->GetSlotNumber() != leftSlot - 2)
            break;
        int neighbourLeft = 0;
        int neighbourRight = 0;
        neighbour->GetLeftRightWeldConnectors(neighbourLeft, neighbourRight);
        if (!neighbourRight)
            break;
        --leftEnd;
        leftSlot -= 2;
        walk = neighbourLeft != 0;
    }

    // The same walk to the right, with the sides swapped. GetUpperBound() is the last valid index,
    // so rightEnd + 1 stays inside the collection.
    int rightEnd = position;
    int rightSlot = module->GetSlotNumber();
    for (bool walk = right != 0; walk && rightEnd < m_modules->GetUpperBound();) {
        CAcqModule* neighbour = m_modules->GetAt(rightEnd + 1);
        if (neighbour->GetFrameNumber() != frame || neighbour->GetSlotNumber() != rightSlot + 2)
            break;
        int neighbourLeft = 0;
        int neighbourRight = 0;
        neighbour->GetLeftRightWeldConnectors(neighbourLeft, neighbourRight);
        if (!neighbourLeft)
            break;
        ++rightEnd;
        rightSlot += 2;
        walk = neighbourRight != 0;
    }

    // The middle module first, then alternately right and left of it.
    const int count = rightEnd - leftEnd + 1;
    // Rounds down, so an even set starts just left of its centre. Counted from leftEnd, four
    // modules come out as 1, 2, 0, 3 and five as 2, 3, 1, 4, 0.
    const int middle = (count - 1) / 2;
    m_mergeModules.push_back(m_modules->GetAt(leftEnd + middle));
    // Both bounds are checked in each step because an even set has one module more on the right:
    // with four, step 2 adds position 3 and finds nothing at -1.
    for (int step = 1; static_cast<int>(m_mergeModules.size()) < count; ++step) {
        if (middle + step < count)
            m_mergeModules.push_back(m_modules->GetAt(leftEnd + middle + step));
        if (middle - step >= 0)
            m_mergeModules.push_back(m_modules->GetAt(leftEnd + middle - step));
    }
}

void CWizData::DisableWelding() {
    // Runs from the last index down, so the merge master at index 0 is unwelded last.
    for (int index = NumMergeableModules() - 1; index >= 0; --index) {
        CAcqModule* module = MergeModule(index);
        module->DisableWeldMode();
        // Only InstTarn modules are tested after unwelding. A zero answer is reported with the
        // module's merge index, and the loop then carries on with the remaining modules.
        if (module->GetInstrumentType() != InstTarn || module->TestTarnWeldSuccess(1))
            continue;
        CString message;
        message.Format(GBL_LOAD_STRING(IDS_UNWELD_FAILED), index);
        AfxMessageBox(message);
    }
}

int CWizData::ProcedureShown(int proc) const {
    // The range check comes before the cast, since a negative number cast to size_t would become a
    // huge index. The other per-procedure accessors keep to the same order.
    return ValidProc(proc) ? m_procShown[static_cast<size_t>(proc)] : 0;
}

void CWizData::ShowProcedure(int proc, int shown) {
    if (ValidProc(proc))
        m_procShown[static_cast<size_t>(proc)] = shown;
}

int CWizData::ProcedureSelected(int proc) const {
    return ValidProc(proc) ? m_procSelected[static_cast<size_t>(proc)] : 0;
}

void CWizData::SelectProcedure(int proc, int selected) {
    if (ValidProc(proc))
        m_procSelected[static_cast<size_t>(proc)] = selected;
}

int CWizData::ProcedureLoopCount(int proc) const {
    return ValidProc(proc) ? m_loopCount[static_cast<size_t>(proc)] : 0;
}

void CWizData::ClearProcedureLoopCount(int proc) {
    if (ValidProc(proc))
        m_loopCount[static_cast<size_t>(proc)] = 0;
}

void CWizData::IncrementProcedureLoopCount(int proc) {
    if (ValidProc(proc))
        ++m_loopCount[static_cast<size_t>(proc)];
}

int CWizData::ProcedureFailCount(int proc) const {
    return ValidProc(proc) ? m_failCount[static_cast<size_t>(proc)] : 0;
}

void CWizData::ClearProcedureFailCount(int proc) {
    if (ValidProc(proc))
        m_failCount[static_cast<size_t>(proc)] = 0;
}

void CWizData::IncrementProcedureFailCount(int proc) {
    if (ValidProc(proc))
        ++m_failCount[static_cast<size_t>(proc)];
}

void CWizData::InitGPIBInstruments(BOOL wantDmm, BOOL wantScope) {
    // An instrument that was found is not searched for again. A failed search leaves the pointer
    // null, so the next request tries once more.
    if (wantDmm && !m_dmm)
        FindDmm();
    if (wantScope && !m_scope)
        FindScope();
}

// Each identity is looked for at the usual address first, then on the whole bus; the first hit
// ends the search. Every miss leaves its reason, so the last one is what the caller shows.
void CWizData::FindDmm() {
    // There are up to four searches: 34410A at 22, 34410A everywhere, then the same two for
    // 34401A. A 34401A at address 22 is thus found on the third, after a whole-bus search for the
    // other model.
    for (const char* identity : kDmmIdentities) {
        for (int address : {kDmmAddress, kEveryAddress}) {
            // Each try starts from fresh variables, and the instrument is built from what they
            // hold after the search.
            int primary = address;
            int secondary = 0;
            if (CGpib::FindInstrument(identity, primary, secondary, m_dmmErrMsg, &m_dmmIdentity)) {
                m_dmm = std::make_unique<CDmm>(primary, secondary);
                return;
            }
        }
    }
}

void CWizData::FindScope() {
    for (const char* identity : kScopeIdentities) {
        // With ten identities and two addresses each, a bus without an oscilloscope costs 20
        // searches.
        for (int address : {kScopeAddress, kEveryAddress}) {
            int primary = address;
            int secondary = 0;
            if (CGpib::FindInstrument(identity, primary, secondary, m_scopeErrMsg, &m_scopeIdentity)) {
                m_scope = std::make_unique<CScope>(primary, secondary, this);
                return;
            }
        }
    }
}

int CWizData::ProcIndicesToStringIdx(int proc, int section) {
    if (!ValidProc(proc) || section > kMaxSection)
        return -1;
    // Procedure 3 in section 2 gives 2 x 18 + 3 = 39. The largest result, procedure 17 in section
    // 15, is 287, the last of the 288 arrays.
    return section > 0 ? section * kNumProcTypes + proc : proc;
}

CStringArray& CWizData::ProcedureStrings(int proc, int section) {
    const int index = section == kFlatIndex ? proc : ProcIndicesToStringIdx(proc, section);
    // This one check catches both the -1 of a refused pair and a flat index that is out of range.
    // The spare array is shared, so a reference to it from an earlier call is emptied as well.
    if (index < 0 || index >= kNumProcedureStrings) {
        m_strayStrings.RemoveAll();
        return m_strayStrings;
    }
    return m_procedureStrings[static_cast<size_t>(index)];
}

void CWizData::ClearProcedureStrings() {
    for (CStringArray& lines : m_procedureStrings)
        lines.RemoveAll();
}

void CWizData::UpdateDateString() {
    // One reading of the clock serves both the number and the text, so the two name the same
    // second.
    const std::time_t now = std::time(nullptr);
    m_finishTime = static_cast<long long>(now);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16] = {};
    char time[16] = {};
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    m_finishDate.Format("%s %s", date, time);
}

const results::ModuleIdentity& CWizData::ModuleIdentityOf(CAcqModule& module) {
    // Entries are keyed by the module's address. A hit returns what was learned the first time,
    // without asking the module again.
    for (const auto& [known, identity] : m_moduleIdentities) {
        if (known == &module)
            return identity;
    }
    CString model, serial, reply, firmware;
    module.GetModuleType(model);
    module.GetSerialNumber(serial);
    module.GetIdentity(reply);
    // The line end is cut off before the reply is stored and searched for the firmware, which
    // keeps its default value when none is recognised.
    reply.TrimRight("\r\n");
    results::ModuleIdentity identity;
    identity.slot = module.GetSlotNumber();
    identity.model = model.GetString();
    identity.serial = serial.GetString();
    identity.identity = reply.GetString();
    if (IdentityFirmware(reply, firmware))
        identity.firmware = firmware.GetString();
    // The returned reference points into the vector, and adding an entry for another module can
    // move its elements. Callers should copy what they need before asking about a further module.
    m_moduleIdentities.emplace_back(&module, std::move(identity));
    return m_moduleIdentities.back().second;
}

std::vector<results::ModuleIdentity> CWizData::ModuleIdentities() const {
    std::vector<results::ModuleIdentity> identities;
    for (const auto& entry : m_moduleIdentities)
        identities.push_back(entry.second);
    return identities;
}

void CWizData::DisplayProbeActivityDialog() {
    if (!m_probeActivityPage)
        m_probeActivityPage = std::make_unique<ProbeActivityPage>(this);
    m_probeActivityPage->Create();
}

int CWizData::ProbeNameToFlavor(const char* name) {
    if (!name)
        return kUnknownProbe;
    // The comparison is case-sensitive and covers the whole name, so "QX-21" is known while
    // "qx-21" gives kUnknownProbe.
    for (const ProbeSpelling& spelling : kProbeSpellings) {
        if (std::strcmp(name, spelling.name) == 0)
            return spelling.type;
    }
    return kUnknownProbe;
}

CString CWizData::ProbeTypeToProbeName(int type) {
    if (!ValidProbeType(type))
        return CString();
    return CIniReader::ProbeTypeToName(static_cast<ProbeType>(type));
}

BOOL CWizData::ProbeTypeMatchesProbeCompanion(int type, const char* companion) {
    if (!ValidProbeType(type) || !companion)
        return FALSE;
    for (const CompanionMatch& match : kCompanionMatches) {
        if (match.type == type && std::strcmp(companion, match.companion) == 0)
            return TRUE;
    }
    return FALSE;
}
