/*
 * Loads a shared library with dlopen, looks up its symbols and keeps the text of the last failure.
 * An object holds at most one handle: Open closes the earlier library first, even if the new one
 * then fails, and addresses taken from a closed library must no longer be used.
 */
#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>

namespace plat {

DynamicLibrary::~DynamicLibrary() {
    Close();
}

bool DynamicLibrary::Open(const std::string& nameOrPath) {
    Close();
    m_name = nameOrPath;
    if (nameOrPath.empty()) {
        m_error = "No library name given.";
        return false;
    }
    if (nameOrPath[0] != '/' && nameOrPath.find('/') != std::string::npos) {
        m_error = "Library \"" + nameOrPath + "\": give a library name or an absolute path.";
        return false;
    }
    // Drops any older error, so the text read after a failure belongs to this call.
    dlerror();
    m_handle = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* text = dlerror();
        m_error = text ? text : "Library \"" + nameOrPath + "\" could not be loaded.";
        return false;
    }
    m_error.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) {
    if (!m_handle) {
        m_error = "No library is loaded.";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address) {
        const char* text = dlerror();
        m_error = text ? text : std::string("Symbol \"") + name + "\" is null in " + m_name + ".";
        return nullptr;
    }
    return address;
}

}  // namespace plat
