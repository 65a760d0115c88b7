#include "platform/os/Process.h"

#include <cstdio>
#include <unistd.h>

namespace plat {

void ExitProcessNow(int code) {
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace plat
