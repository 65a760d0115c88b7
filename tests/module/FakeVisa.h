#pragma once
// A scripted VISA library for unit tests: it implements the ten VISA operations and is put in
// place of our TCP layer through the VISA dispatch table. Every device session talks to one scripted
// instrument: commands written are recorded, a command with a canned answer queues that answer, and reads
// take queued results in order (a status with bytes, or a time-out). A read with nothing queued times out, as
// a real instrument that has nothing to say.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/visa/Visa.h"

namespace FakeVisa {

struct ReadResult {
    ViStatus status = VI_SUCCESS;
    std::string bytes;
};

// Routes the VISA entry points to the fake (Reset does it too).
void Install();
// Back to an instrument in slot 3 of frame 0 with the answers a module needs to be built.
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

const std::vector<std::string>& Written();
int ReadCalls();
int OpenSessions();
// Last value set for an attribute on any session, or -1.
long long AttributeSet(ViAttr attribute);

}  // namespace FakeVisa
