#pragma once
// A small file system of its own at a directory, for tests of a full or read-only disk: a tmpfs
// mounted there when the machine lets the test mount one (as root, in the usual containers),
// unmounted when the object goes. Where no mount is allowed, Mounted() is false and the test
// uses a stand-in (plat::SetBlockWriterForTests) or says why it cannot run.
#include <string>

namespace testsupport {

class SmallFileSystem {
public:
    struct Options {
        size_t bytes = 64 * 1024;  // its size, whole pages
        bool readOnly = false;
    };
    // `dir` must exist; what it held is hidden while the file system is there.
    SmallFileSystem(const std::string& dir, Options options);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why not, when it is not.
    const std::string& Error() const { return m_error; }
    // Mounts it read-only from now on (what it holds stays).
    bool MakeReadOnly();

private:
    std::string m_dir;
    bool m_mounted = false;
    std::string m_error;
};

}  // namespace testsupport
