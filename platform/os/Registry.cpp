/*
 * Answers read-only registry queries from a text file of bracketed key sections and typed values.
 * RegOpenKeyEx resolves root and subkey to one canonical path, scans the whole file for it and
 * keeps the result as a snapshot under a new handle. The query functions read that snapshot, so an
 * edit of the file shows only after a fresh open. The handle table and its counter are shared by
 * the process under one mutex, which is not held while the file is read. A snapshot lives until
 * RegCloseKey erases it.
 */
#include "platform/os/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/os/Paths.h"
#include "platform/os/TextFile.h"

namespace plat {
namespace {

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// LoadKey fills this once, and it does not change after entering the handle table. Of the subkeys
// only the number is kept, not the names.
struct OpenKey {
    std::string path;  // canonical: root name in capitals, '\' separators, no trailing '\'
    std::vector<Value> values;
    DWORD subKeyCount = 0;
};

struct RootName {
    HKEY key;
    const char* name;
    const char* shortName;
};

const RootName kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HKEY_USERS, "HKEY_USERS", "HKU"},
};

// Guards Handles and NextHandle. The mutex is not recursive, so PathOf, which takes it, must not
// be called by code that already holds it.
std::mutex& HandleLock() {
    static std::mutex lock;
    return lock;
}

std::map<uintptr_t, std::unique_ptr<OpenKey>>& Handles() {
    static std::map<uintptr_t, std::unique_ptr<OpenKey>> handles;
    return handles;
}

// Starts at 1, which leaves 0 for a failed open. It only counts up, so the number of a closed key
// is not soon reused and a stale handle fails the lookup.
uintptr_t& NextHandle() {
    static uintptr_t next = 1;
    return next;
}

std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// "hklm\\Software\\X\\" -> "HKEY_LOCAL_MACHINE\Software\X"; empty when the root is unknown.
std::string CanonicalPath(const std::string& path) {
    std::string p;
    for (char c : path) {
        // Leading and doubled backslashes vanish here and trailing ones below, so RegOpenKeyEx can
        // join a base and an empty subkey with a backslash and still get the base itself.
        if (c == '\\' && (p.empty() || p.back() == '\\'))
            continue;
        p += c;
    }
    while (!p.empty() && p.back() == '\\')
        p.pop_back();
    // With no backslash, slash is npos and the whole text is the root. Only the root is
    // normalised; the rest keeps its spelling, so canonical paths must still be compared without
    // regard to case.
    size_t slash = p.find('\\');
    std::string root = p.substr(0, slash);
    for (const RootName& r : kRoots) {
        if (SameText(root, r.name) || SameText(root, r.shortName))
            return r.name + (slash == std::string::npos ? std::string() : p.substr(slash));
    }
    return std::string();
}

bool ParseHex(const std::string& text, int maxDigits, uint64_t& out) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // The limit counts the digits after an optional 0x, leading zeros included: 0x000000001 has
    // nine and is refused for a dword. At most 16 digits fit the 64-bit result.
    if (digits.empty() || static_cast<int>(digits.size()) > maxDigits)
        return false;
    out = 0;
    for (char c : digits) {
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0)
            return false;
        out = out * 16 + static_cast<uint64_t>(v);
    }
    return true;
}

// Appends to data, so the value must come in empty. For 0x1234 and 4 bytes it stores 34 12 00 00.
void StoreInteger(Value& value, DWORD type, uint64_t number, size_t bytes) {
    value.type = type;
    for (size_t i = 0; i < bytes; ++i)
        value.data.push_back(static_cast<BYTE>(number >> (8 * i)));  // little-endian, as stored
}

// Fills type and data from the text after '='; leaves REG_NONE when it cannot be read.
void ParseData(const std::string& text, Value& value) {
    // Only the first colon separates type from data, so sz:C:\Data gives the type sz and the text
    // C:\Data.
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return;
    std::string type = Trim(text.substr(0, colon));
    std::string rest = text.substr(colon + 1);
    uint64_t number = 0;
    if (SameText(type, "sz") || SameText(type, "expand_sz")) {
        value.type = SameText(type, "sz") ? REG_SZ : REG_EXPAND_SZ;
        value.data.assign(rest.begin(), rest.end());
        // The terminator is part of the data and of its reported size: sz:abc takes 4 bytes.
        value.data.push_back(0);
    } else if (SameText(type, "dword")) {
        if (ParseHex(Trim(rest), 8, number))
            StoreInteger(value, REG_DWORD, number, 4);
    } else if (SameText(type, "qword")) {
        if (ParseHex(Trim(rest), 16, number))
            StoreInteger(value, REG_QWORD, number, 8);
    } else if (SameText(type, "hex")) {
        // Bytes are gathered apart from the value, so one bad item leaves it at REG_NONE with no
        // data instead of half filled.
        std::vector<BYTE> bytes;
        size_t start = 0;
        std::string list = Trim(rest);
        // An empty list is a valid binary value of no bytes. Allowing start to equal the size lets
        // a trailing comma, as in 01, produce an empty item, which ParseHex refuses.
        while (!list.empty() && start <= list.size()) {
            size_t comma = list.find(',', start);
            std::string item =
                Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!ParseHex(item, 2, number))
                return;
            bytes.push_back(static_cast<BYTE>(number));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        value.type = REG_BINARY;
        value.data = bytes;
    }
}

// Parses `"name"=...` or `@=...`; false for a line that is no value at all.
bool ParseValueLine(const std::string& line, Value& value) {
    // The line must not be empty and must have no leading blanks, since its first character
    // decides the form. The @ form leaves the name empty.
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        for (pos = 1; pos < line.size() && line[pos] != '"'; ++pos) {
            // A backslash takes the next character literally, so an escaped quote does not end the
            // name.
            if (line[pos] == '\\' && pos + 1 < line.size())
                ++pos;
            value.name += line[pos];
        }
        if (pos >= line.size())
            return false;
        ++pos;
    } else {
        return false;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    // The data is taken literally up to the end of the line, blanks included.
    std::string data = line.substr(pos + 1);
    size_t start = data.find_first_not_of(" \t");
    // The result of the parse is not checked: a line with a good name but unreadable data still
    // counts as a value, of type REG_NONE and size 0.
    ParseData(start == std::string::npos ? std::string() : data.substr(start), value);
    return true;
}

bool IsBelow(const std::string& path, const std::string& key) {
    // The separator test keeps a key named Soft from claiming Software as its child. The length
    // test comes first and makes the index valid.
    return path.size() > key.size() + 1 && path[key.size()] == '\\' &&
           strncasecmp(path.c_str(), key.c_str(), key.size()) == 0;
}

// Loads the key at canonical `path` from the store.
LONG LoadKey(const std::string& path, OpenKey& key) {
    std::string content;
    int error = 0;
    const std::string file = RegistryFilePath();
    if (!ReadConfigurationFile(file, content, error)) {
        // A store that is no regular file, or far too large for one, is said and taken as missing.
        if (ReportRefusedConfigurationFile(file, error))
            return ERROR_FILE_NOT_FOUND;
        return static_cast<LONG>(ErrorFromErrno(error));
    }

    bool found = false;
    bool inKey = false;
    std::vector<std::string> children;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? content.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';')
            continue;
        // A lone bracket fails the second test, so the text has at least two characters and the
        // subtraction below cannot wrap.
        if (trimmed[0] == '[' && trimmed.back() == ']') {
            std::string section = CanonicalPath(trimmed.substr(1, trimmed.size() - 2));
            // Every header sets this anew, so a section with an unknown root also ends the current
            // key. Sections that repeat the same path add to one set of values.
            inKey = !section.empty() && SameText(section, path);
            found = found || inKey;
            // A key exists even without a section of its own if one lies below it. For the key
            // HKEY_USERS\A, the section HKEY_USERS\A\B\C yields the child B, counted once however
            // many sections lie under it.
            if (!section.empty() && IsBelow(section, path)) {
                found = true;
                std::string child = section.substr(path.size() + 1);
                child = child.substr(0, child.find('\\'));
                bool known = false;
                for (const std::string& c : children)
                    known = known || SameText(c, child);
                if (!known)
                    children.push_back(child);
            }
            continue;
        }
        Value value;
        // Only leading blanks go: string data runs literally to the end of the line.
        if (!inKey || !ParseValueLine(line.substr(line.find_first_not_of(" \t")), value))
            continue;
        // The first value of a name wins, whatever its case, and later duplicates are dropped.
        bool known = false;
        for (const Value& v : key.values)
            known = known || SameText(v.name, value.name);
        if (!known)
            key.values.push_back(std::move(value));
    }
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    key.path = path;
    key.subKeyCount = static_cast<DWORD>(children.size());
    return ERROR_SUCCESS;
}

// The canonical path of a predefined root or an open key; empty for an invalid handle.
std::string PathOf(HKEY key) {
    // Predefined roots are recognised before the table is searched, so they need no prior open.
    for (const RootName& r : kRoots) {
        if (r.key == key)
            return r.name;
    }
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(static_cast<uintptr_t>(key));
    return it == Handles().end() ? std::string() : it->second->path;
}

}  // namespace

std::string RegistryFilePath() {
    const char* path = std::getenv("OSTRA_REGISTRY");
    if (path && *path)
        return path;
    // A path from the environment is returned above without a test for existence, so a wrong one
    // fails in LoadKey instead of falling back. The error code keeps exists from throwing; a
    // failed check counts as absent.
    std::error_code error;
    if (std::filesystem::exists(kMachineRegistryFile, error))
        return kMachineRegistryFile;
    const std::string installed = ProgramRelativePath(kInstalledRegistryFile);
    if (!installed.empty() && std::filesystem::exists(installed, error))
        return installed;
    return kMachineRegistryFile;
}

LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD /*options*/, REGSAM access, HKEY* result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = HKEY(0);
    // The store is read-only for this program.
    if (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK))
        return ERROR_ACCESS_DENIED;
    std::string base = PathOf(root);
    if (base.empty())
        return ERROR_INVALID_HANDLE;
    std::string path = CanonicalPath(base + "\\" + (subKey ? subKey : ""));

    // The key is built before the lock is taken, so a slow read does not hold up other threads,
    // and a failed load uses up no handle number.
    auto key = std::make_unique<OpenKey>();
    LONG rc = LoadKey(path, *key);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::lock_guard<std::mutex> lock(HandleLock());
    uintptr_t handle = NextHandle()++;
    Handles()[handle] = std::move(key);
    *result = HKEY(handle);
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKey(HKEY key, DWORD* subKeyCount, DWORD* valueCount, DWORD* maxValueNameLength,
                     DWORD* maxValueDataLength) {
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(static_cast<uintptr_t>(key));
    if (it == Handles().end())
        return ERROR_INVALID_HANDLE;
    const OpenKey& open = *it->second;
    // Name lengths leave out a terminator, while data sizes include the one stored with strings: a
    // value Dir holding sz:abc gives 3 and 4.
    DWORD maxName = 0;
    DWORD maxData = 0;
    for (const Value& v : open.values) {
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (subKeyCount)
        *subKeyCount = open.subKeyCount;
    if (valueCount)
        *valueCount = static_cast<DWORD>(open.values.size());
    if (maxValueNameLength)
        *maxValueNameLength = maxName;
    if (maxValueDataLength)
        *maxValueDataLength = maxData;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(static_cast<uintptr_t>(key));
    if (it == Handles().end())
        return ERROR_INVALID_HANDLE;
    // A null name and an empty one both select the default value, the one written with @.
    std::string name = valueName ? valueName : "";
    for (const Value& v : it->second->values) {
        if (!SameText(v.name, name))
            continue;
        if (type)
            *type = v.type;
        if (!dataSize)
            return ERROR_SUCCESS;
        DWORD needed = static_cast<DWORD>(v.data.size());
        // The caller's capacity is saved before the needed size overwrites it. With room for 3
        // bytes and 4 needed, the caller gets 4 and ERROR_MORE_DATA, and nothing is copied; null
        // data asks for the size alone.
        DWORD room = *dataSize;
        *dataSize = needed;
        if (!data)
            return ERROR_SUCCESS;
        if (room < needed)
            return ERROR_MORE_DATA;
        if (needed)
            std::memcpy(data, v.data.data(), needed);
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY key) {
    // Queries hold this lock until they have copied their results, so erasing cannot free a key
    // that another thread is reading.
    std::lock_guard<std::mutex> lock(HandleLock());
    return Handles().erase(static_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace plat
