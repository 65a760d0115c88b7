/*
 * Mounts a tmpfs of limited size over a directory and detaches it in the destructor. A refused
 * mount is kept as text for the caller and does not fail the test by itself.
 */
#include "tests/support/SmallFileSystem.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

SmallFileSystem::SmallFileSystem(const std::string& dir, Options options) : m_dir(dir) {
    const std::string data = "size=" + std::to_string(options.bytes) + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", options.readOnly ? MS_RDONLY : 0, data.c_str()) != 0) {
        m_error = "cannot mount a tmpfs at " + dir + ": " + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH lets the unmount go through even while files there are still open.
    if (m_mounted)
        ::umount2(m_dir.c_str(), MNT_DETACH);
}

bool SmallFileSystem::MakeReadOnly() {
    if (!m_mounted)
        return false;
    if (::mount("tmpfs", m_dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        return true;
    m_error = "cannot mount " + m_dir + " read-only again: " + std::strerror(errno);
    return false;
}

}  // namespace testsupport
