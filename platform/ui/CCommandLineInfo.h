#pragma once
// The parsed command line of the framework: flags and the file to open. ParseParam is called
// for every argument after the program name, with the leading '/' or '-' of a flag removed.
#include "platform/os/CString.h"

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FileNothing = -1 } m_nShellCommand = FileNew;
    CString m_strFileName;
    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);
};
