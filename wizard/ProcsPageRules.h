#pragma once
// The tables that decide what the procedure selection page offers: for each procedure the modes
// and module kinds it is offered for and the bench instruments it needs; the probe rules that say,
// for a probe or fixture type on a fixture board, module kind, user and mode, which procedures may
// run with it; and the rules of the page that need no window.
#include <cstdint>
#include <vector>

#include "app/core/InstrumentType.h"
#include "app/core/KalderType.h"
#include "app/core/ProbeType.h"
#include "wizard/WizTypes.h"

// Mode bits of the tables: the three OperMode values and Verification with characterization.
constexpr unsigned kModeCharacterization = 8;

struct ProcedureProperty {
    unsigned modes;  // OperMode bits, kModeCharacterization
    unsigned kinds;  // InstrumentType bits
    bool needsDmm;
    bool needsScope;
};

struct ProbeRule {
    ProbeType probe;
    unsigned fixtures;  // KalderType bits
    unsigned kinds;     // InstrumentType bits
    unsigned users;     // UserType bits
    unsigned modes;     // OperMode bits
    uint32_t allowed;   // bit n: ProcType n may run with the probe
};

// Indexed by ProcType 0 to 17.
const ProcedureProperty& ProcedurePropertyOf(int proc);
// The static heading of each set-up group, SetupType 0 to 7.
int GroupHeadingId(int setup);
// The check box of each procedure, ProcType 0 to 17.
int ProcedureCheckBoxId(int proc);
// The probe rules, in their order.
const std::vector<ProbeRule>& ProbeRules();

// The mode's bits in the tables: Verification also counts as characterization when that is on.
unsigned ModeBits(OperMode mode, int characterize);
// Whether each of the rule's masks holds the current fixture board type, module kind, user and
// mode.
bool ProbeRuleApplies(const ProbeRule& rule, KalderType fixture, InstrumentType kind, UserType user,
                      OperMode mode);
// The probe types offered to the user, in rule order: one entry per applying rule, so a type may
// appear twice; at most 25.
std::vector<ProbeType> OfferedProbeTypes(KalderType fixture, InstrumentType kind, UserType user,
                                         OperMode mode);
// Whether the procedure may run with the probe: no applying rule for the probe leaves it out.
// A probe no rule applies to allows everything.
bool ProbeAllowsProcedure(ProbeType probe, int proc, KalderType fixture, InstrumentType kind, UserType user,
                          OperMode mode);
// Whether the procedure is offered at all: ProbeGainAndOffset alone without a module; the deskew
// procedures and restore alone for a customer; and only in the modes and for the module kinds of
// its properties.
bool ProcedureOffered(int proc, bool hasModule, UserType user, OperMode mode, int characterize,
                      InstrumentType kind);
