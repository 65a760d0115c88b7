#pragma once
// The scripted VISA library every unit test uses: a backend of the ten VISA operations put in
// place of our TCP layer (Install, or Reset). Every device session talks to one scripted
// instrument: commands written are recorded, a command with a canned answer queues that answer,
// and reads take queued results in order (a status with bytes, or a time-out). A read with
// nothing queued times out, as a real instrument that has nothing to say. Every call is recorded
// with the thread it ran on, for tests of the layer that runs VISA calls on worker threads.
//
// Handles: the resource manager is kRmSession, device sessions count up from kFirstSession,
// find lists from kFirstFindList.
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/visa/Visa.h"

namespace FakeVisa {

constexpr ViSession kRmSession = 0x100;
constexpr ViSession kFirstSession = 0x200;
constexpr ViFindList kFirstFindList = 0x300;

struct ReadResult {
    ViStatus status = VI_SUCCESS;
    std::string bytes;
};

struct Call {
    std::string operation;  // "openDefaultRM", "open", "close", "findRsrc", "findNext", "write",
                            // "read", "setAttribute", "getAttribute", "statusDesc"
    std::thread::id thread;
    ViObject object;  // the session, find list or resource manager it was called on (0: none)
};

// Routes the VISA entry points to the fake (Reset does it too).
void Install();
// Routes them back to our TCP layer.
void Uninstall();
// Installs the fake and returns it to an instrument in slot 3 of frame 0 with the answers a
// module needs to be built, no resources to find, implementation version 0x00300001 and no
// calls recorded.
void Reset();

// The answer (a line feed is added) queued whenever `command` is written.
void SetAnswer(const std::string& command, const std::string& answer);
// Queues one read result; `bytes` are returned as given (no line feed added).
void QueueRead(ViStatus status, const std::string& bytes = {});
// Queues the answer "text\n".
void QueueReply(const std::string& text);
void QueueTimeouts(int count);
// The next viWrite returns this status and count (count < 0: the full length).
void QueueWriteResult(ViStatus status, long count = -1);

void SetSlot(ViInt16 slot, ViStatus status = VI_SUCCESS);
void SetInterfaceNumber(ViUInt16 frame, ViStatus status = VI_SUCCESS);
void SetOpenStatus(ViStatus status);
// VI_ATTR_RSRC_IMPL_VERSION of the resource manager.
void SetImplVersion(ViUInt32 version);
// What viFindRsrc finds, whatever the expression (none: VI_ERROR_RSRC_NFOUND).
void SetResources(const std::vector<std::string>& names);

const std::vector<std::string>& Written();
int ReadCalls();
int OpenSessions();
// Last value set for an attribute on any session, or -1.
long long AttributeSet(ViAttr attribute);
// The calls of one operation, in order.
std::vector<Call> CallsOf(const std::string& operation);

}  // namespace FakeVisa
