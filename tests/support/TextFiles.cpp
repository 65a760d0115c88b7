/*
 * Reads and writes whole files through binary streams, so bytes pass without line-ending
 * translation.
 */
#include "tests/support/TextFiles.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Pushes buffered bytes out first, so a failed write shows in the stream state tested next.
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace testsupport
