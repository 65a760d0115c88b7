// ostracal-results: lists, shows, follows, exports and certifies the runs OSTRACAL stored in its
// results database. Without --database it reads the database OSTRACAL is configured to write.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/CIniReader.h"
#include "platform/os/Paths.h"
#include "results/ResultsCommand.h"

namespace {

void Print(std::FILE* stream, const std::string& text) {
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    results::CommandEnvironment environment;
    CIniReader ini;
    environment.defaultDatabase = plat::NativePath(ini.ResultsDatabase().str());
    environment.version = OSTRA_RESULTS_VERSION;
    std::string out;
    std::string err;
    const int code = results::RunResultsCommand(words, environment, out, err);
    Print(stdout, out);
    Print(stderr, err);
    if (std::fflush(stdout) != 0 && code == 0) {
        std::perror("ostracal-results: standard output");
        return 1;
    }
    return code;
}
