#pragma once
// Reading and writing whole files in tests, byte for byte.
#include <string>
#include <vector>

namespace testsupport {

// The file's content; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The file's lines without their line feeds; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);
// Replaces the file's content (creating the file); false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& content);

}  // namespace testsupport
