/*
 * Points OSTRA_WINDIR and OSTRA_REGISTRY into a temporary directory, which has to exist as m_dir
 * before the two variables are built from its path.
 */
#include "tests/support/ConfigSandbox.h"

#include <filesystem>

#include "tests/support/TextFiles.h"

namespace testsupport {

ConfigSandbox::ConfigSandbox()
    : m_windir("OSTRA_WINDIR", m_dir.File("windows")), m_registry("OSTRA_REGISTRY", m_dir.File("registry")) {}

void ConfigSandbox::WriteIni(const std::string& name, const std::string& content) const {
    // The constructor only names this directory; it is made here.
    std::filesystem::create_directories(m_dir.File("windows"));
    WriteFile(WindowsFile(name), content);
}

void ConfigSandbox::WriteRegistry(const std::string& content) const {
    WriteFile(RegistryFile(), content);
}

}  // namespace testsupport
