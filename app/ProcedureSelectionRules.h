#pragma once
// Which procedures a wizard starts with selected, by user type and mode. The procedure-selection
// page then shows and enables only what applies to the module and probe; this is only the initial
// state of its check boxes. Kept as one table so that the wizard data can take it over.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "wizard/WizTypes.h"

// A set of procedures: bit p stands for ProcType p.
using ProcedureSet = uint32_t;

constexpr ProcedureSet ProcedureBit(ProcType proc) {
    return ProcedureSet{1} << static_cast<unsigned>(proc);
}
constexpr ProcedureSet MakeProcedureSet(std::initializer_list<ProcType> procs) {
    ProcedureSet set = 0;
    for (ProcType proc : procs)
        set |= ProcedureBit(proc);
    return set;
}
constexpr bool ProcedureSetHas(ProcedureSet set, int proc) {
    return proc >= 0 && proc < kNumProcTypes && (set & (ProcedureSet{1} << proc)) != 0;
}

struct ProcedureSelectionRule {
    unsigned users;  // UserType bits the row applies to
    unsigned modes;  // OperMode bits the row applies to
    ProcedureSet selected;
};

// The rows, first match wins.
std::span<const ProcedureSelectionRule> ProcedureSelectionRules();

// The default selection for a user and mode (empty when no row applies).
ProcedureSet DefaultProcedureSelection(UserType user, OperMode mode);
