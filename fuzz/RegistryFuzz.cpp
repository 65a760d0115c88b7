// The registry store on any file content: opening keys and reading their values never fails on
// what the file holds, and sizes, types and the too-small-buffer answer agree.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempDir.h"
#include "platform/os/Registry.h"

namespace {

// The one file that every input overwrites and the registry code reads.
const std::string& StorePath() {
    static const std::string path = fuzz::TempDir() + "/registry";
    return path;
}

// Queries a value three times: without a buffer for its size, with exactly that room, then with
// one byte less. A name that is not there is no failure.
void ReadValue(HKEY key, const std::string& name, DWORD maxData) {
    DWORD type = 0;
    DWORD size = 0;
    if (plat::RegQueryValueEx(key, name.c_str(), &type, nullptr, &size) != ERROR_SUCCESS)
        return;
    fuzz::Check(size <= maxData, "a value is no larger than the key's largest");
    // The extra byte keeps data() from being null for an empty value, since a null buffer only
    // asks for the size. The room passed is still the exact size.
    std::vector<BYTE> data(size + 1);
    DWORD room = size;
    fuzz::Check(plat::RegQueryValueEx(key, name.c_str(), &type, data.data(), &room) == ERROR_SUCCESS &&
                    room == size,
                "a value fits the size it reports");
    // Testing size first keeps size - 1 from wrapping at zero.
    if ((type == REG_SZ || type == REG_EXPAND_SZ))
        fuzz::Check(size > 0 && data[size - 1] == 0, "string data ends in its zero");
    if (type == REG_DWORD)
        fuzz::Check(size == 4, "a DWORD has 4 bytes");
    // No buffer is shorter than an empty one, and size - 1 would wrap to 4294967295.
    if (size == 0)
        return;
    // For a 4-byte value, room goes in as 3 and must come back as 4.
    room = size - 1;
    fuzz::Check(plat::RegQueryValueEx(key, name.c_str(), &type, data.data(), &room) == ERROR_MORE_DATA &&
                    room == size,
                "a buffer one byte short is refused with the size needed");
}

}  // namespace

// The fuzzer calls this once before the first input, so the variable is set before any key is
// opened.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("OSTRA_REGISTRY", StorePath().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string subKey = input.ConsumeRandomLengthString(96);
    const std::string below = input.ConsumeRandomLengthString(32);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(input.ConsumeRandomLengthString(32));
    // The key path, child path and value names are taken first; whatever remains becomes the
    // file's content.
    fuzz::WriteFile(StorePath(), input.ConsumeRemainingBytesAsString());

    HKEY key{};
    // A path the file does not hold ends the input here, with no handle to close.
    if (plat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD subKeys = 0, values = 0, maxName = 0, maxData = 0;
    fuzz::Check(plat::RegQueryInfoKey(key, &subKeys, &values, &maxName, &maxData) == ERROR_SUCCESS,
                "an open key answers its counts");
    // maxData is the limit the key itself reported, so each value found is checked against it.
    for (const std::string& name : names)
        ReadValue(key, name, maxData);
    ReadValue(key, "", maxData);
    HKEY child{};
    // The second path is opened relative to the first key, which must stay open until the child is
    // closed.
    if (plat::RegOpenKeyEx(key, below.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
        // The child's own largest size is not queried, so the highest DWORD stands in and the size
        // check cannot fail.
        for (const std::string& name : names)
            ReadValue(child, name, ~DWORD(0));
        fuzz::Check(plat::RegCloseKey(child) == ERROR_SUCCESS, "an open key closes");
    }
    fuzz::Check(plat::RegCloseKey(key) == ERROR_SUCCESS, "an open key closes");
    return 0;
}
