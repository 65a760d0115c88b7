/*
 * Checks a registry kept in a text file behind Windows-style calls: opening keys, querying values,
 * error codes and message texts. The fixture writes kStore to the sandbox's registry file before
 * each of its tests, and Open turns a path into the handle that the queries use and RegCloseKey
 * gives back. The store is found through the OSTRA_REGISTRY variable, so some tests point it at a
 * missing file, a FIFO or a device. The last test needs no sandbox and looks only at the default
 * path.
 */
#include "platform/os/Registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "tests/support/ConfigSandbox.h"
#include "tests/support/ScopedEnv.h"

namespace {

using testsupport::ConfigSandbox;
using testsupport::ScopedEnv;

// Each line is a parsing case: a value ending in a space, a dword with and without 0x, one that is
// no number, escaped quotes in a name, a name repeated in another case, and a root key in its long
// and short spelling. Tests count these entries, so a new one changes their numbers.
const char* const kStore = "# bench registry\r\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Vantrel\\OstraR7]\r\n"
                           "\"SystemPath\"=sz:/opt/ostra/system dir \r\n"
                           "\"Count\"=dword:0x00000010\r\n"
                           "\"Plain\"=dword:20\r\n"
                           "\"Broken\"=dword:xyz\r\n"
                           "\"Bytes\"=hex:01,ff\r\n"
                           "\"Say \\\"hi\\\"\"=sz:quoted\r\n"
                           "\"systempath\"=sz:second occurrence loses\r\n"
                           "[hklm\\SOFTWARE\\Vantrel\\OstraR7\\Sub]\r\n"
                           "@=sz:default\r\n";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { m_sandbox.WriteRegistry(kStore); }

    // The default path differs from the store in case, so each plain Open also checks that key
    // names ignore case. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    HKEY Open(const char* path = "Software\\vantrel\\OSTRAR7") {
        HKEY key{};
        EXPECT_EQ(ERROR_SUCCESS, plat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key));
        return key;
    }

    ConfigSandbox m_sandbox;
};

TEST_F(RegistryTest, ReadsTypedValues) {
    HKEY key = Open();
    DWORD subKeys = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(ERROR_SUCCESS, plat::RegQueryInfoKey(key, &subKeys, &values, &maxName, &maxData));
    EXPECT_EQ(1u, subKeys);
    // Seven values are written under this key, but "systempath" repeats "SystemPath" and is not
    // counted again.
    EXPECT_EQ(6u, values);
    // Data sizes include the terminating NUL: 22 characters, the trailing space among them, give
    // 23.
    EXPECT_EQ(std::strlen("/opt/ostra/system dir ") + 1, maxData);

    char text[64];
    DWORD type = 0, size = sizeof text;
    ASSERT_EQ(ERROR_SUCCESS,
              plat::RegQueryValueEx(key, "SYSTEMPATH", &type, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(std::string("/opt/ostra/system dir "), text);
    EXPECT_EQ(std::strlen(text) + 1, size);

    struct Dword {
        const char* name;
        DWORD value;
    } dwords[] = {{"Count", 16}, {"Plain", 32}};
    for (const Dword& d : dwords) {
        DWORD number = 0;
        // The size goes in as the buffer's capacity and comes back as the data's length, so it is
        // set again before each read.
        size = sizeof number;
        ASSERT_EQ(ERROR_SUCCESS,
                  plat::RegQueryValueEx(key, d.name, &type, reinterpret_cast<BYTE*>(&number), &size));
        EXPECT_EQ(REG_DWORD, type);
        EXPECT_EQ(d.value, number);
    }

    // A null buffer asks for type and size alone. The unreadable dword still exists as a value,
    // but with no type and no data.
    ASSERT_EQ(ERROR_SUCCESS, plat::RegQueryValueEx(key, "Broken", &type, nullptr, &size));
    EXPECT_EQ(REG_NONE, type);
    EXPECT_EQ(0u, size);
    BYTE bytes[2] = {};
    size = sizeof bytes;
    ASSERT_EQ(ERROR_SUCCESS, plat::RegQueryValueEx(key, "Bytes", &type, bytes, &size));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(0xFF, bytes[1]);
    size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS,
              plat::RegQueryValueEx(key, "Say \"hi\"", &type, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_EQ(ERROR_SUCCESS, plat::RegCloseKey(key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, plat::RegCloseKey(key));
}

TEST_F(RegistryTest, SmallBufferMissingValueAndDefaultValue) {
    HKEY key = Open();
    // Four bytes cannot hold the 23 of SystemPath; the call fails but still reports the size a
    // caller must allocate.
    char text[4];
    DWORD type = 0, size = sizeof text;
    EXPECT_EQ(ERROR_MORE_DATA,
              plat::RegQueryValueEx(key, "SystemPath", &type, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_EQ(std::strlen("/opt/ostra/system dir ") + 1, size);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, plat::RegQueryValueEx(key, "Nothing", &type, nullptr, &size));
    plat::RegCloseKey(key);

    // A trailing backslash is accepted, and the section is found although the store writes its
    // root as hklm.
    key = Open("Software\\Vantrel\\OstraR7\\Sub\\");
    char value[16];
    size = sizeof value;
    // A null name selects the default value, written as @ in the store.
    EXPECT_EQ(ERROR_SUCCESS,
              plat::RegQueryValueEx(key, nullptr, &type, reinterpret_cast<BYTE*>(value), &size));
    EXPECT_EQ(std::string("default"), value);
    plat::RegCloseKey(key);

    HKEY parent = Open("Software\\Vantrel");  // exists through its sub-key
    plat::RegCloseKey(parent);
}

TEST_F(RegistryTest, OpenFailuresHaveSystemCodes) {
    HKEY key{};
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              plat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Other", 0, KEY_QUERY_VALUE, &key));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              plat::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Vantrel\\OstraR7", 0, KEY_READ, &key));
    // The key exists, so this refusal comes from the requested access and not from the path.
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              plat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\OstraR7", 0, KEY_ALL_ACCESS, &key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, plat::RegOpenKeyEx(HKEY(12345), "x", 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, plat::RegQueryInfoKey(HKEY(12345), nullptr, nullptr, nullptr, nullptr));

    // The variable changes after earlier opens have used the sandbox's store, so this passes only
    // if the path is looked up anew.
    ScopedEnv missing("OSTRA_REGISTRY", m_sandbox.Dir().File("no-such-file"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              plat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\OstraR7", 0, KEY_READ, &key));
    EXPECT_EQ("The system cannot find the file specified.", plat::FormatSystemMessage(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ("Access is denied.", plat::FormatSystemMessage(ERROR_ACCESS_DENIED));
    // A code without a known text falls back to a sentence with its number.
    EXPECT_EQ("System error 4242.", plat::FormatSystemMessage(4242));
}

TEST_F(RegistryTest, AStoreThatIsNoRegularFileIsSaidAndTakenAsMissingWithoutWaiting) {
    const std::string fifo = m_sandbox.Dir().File("registry.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ScopedEnv store("OSTRA_REGISTRY", fifo);
    testing::internal::CaptureStderr();
    std::promise<LONG> opened;
    std::future<LONG> result = opened.get_future();
    // The open runs on its own thread because opening a FIFO for reading can block until a writer
    // appears, which would hang the whole test run.
    std::thread reader([&opened] {
        HKEY key{};
        opened.set_value(
            plat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\OstraR7", 0, KEY_READ, &key));
    });
    const bool answered = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!answered) {
        // Watchdog: a writer that comes and goes lets a blocked open return.
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ::close(writer);
    }
    // The join comes before any ASSERT: returning with a joinable std::thread would terminate the
    // process. It also ensures that the captured text is complete.
    reader.join();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered) << "the open waited for a writer of the FIFO";
    EXPECT_EQ(result.get(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(said, fifo + ": not read: not a regular file; taken as missing\n");

    // This device never reaches an end of file, so reading it as a store would not finish.
    ScopedEnv zero("OSTRA_REGISTRY", "/dev/zero");
    HKEY key{};
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              plat::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vantrel\\OstraR7", 0, KEY_READ, &key));
}

TEST(RegistryPathTest, DefaultStore) {
    ScopedEnv unset("OSTRA_REGISTRY", nullptr);
    EXPECT_EQ("/etc/ostracal/registry", plat::RegistryFilePath());
}

}  // namespace
