#pragma once
// Whole-file helpers shared by the profile functions and the system's text files. Failures
// return false with the C library's errno value in `error`.
#include <string>

namespace plat {

[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& content, int& error);

// Creates `dir` and its missing parents (mode 0755 before the umask).
[[nodiscard]] bool MakeDirectories(const std::string& dir, int& error);

// Replaces the file by writing a temporary file beside it, flushing it to disk and renaming it
// over the old one: a crash midway leaves either the old or the new contents, never a mix.
// An existing file keeps its permissions; a new one gets 0666 less the umask, as any created
// file does. A symbolic link is followed and its target replaced.
[[nodiscard]] bool ReplaceFileAtomically(const std::string& path, const std::string& content, int& error);

// Appends `data` to the file, creating it (mode 0644 before the umask) when missing.
[[nodiscard]] bool AppendToFile(const std::string& path, const std::string& data, int& error);

// The text with every line end written as CR LF: lone LFs become CR LF, existing CR LFs stay.
std::string WithCrLfLineEnds(const std::string& text);

}  // namespace plat
