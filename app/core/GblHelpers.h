#pragma once
// Helpers the whole program shares: splitting lists, picking items of comma-separated string
// resources, reading the registry, the analyzer's system path, the diagnostics sink and
// appending text to result files.
#include "platform/os/CString.h"
#include "platform/os/Registry.h"
#include "platform/os/WinTypes.h"

// Empties `array`, then adds the items of `list` split at `separator`: "a,,b," gives "a", "",
// "b", ""; an empty list gives no items.
void GblCStringToArray(const CString& list, char separator, CStringArray& array);

class CutStringUtil {
public:
    // Adds the items of `list` to `array` without emptying it first; always adds a last item
    // (an empty list gives one empty item). Consumes `list`: afterwards it holds the last item.
    // Returns the number of items added.
    static int StringListToStringArray(CString& list, char separator, CStringArray& array);
};

// Item `index` of string resource `id` split at `separator`; empty when the index is negative
// or past the end. A missing resource is fatal.
CString GblLoadStringsAndSelect(UINT id, char separator, int index);

// Reads the string value `valueName` of `root`\`subKey`. TRUE only for a value of type REG_SZ.
// On FALSE, `errorMessage` (when given) receives the system's text for the failing call's
// error, or string resource IDS_UT_WRONG_TYPE_ERROR_MSG when the value has another type.
BOOL GblQueryRegistryString(HKEY root, const CString& subKey, const CString& valueName, CString& value,
                            CString* errorMessage = nullptr);

// The analyzer's system directory: value "SystemPath" of HKEY_LOCAL_MACHINE\Software\Vantrel\OstraR7,
// as a native directory with a trailing separator, because file names are appended to it
// directly ("OSTRACAL.hex"). When it cannot be read, shows the reason in a message box and
// leaves `path` empty.
void GblGetSystemPath(CString& path);

// The sink of the fixture's and the serial device's diagnostics. Discarded unless
// "Operator"/"DebugFlag" in OSTRACAL.ini is non-zero; then appended with a time stamp to
// "OstraDebug.txt" in the current directory, beside the module transcripts (LF line ends,
// like them). Callable from any thread.
void DebugMessageBox(const char* message);

// Appends `text` to the file at `path` (Windows separators mapped), every line end written as
// CR LF, as result files are. Creates the file when missing. The text goes in whole or not at
// all, and is on the disk when this returns (plat::AppendBlock). FALSE on failure, with the file's
// name (with '/') and the system's text of the reason in `errorMessage` when given.
BOOL GblAppendCrLfText(const CString& path, const CString& text, CString* errorMessage = nullptr);

// The text of a failed write of the file at `path` (errno's value, or the refusal of a name
// that is no regular file), as result files report it.
CString GblFileErrorText(const CString& path, int error);

// The notice of a run at a time scale other than 1 ("time scale 0.01: every wait ... verify
// nothing"); empty on the machine's own time.
CString GblTimeScaleNotice();
