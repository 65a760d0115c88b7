/*
 * Forwards GPIB calls to a driver library that is loaded on first use. A wrapper resolves its
 * function through the shared Binding, calls it, and then copies the driver's status variables
 * into this namespace's own. When resolving fails, the driver is not called and the same variables
 * carry an error instead, so callers check one status in both cases. Unbinding drops the library
 * and the cached addresses, and the next call loads it again.
 */
#include "platform/gpib/Gpib488.h"

#include <mutex>

#include "platform/os/DynamicLibrary.h"
#include "platform/os/PrivateProfile.h"
#include "platform/os/SystemError.h"

namespace plat {

int ibsta = 0;
int iberr = 0;
int ibcnt = 0;
long ibcntl = 0;

namespace {

constexpr const char* kConfigFile = "OstraPlatform.ini";
constexpr const char* kDefaultLibrary = "libgpib.so.0";

// The driver library's exported status variables, as the Linux driver names them.
constexpr const char* kStatusName = "ibsta";
constexpr const char* kErrorName = "iberr";
constexpr const char* kCountName = "ibcntl";

// The values index both kFunctionNames and the address cache, so the two lists must keep the same
// order; FnCount stays last because it sizes the arrays.
enum Function { FnSendIFC, FnFindLstn, FnIbdev, FnIbclr, FnIbwrt, FnIbrd, FnIbonl, FnCount };
constexpr const char* kFunctionNames[FnCount] = {"SendIFC", "FindLstn", "ibdev", "ibclr",
                                                 "ibwrt",   "ibrd",     "ibonl"};

// Owns the library handle and the addresses taken from it. The public methods take the lock; Load,
// Release and Failed rely on the caller holding it.
class Binding {
public:
    // The function's address, binding the library first if needed; nullptr after setting the
    // failure status.
    void* Resolve(Function fn) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_library.IsOpen() && !Load())
            return Failed(ERROR_MOD_NOT_FOUND);
        // Addresses are looked up once and cached. A missing function fails only its own calls:
        // the library stays bound and the others keep working.
        if (!m_functions[fn]) {
            m_functions[fn] = m_library.Symbol(kFunctionNames[fn]);
            if (!m_functions[fn]) {
                m_error = m_library.Error();
                return Failed(ERROR_PROC_NOT_FOUND);
            }
        }
        return m_functions[fn];
    }

    // Copies the library's status after a call.
    void CopyStatus() {
        std::lock_guard<std::mutex> guard(m_lock);
        // Null when no library is bound, for instance after an unbind; the previous status is then
        // kept.
        if (!m_status)
            return;
        ibsta = *m_status;
        iberr = *m_errorCode;
        ibcntl = *m_count;
        ibcnt = static_cast<int>(ibcntl);
    }

    void Unbind() {
        std::lock_guard<std::mutex> guard(m_lock);
        Release();
        m_error.clear();
    }

    std::string Error() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_error;
    }

private:
    bool Load() {
        char name[1024] = {};
        GetPrivateProfileString("GPIB", "Library", kDefaultLibrary, name, sizeof name, kConfigFile);
        // A Library entry that is present but blank also falls back to the default name.
        const std::string library = name[0] ? name : kDefaultLibrary;
        if (!m_library.Open(library)) {
            m_error = m_library.Error();
            return false;
        }
        void* status[3] = {};
        const char* names[3] = {kStatusName, kErrorName, kCountName};
        // Binding is all or nothing: if one of the three variables is missing, the library is
        // closed again, so the next call retries the load from the start.
        for (int i = 0; i < 3; ++i) {
            status[i] = m_library.Symbol(names[i]);
            if (!status[i]) {
                m_error = library + " has no status variable " + names[i] + ": " + m_library.Error();
                Release();
                return false;
            }
        }
        // Set only once all three are found, so a non-null m_status means the other two can be
        // read as well.
        m_status = static_cast<volatile int*>(status[0]);
        m_errorCode = static_cast<volatile int*>(status[1]);
        m_count = static_cast<volatile long*>(status[2]);
        m_error.clear();
        return true;
    }

    void Release() {
        m_library.Close();
        m_status = nullptr;
        m_errorCode = nullptr;
        m_count = nullptr;
        // The cached addresses point into the closed library and would be called after a rebind if
        // they were kept.
        for (void*& fn : m_functions)
            fn = nullptr;
    }

    // Imitates a failed driver call. A library that cannot be loaded gives ibsta 0x8000, iberr 0
    // and ibcntl 126, the value of ERROR_MOD_NOT_FOUND. The null return lets Resolve fail in one
    // statement.
    void* Failed(DWORD code) {
        ibsta = ERR;
        iberr = EDVR;
        ibcntl = static_cast<long>(code);
        ibcnt = static_cast<int>(code);
        SetLastError(code);
        return nullptr;
    }

    std::mutex m_lock;
    DynamicLibrary m_library;
    volatile int* m_status = nullptr;
    volatile int* m_errorCode = nullptr;
    volatile long* m_count = nullptr;
    void* m_functions[FnCount] = {};
    std::string m_error;
};

Binding& TheBinding() {
    static Binding binding;
    return binding;
}

// The cast is unchecked: Fn must match the driver function's real signature, and a null address
// passes through for the wrapper to test.
template <typename Fn> Fn Bound(Function fn) {
    return reinterpret_cast<Fn>(TheBinding().Resolve(fn));
}

}  // namespace

void SendIFC(int board) {
    // With no return value, a failure to bind shows only in ibsta and the other status variables.
    auto fn = Bound<void (*)(int)>(FnSendIFC);
    if (!fn)
        return;
    fn(board);
    TheBinding().CopyStatus();
}

void FindLstn(int board, const Addr4882_t* padList, Addr4882_t* resultList, int limit) {
    auto fn = Bound<void (*)(int, const Addr4882_t*, Addr4882_t*, int)>(FnFindLstn);
    if (!fn)
        return;
    fn(board, padList, resultList, limit);
    TheBinding().CopyStatus();
}

int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    auto fn = Bound<int (*)(int, int, int, int, int, int)>(FnIbdev);
    // No descriptor exists when the driver was not called, so -1 stands in for one.
    if (!fn)
        return -1;
    const int ud = fn(board, pad, sad, tmo, eot, eos);
    TheBinding().CopyStatus();
    return ud;
}

int ibclr(int ud) {
    auto fn = Bound<int (*)(int)>(FnIbclr);
    // Resolve has already put ERR into ibsta, so this return reports the failure just as a driver
    // error would be; the wrappers below do the same.
    if (!fn)
        return ibsta;
    fn(ud);
    TheBinding().CopyStatus();
    return ibsta;
}

int ibwrt(int ud, const void* buffer, long count) {
    auto fn = Bound<int (*)(int, const void*, long)>(FnIbwrt);
    if (!fn)
        return ibsta;
    fn(ud, buffer, count);
    TheBinding().CopyStatus();
    return ibsta;
}

int ibrd(int ud, void* buffer, long count) {
    auto fn = Bound<int (*)(int, void*, long)>(FnIbrd);
    if (!fn)
        return ibsta;
    fn(ud, buffer, count);
    TheBinding().CopyStatus();
    return ibsta;
}

int ibonl(int ud, int onl) {
    auto fn = Bound<int (*)(int, int)>(FnIbonl);
    if (!fn)
        return ibsta;
    fn(ud, onl);
    TheBinding().CopyStatus();
    return ibsta;
}

std::string GpibBindingError() {
    return TheBinding().Error();
}

void GpibUnbind() {
    // Clears the stored error too, so GpibBindingError is empty until the next attempt fails.
    TheBinding().Unbind();
}

}  // namespace plat
