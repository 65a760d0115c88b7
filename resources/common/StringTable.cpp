/*
 * Scans the table from the front, so entries need no sorting and the first of duplicate ids wins.
 */
#include "resources/common/StringTable.h"

namespace ostra {

const StringResource* FindStringResource(std::span<const StringResource> table, UINT id) {
    for (const StringResource& entry : table) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

}  // namespace ostra
