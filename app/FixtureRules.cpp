/*
 * Two constant tables answer the fixture questions, and the functions only search them. The
 * revision search stops at the row of the board model, the requirement search at the first row
 * sharing a bit with the module family.
 */
#include "app/FixtureRules.h"

#include "resources/ResourceIds.h"

namespace {

// The count says how many revision bytes are valid; the 0x00 after 0x40 is filler and does not
// admit revision 0x00 for KalderTypeCal3.
constexpr BoardRevisionRule kRevisions[] = {
    {KalderTypeCal1, {0x00, 0x00}, 1},
    {KalderTypeCal2, {0x20, 0x30}, 2},
    {KalderTypeCal3, {0x40, 0x00}, 1},
};

constexpr FixtureRequirement kRequirements[] = {
    {kNoModuleSelected | InstOstraM2xx | InstOstraM1x, KalderTypeCal2 | KalderTypeCal3,
     IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED, "IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED"},
    // A board that could not be identified is let through: the wizard offers only what works.
    {InstTarn, KalderTypeCal2 | KalderTypeCal3 | KalderTypeNone, IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED,
     "IDS_OSTRACAL2_OR_OSTRACAL3_REQUIRED"},
    {InstOstraB5x, KalderTypeCal1, IDS_OSTRACAL1_REQUIRED, "IDS_OSTRACAL1_REQUIRED"},
};

}  // namespace

bool BoardRevisionUnsupported(KalderType board, BYTE version) {
    // For example, version 0x35 masks to 0x30, which the KalderTypeCal2 row lists, so the result
    // is false.
    const BYTE revision = version & kBoardRevisionMask;
    for (const BoardRevisionRule& rule : kRevisions) {
        if (rule.board != board)
            continue;
        for (int i = 0; i < rule.count; ++i) {
            if (rule.revisions[i] == revision)
                return false;
        }
        return true;
    }
    return false;
}

std::span<const FixtureRequirement> FixtureRequirements() {
    return kRequirements;
}

const FixtureRequirement* FindFixtureRequirement(unsigned module) {
    for (const FixtureRequirement& row : kRequirements) {
        if ((row.modules & module) != 0)
            return &row;
    }
    return nullptr;
}
