/*
 * Keeps one lock-guarded state that the test-side functions fill and the VISA-side functions
 * consume. A write records its command and may append a reply to the read queue, and a read takes
 * from the front of that queue, so canned answers and scripted results come out in the order they
 * were queued. Install hands the function table to the dispatch layer; Reset does the same and
 * wipes the state, so it belongs before any other scripting. Session handles serve to count what
 * is open, while queues and attributes are shared by all sessions.
 */
#include "tests/module/FakeVisa.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/visa/VisaDispatch.h"

namespace {

// Device handles count up from 100, so this one can't clash with them. It is not entered in the
// open set and doesn't show in OpenSessions.
constexpr ViSession kRmSession = 1;

struct WriteResult {
    ViStatus status;
    long count;
};

// The member initialisers double as the reset values, because Reset assigns a fresh State. A new
// field needs a default here and nothing more.
struct State {
    std::map<std::string, std::string> answers;
    std::deque<FakeVisa::ReadResult> reads;
    std::deque<WriteResult> writeResults;
    std::vector<std::string> written;
    std::map<ViAttr, long long> attributesSet;
    std::set<ViSession> open;
    ViSession nextSession = 100;
    ViInt16 slot = 3;
    ViStatus slotStatus = VI_SUCCESS;
    ViUInt16 frame = 0;
    ViStatus frameStatus = VI_SUCCESS;
    ViStatus openStatus = VI_SUCCESS;
    int readCalls = 0;
};

// Not recursive: a function holding it must not call another one that locks. FakeWrite therefore
// pushes its answer onto the queue directly instead of going through QueueReply.
std::mutex g_lock;
State g_state;

State& S() {
    return g_state;
}

}  // namespace

namespace FakeVisa {

void Reset() {
    Install();
    std::lock_guard<std::mutex> guard(g_lock);
    // Replaces everything, including the set of open sessions. One left over from an earlier test
    // stops counting, and closing it later does nothing.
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
    // Takes no lock here because QueueRead does.
    QueueRead(VI_SUCCESS, text + "\n");
}

void QueueTimeouts(int count) {
    for (int i = 0; i < count; ++i)
        QueueRead(VI_ERROR_TMO);
}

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

const std::vector<std::string>& Written() {
    // A live reference, not a copy: it grows with each later write, so a caller must copy whatever
    // it wants to compare afterwards.
    return S().written;
}

int ReadCalls() {
    std::lock_guard<std::mutex> guard(g_lock);
    return S().readCalls;
}

int OpenSessions() {
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int>(S().open.size());
}

long long AttributeSet(ViAttr attribute) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = S().attributesSet.find(attribute);
    return it == S().attributesSet.end() ? -1 : it->second;
}

}  // namespace FakeVisa

namespace {

ViStatus FakeOpenDefaultRM(ViPSession vi) {
    *vi = kRmSession;
    return VI_SUCCESS;
}

ViStatus FakeOpen(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViPSession vi) {
    std::lock_guard<std::mutex> guard(g_lock);
    // A failed open leaves *vi untouched and uses up no handle. Zero or positive statuses count as
    // success and are not passed on.
    if (S().openStatus < 0)
        return S().openStatus;
    *vi = S().nextSession++;
    S().open.insert(*vi);
    return VI_SUCCESS;
}

ViStatus FakeClose(ViObject vi) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().open.erase(vi);
    return VI_SUCCESS;
}

ViStatus FakeFindRsrc(ViSession, ViConstString, ViPFindList, ViPUInt32 retCnt, ViChar[]) {
    *retCnt = 0;
    return VI_ERROR_RSRC_NFOUND;
}

ViStatus FakeFindNext(ViFindList, ViChar[]) {
    return VI_ERROR_RSRC_NFOUND;
}

ViStatus FakeWrite(ViSession, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::string command(reinterpret_cast<const char*>(buf), cnt);
    // Recorded before the scripted results are looked at, so a write that is made to fail still
    // shows in Written.
    S().written.push_back(command);
    // A scripted result takes the place of the normal handling: even if the command has a canned
    // answer, no reply is queued for it.
    if (!S().writeResults.empty()) {
        WriteResult result = S().writeResults.front();
        S().writeResults.pop_front();
        *retCnt = result.count < 0 ? cnt : static_cast<ViUInt32>(result.count);
        return result.status;
    }
    auto answer = S().answers.find(command);
    if (answer != S().answers.end())
        S().reads.push_back({VI_SUCCESS, answer->second + "\n"});
    *retCnt = cnt;
    return VI_SUCCESS;
}

// Bytes beyond the buffer stay queued for the next read, as with a real session.
ViStatus FakeRead(ViSession, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    std::lock_guard<std::mutex> guard(g_lock);
    ++S().readCalls;
    *retCnt = 0;
    if (S().reads.empty())
        return VI_ERROR_TMO;
    FakeVisa::ReadResult& next = S().reads.front();
    // An error without bytes is a bare failure. One that has bytes falls through and delivers them
    // along with its status.
    if (next.status < 0 && next.bytes.empty()) {
        ViStatus status = next.status;
        S().reads.pop_front();
        return status;
    }
    // Strictly greater, so a reply that exactly fills the buffer is finished and returns its own
    // status. With a 1024-byte buffer, 1501 queued bytes give 1024 with VI_SUCCESS_MAX_CNT and
    // then 477 with the scripted status.
    if (next.bytes.size() > cnt) {
        std::memcpy(buf, next.bytes.data(), cnt);
        next.bytes.erase(0, cnt);
        *retCnt = cnt;
        return VI_SUCCESS_MAX_CNT;
    }
    std::memcpy(buf, next.bytes.data(), next.bytes.size());
    *retCnt = static_cast<ViUInt32>(next.bytes.size());
    // Copied first because next refers to the front element, which pop_front destroys.
    ViStatus status = next.status;
    S().reads.pop_front();
    return status;
}

ViStatus FakeSetAttribute(ViObject, ViAttr attrName, ViAttrState attrValue) {
    std::lock_guard<std::mutex> guard(g_lock);
    S().attributesSet[attrName] = static_cast<long long>(attrValue);
    return VI_SUCCESS;
}

ViStatus FakeGetAttribute(ViObject, ViAttr attrName, void* attrValue) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Each case writes through a pointer of the attribute's own width, which the caller's variable
    // must match. On a scripted failure the output is left as it was.
    switch (attrName) {
    case VI_ATTR_RSRC_IMPL_VERSION:
        *static_cast<ViUInt32*>(attrValue) = 0x00300001;
        return VI_SUCCESS;
    case VI_ATTR_SLOT:
        if (S().slotStatus < 0)
            return S().slotStatus;
        *static_cast<ViInt16*>(attrValue) = S().slot;
        return VI_SUCCESS;
    case VI_ATTR_INTF_NUM:
        if (S().frameStatus < 0)
            return S().frameStatus;
        *static_cast<ViUInt16*>(attrValue) = S().frame;
        return VI_SUCCESS;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus FakeStatusDesc(ViObject, ViStatus status, ViChar desc[]) {
    std::snprintf(desc, 256, "fake status 0x%08x", static_cast<unsigned>(status));
    return VI_SUCCESS;
}

// Filled by position, so the order has to follow the members of plat::VisaFunctions.
const plat::VisaFunctions kFakeFunctions = {
    FakeOpenDefaultRM, FakeOpen, FakeClose,        FakeFindRsrc,     FakeFindNext,
    FakeWrite,         FakeRead, FakeSetAttribute, FakeGetAttribute, FakeStatusDesc,
};

}  // namespace

namespace FakeVisa {

// Defined last because the table needs the functions above. The dispatch layer is given a pointer
// to a static object, which lives as long as the program.
void Install() {
    plat::SetVisaFunctions(&kFakeFunctions);
}

}  // namespace FakeVisa
