#include "platform/ui/CCommandLineInfo.h"

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
    if (flag || !param)
        return;
    m_strFileName = param;
    m_nShellCommand = FileOpen;
}
