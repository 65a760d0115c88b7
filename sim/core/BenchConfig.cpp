/*
 * Gathers a bench's settings in memory and turns them into files in one go. The setters touch no
 * disk: they replace or append entries, matching INI and registry names without regard to case.
 * Write then groups the entries by section or key, writes the INI files, the registry file and the
 * system files in that order, and stops at the first failure, leaving what it has already written.
 * Environment variables are only kept for callers to read; Write does not put them in a file.
 */
#include "sim/core/BenchConfig.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/Locale.h"
#include "platform/os/TranscriptFile.h"

namespace sim {
namespace {

// The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte can be.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Emptied and written by the rule for every file written by name: a link planted in the
// private directory is not followed.
bool WriteFile(const std::string& path, const std::string& contents, std::string& error) {
    int why = 0;
    std::FILE* file =
        plat::TranscriptFile::OpenStream(path, {.mode = plat::TranscriptFile::Mode::Truncate}, why);
    if (!file) {
        error = "cannot write '" + path + "': " + plat::TranscriptFile::ErrorText(why);
        return false;
    }
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered data may fail to reach the disk only then.
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

// Every configuration value is one line; a line break would silently start a new entry.
std::string OneLine(std::string value) {
    // Each break character becomes one space, so "a\r\nb" ends as "a", two spaces, "b".
    std::replace(value.begin(), value.end(), '\n', ' ');
    std::replace(value.begin(), value.end(), '\r', ' ');
    return value;
}

}  // namespace

BenchDirs BenchDirs::Under(const std::string& root) {
    BenchDirs dirs;
    dirs.root = root;
    dirs.windowsDir = root + "/windows";
    dirs.systemDir = root + "/system";
    dirs.registryFile = root + "/registry";
    dirs.transcriptFile = root + "/bench-transcript.txt";
    return dirs;
}

void BenchConfig::SetRegistryString(const std::string& key, const std::string& name,
                                    const std::string& value) {
    // Removing first means a name has one value whatever its type was: a dword set over a string
    // replaces it. The new value goes to the end of the list, with the spelling given now.
    RemoveRegistryValue(key, name);
    m_registry.push_back({key, name, "sz:" + OneLine(value)});
}

void BenchConfig::SetRegistryDword(const std::string& key, const std::string& name, uint32_t value) {
    RemoveRegistryValue(key, name);
    // Eight hex digits, zero-padded: 26 is stored as dword:0x0000001a.
    m_registry.push_back({key, name, plat::FormatC("dword:0x%08x", value)});
}

void BenchConfig::RemoveRegistryValue(const std::string& key, const std::string& name) {
    std::erase_if(m_registry,
                  [&](const RegistryValue& v) { return SameName(v.key, key) && SameName(v.name, name); });
}

// Setting an entry again changes its value in place; it keeps its position and the spelling of its
// first use, unlike a registry value, which moves to the end.
void BenchConfig::SetIni(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& value) {
    auto found = std::find_if(m_iniFiles.begin(), m_iniFiles.end(),
                              [&](const auto& f) { return SameName(f.first, file); });
    if (found == m_iniFiles.end()) {
        m_iniFiles.push_back({file, {}});
        found = m_iniFiles.end() - 1;
    }
    for (Entry& entry : found->second) {
        if (SameName(entry.section, section) && SameName(entry.key, key)) {
            entry.value = OneLine(value);
            return;
        }
    }
    found->second.push_back({section, key, OneLine(value)});
}

// Unlike the INI and registry names, these are matched with case, so "Path" and "PATH" are two
// variables.
void BenchConfig::SetEnv(const std::string& name, const std::string& value) {
    m_env[name] = value;
}

// Only the path is noted here. The source is read in Write, so it must still exist then, and its
// contents at that time are what is copied.
void BenchConfig::CopyToSystemDir(const std::string& sourcePath, const std::string& targetName) {
    std::string name =
        targetName.empty() ? std::filesystem::path(sourcePath).filename().string() : targetName;
    m_systemFiles.push_back({name, sourcePath, {}});
}

void BenchConfig::WriteSystemFile(const std::string& name, const std::string& contents) {
    // The nullopt source path marks contents given directly, which lets an empty text still be
    // written as an empty file. If a name is added twice, the later entry overwrites the earlier
    // one in Write.
    m_systemFiles.push_back({name, std::nullopt, contents});
}

std::optional<std::string> BenchConfig::Ini(const std::string& file, const std::string& section,
                                            const std::string& key) const {
    for (const auto& [name, entries] : m_iniFiles) {
        if (!SameName(name, file))
            continue;
        for (const Entry& entry : entries) {
            if (SameName(entry.section, section) && SameName(entry.key, key))
                return entry.value;
        }
    }
    // Not set at all, as distinct from an entry set to an empty value.
    return std::nullopt;
}

std::optional<std::string> BenchConfig::Env(const std::string& name) const {
    auto found = m_env.find(name);
    if (found == m_env.end())
        return std::nullopt;
    return found->second;
}

bool BenchConfig::Write(const BenchDirs& dirs, std::string& error) const {
    for (const auto& [name, entries] : m_iniFiles) {
        // Sections in order of first use, so each gets one heading even when its entries were set
        // in between others. Entries A/x, B/y, a/z give [A] with x and z, then [B] with y.
        std::vector<std::string> sections;
        for (const Entry& entry : entries) {
            if (std::none_of(sections.begin(), sections.end(),
                             [&](const std::string& s) { return SameName(s, entry.section); }))
                sections.push_back(entry.section);
        }
        std::string text = "; Written by the virtual bench.\n";
        for (const std::string& section : sections) {
            text += "[" + section + "]\n";
            for (const Entry& entry : entries) {
                if (SameName(entry.section, section))
                    text += entry.key + "=" + entry.value + "\n";
            }
        }
        if (!WriteFile(dirs.windowsDir + "/" + name, text, error))
            return false;
    }

    // The same grouping for registry keys: one heading per key, in the spelling met first.
    std::vector<std::string> keys;
    for (const RegistryValue& value : m_registry) {
        if (std::none_of(keys.begin(), keys.end(),
                         [&](const std::string& k) { return SameName(k, value.key); }))
            keys.push_back(value.key);
    }
    std::string registry = "# Written by the virtual bench.\n";
    for (const std::string& key : keys) {
        registry += "[" + key + "]\n";
        for (const RegistryValue& value : m_registry) {
            if (SameName(value.key, key))
                registry += "\"" + value.name + "\"=" + value.typedValue + "\n";
        }
    }
    // Written even when no value was set, so the file then holds just its comment line.
    if (!WriteFile(dirs.registryFile, registry, error))
        return false;

    for (const SystemFile& file : m_systemFiles) {
        std::string target = dirs.systemDir + "/" + file.name;
        if (!file.sourcePath) {
            if (!WriteFile(target, file.contents, error))
                return false;
            continue;
        }
        std::ifstream source(*file.sourcePath, std::ios::binary);
        std::ostringstream contents;
        contents << source.rdbuf();
        // The test is on `source`, which fails when the file cannot be opened. An empty file sets
        // the fail state of `contents` instead, and so is copied as an empty file.
        if (!source) {
            error = "cannot read '" + *file.sourcePath + "'";
            return false;
        }
        if (!WriteFile(target, contents.str(), error))
            return false;
    }
    return true;
}

}  // namespace sim
