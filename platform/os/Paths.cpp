/*
 * Works out directories from the environment, the password database and /proc, and turns Windows
 * separators into slashes. WindowsDirectory and SetCurrentDirectory pass their paths through
 * NativePath, so either separator works in OSTRA_WINDIR and in the argument. The program-directory
 * functions report failure by an empty string alone, while the current-directory functions also
 * set the last error.
 */
#include "platform/os/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/os/SystemError.h"

namespace plat {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeDirectory() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

}  // namespace

std::string WindowsDirectory() {
    std::string dir = Env("OSTRA_WINDIR");
    if (!dir.empty())
        return NativePath(dir);
    // Relative values of XDG_CONFIG_HOME are invalid and ignored, as the convention demands.
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = HomeDirectory() + "/.config";
    return NativePath(config + "/ostracal");
}

std::string ProgramDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return {};
    return program.parent_path().string();
}

std::string ProgramRelativePath(const std::string& relative) {
    const std::string dir = ProgramDirectory();
    if (dir.empty())
        return {};
    return (std::filesystem::path(dir) / relative).lexically_normal().string();
}

std::string NativePath(const std::string& windowsPath) {
    std::string path;
    path.reserve(windowsPath.size());
    for (char c : windowsPath) {
        if (c == '\\')
            c = '/';
        // The test looks at the converted output, so mixed runs collapse too: a\/b becomes a/b.
        if (c == '/' && !path.empty() && path.back() == '/')
            continue;
        path += c;
    }
    return path;
}

std::string NativeDirectory(const std::string& windowsPath) {
    std::string path = NativePath(windowsPath);
    // A slash added to an empty path would turn it into the root directory.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string GetCurrentDirectory() {
    // For a null buffer and size 0, glibc allocates as much as the path needs, and the caller has
    // to free it.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(ErrorFromErrno(errno));
        return std::string();
    }
    std::string result(cwd);
    std::free(cwd);
    return result;
}

bool SetCurrentDirectory(const std::string& path) {
    std::string native = NativePath(path);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (chdir(native.c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return false;
    }
    return true;
}

}  // namespace plat
