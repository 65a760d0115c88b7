/*
 * Takes the last non-flag argument as the file to open, and separately scans argv for the help and
 * version words, stopping at the first match or a null entry.
 */
#include "platform/ui/CCommandLineInfo.h"

#include <cstring>

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
    if (flag || !param)
        return;
    m_strFileName = param;
    m_nShellCommand = FileOpen;
}

namespace plat {

InfoRequest FindInfoRequest(int argc, const char* const* argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return InfoRequest::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

}  // namespace plat
