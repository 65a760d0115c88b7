// ostra-icon-png PROGRAM FACTOR FILE: writes the program's icon, each pixel scaled up FACTOR
// times, as a PNG file for the desktop's icon theme. The build runs it; the images are installed.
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
    const auto icon = ostra_tools::ProgramIconByName(argv[1]);
    const int factor = std::atoi(argv[2]);
    if (!icon || factor < 1 || factor > 16) {
        std::fprintf(stderr, "ostra-icon-png: no icon '%s' or a factor '%s' outside 1 to 16\n", argv[1],
                     argv[2]);
        return 2;
    }
    if (!ostra_tools::WriteIconPng(*icon, factor, argv[3])) {
        std::fprintf(stderr, "ostra-icon-png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
