#pragma once
// Where the program's files live, and how the Windows paths written into the system map onto
// this machine.
//
// The Windows directory (where the private-profile functions look for a bare file name such as
// "OSTRACAL.ini" or "OstraPlatform.ini") is $OSTRA_WINDIR when set, else $XDG_CONFIG_HOME/ostracal,
// else $HOME/.config/ostracal. It is never the current directory.
//
// Path rule (NativePath): every backslash becomes a slash and runs of slashes collapse into one.
// So a save directory "/data/results" followed by "\PvaSave.txt" names "/data/results/PvaSave.txt"
// (also when the directory already ends in a separator), and an empty save directory followed by
// "\PvaSave.txt" names "/PvaSave.txt", the root of the file system as it was the root of the drive.
// Drive letters are not translated. A directory that the system code follows directly by a file
// name (the analyzer's system path, then "OSTRACAL.hex") goes through NativeDirectory, which
// guarantees the trailing separator that the original platform's value carries.
#include <string>

namespace plat {

std::string WindowsDirectory();

std::string NativePath(const std::string& windowsPath);
// NativePath with a trailing slash; the empty string stays empty.
std::string NativeDirectory(const std::string& windowsPath);

// The directory that holds the running program (its real location, symbolic links resolved);
// empty when it cannot be determined. Installed files are found relative to it: the programs lie
// in <prefix>/bin, their data in <prefix>/share, wherever the prefix is.
std::string ProgramDirectory();

// `relative` resolved against ProgramDirectory() ("../share/ostracal/registry"), `.` and `..`
// folded; empty when the program's directory is unknown.
std::string ProgramRelativePath(const std::string& relative);

// The current directory; empty (and the last error set) when it cannot be determined.
std::string GetCurrentDirectory();
// Makes `path` (after NativePath) the current directory; false with the last error set.
[[nodiscard]] bool SetCurrentDirectory(const std::string& path);

}  // namespace plat
