#pragma once
// The configuration stand-ins of the platform layers (the Windows directory, the registry
// file) pointed into a fresh temporary directory for a scope.
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class ConfigSandbox {
public:
    ConfigSandbox();

    std::string WindowsFile(const std::string& name) const { return m_dir.File("windows/" + name); }
    std::string RegistryFile() const { return m_dir.File("registry"); }
    const TempDir& Dir() const { return m_dir; }

    // Writes a file of the Windows directory, making the directory when needed.
    void WriteIni(const std::string& name, const std::string& content) const;
    void WriteRegistry(const std::string& content) const;

private:
    TempDir m_dir;
    ScopedEnv m_windir;
    ScopedEnv m_registry;
};

}  // namespace testsupport
