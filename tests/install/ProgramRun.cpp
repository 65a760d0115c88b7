/*
 * Runs a child process to its end and gathers what it left behind. Both output streams go to files
 * in the working directory instead of pipes, so a program that writes much cannot block on a
 * reader; after the wait the files are read into the result and removed. A second function derives
 * an environment list from this process's own, in the form the run takes.
 */
#include "tests/install/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

extern char** environ;

namespace installtest {

ProgramResult RunProgram(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                         const std::string& workDir, std::chrono::milliseconds limit) {
    ProgramResult result;
    const std::string outputPath = workDir + "/.stdout";
    const std::string errorPath = workDir + "/.stderr";
    std::vector<std::string> words = command;
    // The pointers reach into the copies in words, which must therefore stay unchanged until the
    // spawn has returned.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child performs its actions in the order added: the files are opened before the change of
    // directory, so a relative workDir is not applied twice.
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.errors = "cannot start " + command.front();
        return result;
    }
    const std::optional<int> status = testsupport::WaitForExit(pid, limit);
    result.timedOut = !status;
    // A program ended by a signal also gives -1, but with timedOut false.
    result.exitCode = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    result.output = testsupport::ReadFile(outputPath);
    result.errors = testsupport::ReadFile(errorPath);
    ::unlink(outputPath.c_str());
    ::unlink(errorPath.c_str());
    return result;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names,
                                            const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Whole names are compared: dropping "OSTRA" keeps "OSTRA_WINDIR".
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& drop : names)
            dropped = dropped || name == drop;
        if (!dropped)
            environment.push_back(text);
    }
    // Appended without a search for duplicates: to replace a variable, its name must be in names
    // as well.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

}  // namespace installtest
