#pragma once
// What the bench's private configuration will hold: registry values, entries of INI files in the
// Windows-directory stand-in, environment variables for the command, and files to place in the
// analyzer's system directory. Components fill it while they start; the bench writes it once all
// have started. Not thread-safe: components call it from start() only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The directories of one bench run, all inside its private directory.
struct BenchDirs {
    std::string root;          // the private directory
    std::string windowsDir;    // $OSTRA_WINDIR: OSTRACAL.ini, OstraPlatform.ini
    std::string systemDir;     // "SystemPath": the program's current directory, logs, results
    std::string registryFile;  // $OSTRA_REGISTRY
    std::string transcriptFile;

    static BenchDirs Under(const std::string& root);
};

class BenchConfig {
public:
    static constexpr const char* kOstraKey = "HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7";
    static constexpr const char* kPlatformIni = "OstraPlatform.ini";
    static constexpr const char* kOstraCalIni = "OSTRACAL.ini";
    static constexpr const char* kAdjustIni = "OstraCalAdjust.ini";

    void SetRegistryString(const std::string& key, const std::string& name, const std::string& value);
    void SetRegistryDword(const std::string& key, const std::string& name, uint32_t value);
    void RemoveRegistryValue(const std::string& key, const std::string& name);

    // `file` is a bare file name in the Windows directory ("OstraPlatform.ini").
    void SetIni(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value);
    void SetEnv(const std::string& name, const std::string& value);
    // Copies `sourcePath` into the system directory as `targetName` (its own name when empty).
    void CopyToSystemDir(const std::string& sourcePath, const std::string& targetName = {});
    void WriteSystemFile(const std::string& name, const std::string& contents);

    std::optional<std::string> Ini(const std::string& file, const std::string& section,
                                   const std::string& key) const;
    std::optional<std::string> Env(const std::string& name) const;
    const std::map<std::string, std::string>& Environment() const { return m_env; }

    // Writes everything under `dirs` (the directories must exist).
    [[nodiscard]] bool Write(const BenchDirs& dirs, std::string& error) const;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    struct RegistryValue {
        std::string key;
        std::string name;
        std::string typedValue;  // "sz:..." or "dword:0x..."
    };
    struct SystemFile {
        std::string name;
        std::optional<std::string> sourcePath;
        std::string contents;
    };

    // Files keep the order of first use; entries keep the order they were set in.
    std::vector<std::pair<std::string, std::vector<Entry>>> m_iniFiles;
    std::vector<RegistryValue> m_registry;
    std::map<std::string, std::string> m_env;
    std::vector<SystemFile> m_systemFiles;
};

}  // namespace sim
