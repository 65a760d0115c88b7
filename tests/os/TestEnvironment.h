#pragma once
// Test helpers for code that touches files and the environment: a temporary directory removed
// with its contents, an environment variable set (or unset) for a scope, and the configuration
// stand-ins (Windows directory, registry file) pointed into a temporary directory.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostra-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

class ScopedEnv {
public:
    // A null value unsets the variable for the scope.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

inline void WriteTextFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the Windows directory and the registry into a fresh temporary directory.
class ConfigSandbox {
public:
    ConfigSandbox()
        : m_windir("OSTRA_WINDIR", m_dir.File("windows")),
          m_registry("OSTRA_REGISTRY", m_dir.File("registry")) {}

    std::string WindowsFile(const std::string& name) const { return m_dir.File("windows/" + name); }
    std::string RegistryFile() const { return m_dir.File("registry"); }
    const TempDir& Dir() const { return m_dir; }

    void WriteIni(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(m_dir.File("windows"));
        WriteTextFile(WindowsFile(name), content);
    }
    void WriteRegistry(const std::string& content) const { WriteTextFile(RegistryFile(), content); }

private:
    TempDir m_dir;
    ScopedEnv m_windir;
    ScopedEnv m_registry;
};
