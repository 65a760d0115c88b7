#pragma once
// What the main dialog checks before a wizard works with the calibration fixture: whether the
// board's revision is one the timing tests were made for, and whether the board model suits the
// selected module's family.
#include <span>

#include "app/core/InstrumentType.h"
#include "app/core/KalderType.h"
#include "platform/os/WinTypes.h"

// The module column of the suitability table for "no module selected".
constexpr unsigned kNoModuleSelected = 0x100;

// Board revisions (version register masked with kBoardRevisionMask) known for each model.
struct BoardRevisionRule {
    KalderType board;
    BYTE revisions[2];
    int count;
};
constexpr BYTE kBoardRevisionMask = 0x70;

// True when the board model has a table row and its masked revision is not in it; an
// unidentified board gets no warning.
bool BoardRevisionUnsupported(KalderType board, BYTE version);

// One row of the module/fixture table: the module families it covers (kNoModuleSelected for
// none), the board models that suit them, and the string shown when the board does not.
struct FixtureRequirement {
    unsigned modules;
    unsigned boards;
    UINT messageId;
    const char* messageSymbol;  // for the report of a failed load
};

std::span<const FixtureRequirement> FixtureRequirements();

// The row for a module family (kNoModuleSelected for no module); null for a family the table
// does not know.
const FixtureRequirement* FindFixtureRequirement(unsigned module);
