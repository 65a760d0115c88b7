#pragma once
// A private directory for the targets whose parsers read files: made once per process and
// removed when the fuzzer exits. Under /dev/shm when there is one, so runs do not wear a disk.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// Never destroyed: the removal at exit runs after static objects are gone.
inline const std::string& TempDir() {
    static const std::string* const dir = [] {
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        auto* pattern = new std::string(base + "/ostra-fuzz-XXXXXX");
        if (!mkdtemp(pattern->data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(TempDir(), ec);
        });
        return pattern;
    }();
    return *dir;
}

// Writes `content` to `path` whole; aborts when it cannot, since every later check would lie.
inline void WriteFile(const std::string& path, const std::string& content) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(content.data(), 1, content.size(), file) != content.size() ||
        std::fclose(file) != 0)
        std::abort();
}

}  // namespace fuzz
