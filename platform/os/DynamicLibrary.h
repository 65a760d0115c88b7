#pragma once
// A shared library bound at run time. The name is either a bare soname ("libgpib.so.0"), found
// by the dynamic loader's usual search, or an absolute path. A relative path with a directory is
// refused: it would depend on the current directory, which the program changes at start-up.
#include <string>

namespace plat {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library, all its symbols bound at once; false with Error() set.
    [[nodiscard]] bool Open(const std::string& nameOrPath);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // The address of `name`, or nullptr with Error() set.
    void* Symbol(const char* name);
    template <typename T> T Function(const char* name) { return reinterpret_cast<T>(Symbol(name)); }

    // The text of the last failure.
    const std::string& Error() const { return m_error; }
    const std::string& Name() const { return m_name; }

private:
    void* m_handle = nullptr;
    std::string m_name;
    std::string m_error;
};

}  // namespace plat
