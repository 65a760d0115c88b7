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

namespace plat {

// The two words a program answers before it touches a window, a display or an instrument:
// "--help" prints its usage, "--version" its version, and it ends. They are taken wherever they
// stand, before the program's own parsing (for which they are no option, and no file to open);
// the first of them counts.
enum class InfoRequest { None, Help, Version };
InfoRequest FindInfoRequest(int argc, const char* const* argv);

}  // namespace plat
