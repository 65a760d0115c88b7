/*
 * Replaces the process-wide VISA functions while a FakeVisa object lives: the constructor empties
 * the log, stores the version and installs the table, and the destructor takes it out. The table's
 * functions capture no object, so log, version and lock are statics common to all instances, and
 * only one instance may live at a time. Operations append to the log on whatever thread runs them
 * while a test reads it through CallsOf, both under the one lock.
 */
#pragma once
// A VISA stand-in for tests of the layer above it: counts calls, records on which thread each
// ran, reports a chosen implementation version, and answers opens and finds with success.
#include <atomic>
#include <cstring>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/visa/VisaDispatch.h"

namespace fakevisa {

struct Call {
    // Holds the address of a string literal, so it stays valid for as long as the log does.
    const char* operation;
    std::thread::id thread;
    ViObject object;
};

class FakeVisa {
public:
    explicit FakeVisa(ViUInt32 implVersion) {
        std::lock_guard lock(Lock());
        Calls().clear();
        Version() = implVersion;
        plat::SetVisaFunctions(&Table());
    }
    ~FakeVisa() { plat::SetVisaFunctions(nullptr); }
    // A copy's destructor would take the table out while the original still needs it.
    FakeVisa(const FakeVisa&) = delete;
    FakeVisa& operator=(const FakeVisa&) = delete;

    // Returns copies made under the lock, so the caller can walk them while workers go on
    // recording.
    std::vector<Call> CallsOf(const char* operation) const {
        std::lock_guard lock(Lock());
        std::vector<Call> found;
        for (const Call& call : Calls()) {
            if (std::string_view(call.operation) == operation)
                found.push_back(call);
        }
        return found;
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<Call>& Calls() {
        static std::vector<Call> calls;
        return calls;
    }
    static ViUInt32& Version() {
        static ViUInt32 version = 0;
        return version;
    }
    static void Record(const char* operation, ViObject object) {
        std::lock_guard lock(Lock());
        Calls().push_back({operation, std::this_thread::get_id(), object});
    }
    static const plat::VisaFunctions& Table() {
        // The entries are matched by position: openDefaultRM, open, close, findRsrc, findNext,
        // write, read, setAttribute, getAttribute, statusDesc.
        static const plat::VisaFunctions table = {
            [](ViPSession vi) {
                Record("openDefaultRM", 0);
                *vi = 0x100;
                return VI_SUCCESS;
            },
            [](ViSession rm, ViConstRsrc, ViAccessMode, ViUInt32, ViPSession vi) {
                Record("open", rm);
                *vi = 0x200;
                return VI_SUCCESS;
            },
            [](ViObject vi) {
                Record("close", vi);
                return VI_SUCCESS;
            },
            [](ViSession rm, ViConstString, ViPFindList vi, ViPUInt32 count, ViChar desc[]) {
                Record("findRsrc", rm);
                *vi = 0x300;
                *count = 1;
                // The caller's buffer needs at least 15 bytes: 14 characters and the terminator.
                std::strcpy(desc, "VXI0::3::INSTR");
                return VI_SUCCESS;
            },
            [](ViFindList, ViChar[]) { return VI_ERROR_RSRC_NFOUND; },
            [](ViSession, ViConstBuf, ViUInt32, ViPUInt32) { return VI_ERROR_NSUP_OPER; },
            [](ViSession, ViPBuf, ViUInt32, ViPUInt32) { return VI_ERROR_NSUP_OPER; },
            [](ViObject, ViAttr, ViAttrState) { return VI_ERROR_NSUP_OPER; },
            [](ViObject vi, ViAttr attribute, void* value) {
                Record("getAttribute", vi);
                if (attribute != VI_ATTR_RSRC_IMPL_VERSION)
                    return VI_ERROR_NSUP_ATTR;
                ViUInt32 version = Version();
                std::memcpy(value, &version, sizeof version);
                return VI_SUCCESS;
            },
            [](ViObject, ViStatus, ViChar desc[]) {
                desc[0] = '\0';
                return VI_SUCCESS;
            },
        };
        return table;
    }
};

}  // namespace fakevisa
