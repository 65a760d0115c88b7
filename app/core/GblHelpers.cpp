/*
 * Shared helpers split lists, read the registry, write diagnostics and build texts for the user.
 * Failures are mostly handed back as FALSE with an optional message, while a missing string
 * resource ends the program. GblGetSystemPath builds on the registry query and shows its error
 * itself, and GblAppendCrLfText leaves the wording of its errors to GblFileErrorText.
 */
#include "app/core/GblHelpers.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <vector>

#include "app/core/CIniReader.h"
#include "app/core/GblAppSwError.h"
#include "platform/os/Locale.h"
#include "platform/os/MessageBoxHook.h"
#include "platform/os/Paths.h"
#include "platform/os/ScaledClock.h"
#include "platform/os/SystemError.h"
#include "platform/os/TextFile.h"
#include "platform/os/TranscriptFile.h"
#include "resources/OstracalResource.h"

// Empty fields are kept: "a,,b" gives three items and "a," gives two, the last one empty. An empty
// list gives no items, and earlier contents of the array are dropped.
void GblCStringToArray(const CString& list, char separator, CStringArray& array) {
    array.RemoveAll();
    if (list.IsEmpty())
        return;
    int start = 0;
    for (int next = list.Find(separator); next >= 0; next = list.Find(separator, start)) {
        array.Add(list.Mid(start, next - start));
        start = next + 1;
    }
    array.Add(list.Mid(start));
}

// Unlike GblCStringToArray, this appends to the array and uses up the list. "a,b,c" adds three
// items, returns 3 and leaves "c" in list; an empty list still adds one empty item and returns 1.
int CutStringUtil::StringListToStringArray(CString& list, char separator, CStringArray& array) {
    int added = 0;
    for (int next = list.Find(separator); next >= 0; next = list.Find(separator)) {
        array.Add(list.Left(next));
        list = list.Mid(next + 1);
        ++added;
    }
    array.Add(list);
    return added + 1;
}

CString GblLoadStringsAndSelect(UINT id, char separator, int index) {
    CString list;
    if (!list.LoadString(id))
        GBL_APP_SW_ERROR("Failed to load string strID");
    CStringArray items;
    GblCStringToArray(list, separator, items);
    // An index outside the list gives an empty string, which the caller cannot tell from an empty
    // item; only a missing resource is fatal.
    if (index < 0 || index >= items.GetSize())
        return CString();
    return items[index];
}

namespace {

// Closes the key on every path out.
class OpenRegistryKey {
public:
    OpenRegistryKey() = default;
    ~OpenRegistryKey() {
        if (m_key != HKEY(0))
            plat::RegCloseKey(m_key);
    }
    // Copying is forbidden because two objects holding the same key would both close it.
    OpenRegistryKey(const OpenRegistryKey&) = delete;
    OpenRegistryKey& operator=(const OpenRegistryKey&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = HKEY(0);
};

// The result is always FALSE, so a caller can fill in the message and fail in one return
// statement.
BOOL RegistryFailure(LONG code, CString* errorMessage) {
    if (errorMessage)
        *errorMessage = plat::FormatSystemMessage(static_cast<DWORD>(code)).c_str();
    return FALSE;
}

}  // namespace

BOOL GblQueryRegistryString(HKEY root, const CString& subKey, const CString& valueName, CString& value,
                            CString* errorMessage) {
    OpenRegistryKey key;
    LONG rc = plat::RegOpenKeyEx(root, subKey, 0, KEY_QUERY_VALUE, key.Out());
    if (rc != ERROR_SUCCESS)
        return RegistryFailure(rc, errorMessage);
    DWORD maxLength = 0;
    rc = plat::RegQueryInfoKey(key.Get(), nullptr, nullptr, nullptr, &maxLength);
    if (rc != ERROR_SUCCESS)
        return RegistryFailure(rc, errorMessage);

    // One byte more than the longest value, so the text is terminated even if stored without.
    std::vector<BYTE> buffer(static_cast<size_t>(maxLength) + 1, 0);
    // The size passed on leaves out the extra byte, so the query cannot overwrite the final zero
    // that the conversion to text relies on.
    DWORD size = maxLength;
    DWORD type = REG_NONE;
    rc = plat::RegQueryValueEx(key.Get(), valueName, &type, buffer.data(), &size);
    if (rc != ERROR_SUCCESS)
        return RegistryFailure(rc, errorMessage);
    // Only plain strings are accepted; another type, REG_EXPAND_SZ included, fails and leaves
    // value unchanged.
    if (type != REG_SZ) {
        if (errorMessage)
            *errorMessage = GBL_LOAD_STRING(IDS_UT_WRONG_TYPE_ERROR_MSG);
        return FALSE;
    }
    value = reinterpret_cast<const char*>(buffer.data());
    return TRUE;
}

void GblGetSystemPath(CString& path) {
    // The path is cleared first, so after any failure the caller finds it empty; the CAppMain
    // constructor tests for that.
    path.Empty();
    CString value;
    CString error;
    if (!GblQueryRegistryString(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\OstraR7", "SystemPath", value,
                                &error)) {
        plat::ShowMessageBox(error, "OSTRACAL", MB_OK);
        return;
    }
    path = plat::NativeDirectory(value.str()).c_str();
}

namespace {

// A static inside a function is created on first use, and the language makes that creation
// thread-safe, so diagnostics can be written even during static initialisation.
std::mutex& DebugLogLock() {
    static std::mutex lock;
    return lock;
}

std::string TimeStamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part below one second: 12345 ms since the epoch gives 345,
    // printed after the seconds as .345.
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return plat::FormatC("%s.%03d", text, static_cast<int>(millis));
}

}  // namespace

void DebugMessageBox(const char* message) {
    if (CIniReader::DebugFlag() == 0)
        return;
    const std::string line = TimeStamp() + " " + (message ? message : "");
    // The lock covers opening, writing and closing, so threads of this process write their lines
    // one at a time.
    std::lock_guard<std::mutex> lock(DebugLogLock());
    // Opened and closed for each line: nothing is held open between diagnostics, and each line is
    // in the file at once. A diagnostics sink has nobody to report to; a line that cannot be
    // written, or a link or other file planted at the name, is dropped.
    plat::TranscriptFile log;
    if (log.Open("OstraDebug.txt", {.mode = plat::TranscriptFile::Mode::Append}))
        log.WriteLine(line);
}

BOOL GblAppendCrLfText(const CString& path, const CString& text, CString* errorMessage) {
    const std::string file = plat::NativePath(path.str());
    int error = 0;
    // The line ends are converted before writing, and error is filled for the message below, which
    // names the path through GblFileErrorText.
    if (plat::AppendToFile(file, plat::WithCrLfLineEnds(text.str()), error))
        return TRUE;
    if (errorMessage)
        *errorMessage = GblFileErrorText(path, error);
    return FALSE;
}

CString GblFileErrorText(const CString& path, int error) {
    const std::string file = plat::NativePath(path.str());
    // A refused name has no text of the system's own: the reason is said in full.
    if (plat::TranscriptFile::IsRefusal(error))
        return (file + ": " + plat::TranscriptFile::ErrorText(error) + ".").c_str();
    // The errno value is first mapped to a Windows error code, because the formatter expects one.
    return plat::FormatFileError(file, plat::CreateErrorFromErrno(error)).c_str();
}

CString GblTimeScaleNotice() {
    const double scale = plat::TimeScale();
    // The exact comparison is intended for an unscaled clock: a scale of exactly 1.0 gives no
    // notice, and any other value, however close, gives one.
    if (scale == 1.0)
        return CString();
    CString notice;
    notice.Format(GBL_LOAD_STRING(IDS_TIME_SCALE_NOTICE), plat::FormatTimeScale(scale).c_str(),
                  plat::FormatTimeFactor(scale).c_str());
    return notice;
}
