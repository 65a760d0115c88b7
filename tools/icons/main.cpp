// ostra-icon-png PROGRAM FACTOR FILE: writes the program's icon at FACTOR times 32 pixels as a PNG
// file for the desktop's icon theme (drawn at that size, or its bitmap's pixels scaled up). The
// build runs it; the images are installed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/icons/IconPng.h"
#include "tools/icons/ProgramIcons.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ostra-icon-png PROGRAM FACTOR FILE\n");
        return 2;
    }
    const int factor = std::atoi(argv[2]);
    // The icon at the size the factor gives a 32-pixel icon: drawn at that size when it is drawn
    // from shapes, else its bitmap scaled up.
    const auto icon =
        factor >= 1 && factor <= 16 ? ostra_tools::ProgramIconByName(argv[1], 32 * factor) : nullptr;
    if (!icon || icon->width < 1 || (32 * factor) % icon->width != 0) {
        std::fprintf(stderr, "ostra-icon-png: no icon '%s' or a factor '%s' outside 1 to 16\n", argv[1],
                     argv[2]);
        return 2;
    }
    if (!ostra_tools::WriteIconPng(*icon, 32 * factor / icon->width, argv[3])) {
        std::fprintf(stderr, "ostra-icon-png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
