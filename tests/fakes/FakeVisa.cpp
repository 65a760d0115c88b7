/*
 * Stands in for a VISA driver in tests: a backend object answers the VISA operations from one
 * scripted state, and the free functions set up that state and read back what happened. A write
 * records its command and, when an answer is scripted for it, queues a reply that a later read
 * takes from the front. Tests call Reset first, which installs the backend and clears the script,
 * then add answers, queued reads or statuses before running the code under test. One mutex guards
 * the state, because operations may come from several threads.
 */
#include "tests/fakes/FakeVisa.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/visa/VisaBackend.h"

namespace {

struct WriteResult {
    ViStatus status;
    // Negative means the full requested length is reported as written.
    long count;
};

struct State {
    std::map<std::string, std::string> answers;
    // One queue for all sessions: a read takes the front entry whichever session wrote the
    // command.
    std::deque<FakeVisa::ReadResult> reads;
    std::deque<WriteResult> writeResults;
    std::vector<std::string> written;
    // Keyed by attribute alone, so the last value set on any session wins.
    std::map<ViAttr, long long> attributesSet;
    std::set<ViSession> open;
    ViSession nextSession = FakeVisa::kFirstSession;
    ViFindList nextFindList = FakeVisa::kFirstFindList;
    ViInt16 slot = 3;
    ViStatus slotStatus = VI_SUCCESS;
    ViUInt16 frame = 0;
    ViStatus frameStatus = VI_SUCCESS;
    ViStatus openStatus = VI_SUCCESS;
    ViUInt32 implVersion = 0x00300001;
    std::vector<std::string> resources;
    std::map<ViFindList, size_t> findPositions;  // the next name each open list hands out
    int readCalls = 0;
    std::vector<FakeVisa::Call> calls;
};

// Not recursive: a function that holds it must not call another one here that locks it.
std::mutex g_lock;
State g_state;

State& S() {
    return g_state;
}

// Under g_lock.
void Record(const char* operation, ViObject object) {
    S().calls.push_back({operation, std::this_thread::get_id(), object});
}

// Callers supply at least VI_FIND_BUFLEN characters; a longer name is cut to leave room for the
// terminator.
void CopyName(const std::string& name, ViChar desc[]) {
    if (!desc)
        return;
    size_t length = std::min(name.size(), static_cast<size_t>(VI_FIND_BUFLEN - 1));
    std::memcpy(desc, name.data(), length);
    desc[length] = '\0';
}

class FakeBackend : public plat::VisaBackend {
public:
    ViStatus OpenDefaultRM(ViPSession vi) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("openDefaultRM", VI_NULL);
        *vi = FakeVisa::kRmSession;
        return VI_SUCCESS;
    }

    ViStatus Open(ViSession rm, ViConstRsrc, ViAccessMode, ViUInt32, ViPSession vi) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("open", rm);
        // Only negative statuses fail the open. A failed open uses up no session number and adds
        // nothing to the open set.
        if (S().openStatus < 0)
            return S().openStatus;
        *vi = S().nextSession++;
        S().open.insert(*vi);
        return VI_SUCCESS;
    }

    ViStatus Close(ViObject vi) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("close", vi);
        // Sessions and find lists are closed through the same call, so the handle is dropped from
        // both; erasing one that is absent does nothing.
        S().open.erase(vi);
        S().findPositions.erase(vi);
        return VI_SUCCESS;
    }

    ViStatus FindRsrc(ViSession rm, ViConstString, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("findRsrc", rm);
        // The count is set before the empty check, so a caller reads 0 along with the not-found
        // status.
        if (retCnt)
            *retCnt = static_cast<ViUInt32>(S().resources.size());
        if (S().resources.empty())
            return VI_ERROR_RSRC_NFOUND;
        CopyName(S().resources.front(), desc);
        if (vi) {
            *vi = S().nextFindList++;
            // Name 0 has just been handed out, so FindNext starts at 1. With three names, FindNext
            // gives names 1 and 2 and then VI_ERROR_RSRC_NFOUND.
            S().findPositions[*vi] = 1;
        }
        return VI_SUCCESS;
    }

    ViStatus FindNext(ViFindList vi, ViChar desc[]) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("findNext", vi);
        auto position = S().findPositions.find(vi);
        if (position == S().findPositions.end())
            return VI_ERROR_INV_OBJECT;
        if (position->second >= S().resources.size())
            return VI_ERROR_RSRC_NFOUND;
        CopyName(S().resources[position->second++], desc);
        return VI_SUCCESS;
    }

    ViStatus Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("write", vi);
        std::string command(reinterpret_cast<const char*>(buf), cnt);
        S().written.push_back(command);
        // A queued result replaces normal handling: the command is still recorded, but no scripted
        // answer is queued for it, even when the status is a success.
        if (!S().writeResults.empty()) {
            WriteResult result = S().writeResults.front();
            S().writeResults.pop_front();
            *retCnt = result.count < 0 ? cnt : static_cast<ViUInt32>(result.count);
            return result.status;
        }
        // The match is on the exact bytes sent, so a command with a trailing newline does not find
        // an answer stored without one.
        auto answer = S().answers.find(command);
        if (answer != S().answers.end())
            S().reads.push_back({VI_SUCCESS, answer->second + "\n"});
        *retCnt = cnt;
        return VI_SUCCESS;
    }

    // Bytes beyond the buffer stay queued for the next read, as with a real session.
    ViStatus Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("read", vi);
        ++S().readCalls;
        *retCnt = 0;
        // Nothing queued looks like an instrument that stays silent; the timeout is returned at
        // once, without waiting.
        if (S().reads.empty())
            return VI_ERROR_TMO;
        FakeVisa::ReadResult& next = S().reads.front();
        // A failure without data is consumed whole. One that carries bytes goes on below, so the
        // caller gets the bytes and then the failing status with the last of them.
        if (next.status < 0 && next.bytes.empty()) {
            ViStatus status = next.status;
            S().reads.pop_front();
            return status;
        }
        // The entry stays at the front until its rest fits. "136\n" read with cnt 3 gives "136"
        // and VI_SUCCESS_MAX_CNT, then "\n" with the entry's own status.
        if (next.bytes.size() > cnt) {
            std::memcpy(buf, next.bytes.data(), cnt);
            next.bytes.erase(0, cnt);
            *retCnt = cnt;
            return VI_SUCCESS_MAX_CNT;
        }
        std::memcpy(buf, next.bytes.data(), next.bytes.size());
        *retCnt = static_cast<ViUInt32>(next.bytes.size());
        ViStatus status = next.status;
        S().reads.pop_front();
        return status;
    }

    ViStatus SetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("setAttribute", vi);
        S().attributesSet[attribute] = static_cast<long long>(value);
        return VI_SUCCESS;
    }

    ViStatus GetAttribute(ViObject vi, ViAttr attribute, void* value) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("getAttribute", vi);
        // The value pointer is untyped, so each case must write exactly the width VISA defines for
        // that attribute: 32 bits for the version, 16 for slot and interface number.
        switch (attribute) {
        case VI_ATTR_RSRC_IMPL_VERSION:
            std::memcpy(value, &S().implVersion, sizeof(ViUInt32));
            return VI_SUCCESS;
        case VI_ATTR_SLOT:
            if (S().slotStatus < 0)
                return S().slotStatus;
            *static_cast<ViInt16*>(value) = S().slot;
            return VI_SUCCESS;
        case VI_ATTR_INTF_NUM:
            if (S().frameStatus < 0)
                return S().frameStatus;
            *static_cast<ViUInt16*>(value) = S().frame;
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
        }
    }

    ViStatus StatusDesc(ViObject vi, ViStatus status, ViChar desc[]) override {
        std::lock_guard<std::mutex> guard(g_lock);
        Record("statusDesc", vi);
        std::snprintf(desc, VI_FIND_BUFLEN, "fake status 0x%08x", static_cast<unsigned>(status));
        return VI_SUCCESS;
    }
};

FakeBackend g_backend;

}  // namespace

namespace FakeVisa {

void Install() {
    plat::SetVisaBackend(&g_backend);
}

void Uninstall() {
    plat::SetVisaBackend(nullptr);
}

// Clears the queues, records and open sessions and restarts the handle numbers, so nothing carries
// over between tests. Two answers are put back afterwards; a test can replace them with SetAnswer.
void Reset() {
    // Done before the lock is taken; Install does not touch the scripted state.
    Install();
    std::lock_guard<std::mutex> guard(g_lock);
    S() = State{};
    S().answers["*IDN?"] = "Vantrel,OstraM230,B030117,FVER:5.6.14";
    S().answers["SYST:CONF:WIDT?"] = "136";
}

void SetAnswer(const std::string& command, const std::string& answer) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().answers[command] = answer;
}

void QueueRead(ViStatus status, const std::string& bytes) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().reads.push_back({status, bytes});
}

void QueueReply(const std::string& text) {
    // Takes no lock itself, since QueueRead does. The newline matches what Write appends to
    // scripted answers.
    QueueRead(VI_SUCCESS, text + "\n");
}

void QueueTimeouts(int count) {
    for (int i = 0; i < count; ++i)
        QueueRead(VI_ERROR_TMO);
}

// Results are used up one per write, in order; once the queue is empty, writes succeed and
// scripted answers apply again.
void QueueWriteResult(ViStatus status, long count) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().writeResults.push_back({status, count});
}

void SetSlot(ViInt16 slot, ViStatus status) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().slot = slot;
    S().slotStatus = status;
}

void SetInterfaceNumber(ViUInt16 frame, ViStatus status) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().frame = frame;
    S().frameStatus = status;
}

void SetOpenStatus(ViStatus status) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().openStatus = status;
}

void SetImplVersion(ViUInt32 version) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().implVersion = version;
}

void SetResources(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().resources = names;
}

const std::vector<std::string>& Written() {
    return S().written;
}

int ReadCalls() {
    std::lock_guard<std::mutex> guard(g_lock);
    return S().readCalls;
}

// The resource manager session is not counted, as OpenDefaultRM adds nothing to the open set.
int OpenSessions() {
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int>(S().open.size());
}

// Gives -1 for an attribute that was not set since the last Reset, which cannot be told apart from
// a stored -1.
long long AttributeSet(ViAttr attribute) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = S().attributesSet.find(attribute);
    return it == S().attributesSet.end() ? -1 : it->second;
}

// Returns copies in call order, each with its thread and handle, so a test can check which thread
// made a call. Names are the strings passed to Record, such as "findNext"; failed operations are
// included because recording comes first.
std::vector<Call> CallsOf(const std::string& operation) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<Call> found;
    for (const Call& call : S().calls) {
        if (call.operation == operation)
            found.push_back(call);
    }
    return found;
}

}  // namespace FakeVisa
