// The private-profile reader and writer on any file content: the readers never fail on what a
// file holds, and a key written with a plain value reads back as written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempDir.h"
#include "platform/os/PrivateProfile.h"

namespace {

std::string CutAtZero(const std::string& text) {
    return std::string(text.c_str());
}

std::string TrimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A value that the reader gives back unchanged: no blanks around it, no quotes around it.
bool IsPlainValue(const std::string& value) {
    if (value != TrimBlanks(value))
        return false;
    return !(value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]);
}

void ReadEverything(const char* path) {
    std::vector<char> buffer(4096);
    const DWORD size = static_cast<DWORD>(buffer.size());
    plat::GetPrivateProfileString(nullptr, nullptr, "", buffer.data(), size, path);
    std::vector<std::string> sections;
    for (const char* p = buffer.data(); *p && p < buffer.data() + size; p += std::strlen(p) + 1)
        sections.emplace_back(p);
    for (const std::string& section : sections) {
        std::vector<char> keys(4096);
        plat::GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), size, path);
        for (const char* k = keys.data(); *k && k < keys.data() + size; k += std::strlen(k) + 1) {
            plat::GetPrivateProfileString(section.c_str(), k, "", buffer.data(), 7, path);
            (void)plat::GetPrivateProfileInt(section.c_str(), k, -1, path);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = TrimBlanks(CutAtZero(input.ConsumeRandomLengthString(64)));
    const std::string key = TrimBlanks(CutAtZero(input.ConsumeRandomLengthString(64)));
    const std::string value = CutAtZero(input.ConsumeRandomLengthString(128));
    const std::string content = input.ConsumeRemainingBytesAsString();

    static const std::string path = fuzz::TempDir() + "/fuzz.ini";
    fuzz::WriteFile(path, content);
    ReadEverything(path.c_str());

    if (!plat::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path.c_str()))
        return 0;  // a name or value that would change the file's structure is refused
    ReadEverything(path.c_str());
    if (!IsPlainValue(value))
        return 0;
    std::vector<char> buffer(value.size() + 2);
    const DWORD length =
        plat::GetPrivateProfileString(section.c_str(), key.c_str(), "\x01missing", buffer.data(),
                                      static_cast<DWORD>(buffer.size()), path.c_str());
    fuzz::Check(std::string(buffer.data(), length) == value, "a written value reads back as written");
    return 0;
}
