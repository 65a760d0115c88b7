/*
 * Implements the VISA operations over TCP around a table of handles. Opening and finding put
 * resource managers, device sessions and find lists into the table; calls on a handle look it up
 * and share the object, so it outlives a close in between. Data goes out through the object's
 * connection, and what comes back collects in its message reader until a read or a write
 * confirmation takes it. m_lock guards the table, the object's io mutex its state, and no method
 * holds both. A resource manager comes first, and closing it closes whatever was opened through
 * it.
 */
#include "platform/visa/VisaLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/Locale.h"
#include "platform/visa/FrameServerClient.h"
#include "platform/visa/TcpConnection.h"
#include "platform/visa/VisaConfig.h"
#include "platform/visa/VisaMessageReader.h"
#include "platform/visa/VisaPattern.h"
#include "platform/visa/VisaResourceName.h"
#include "platform/visa/VisaStatusText.h"

namespace plat {
namespace {

constexpr ViUInt32 kDefaultTimeoutMs = 2000;

// Cuts the text to the 256 bytes a caller's buffer must hold: a name of 300 characters gives 255
// and the terminator. A null desc is skipped, since FindRsrc may be called without one.
void CopyDescriptor(const std::string& name, ViChar desc[]) {
    if (!desc)
        return;
    size_t length = std::min(name.size(), static_cast<size_t>(VI_FIND_BUFLEN - 1));
    std::memcpy(desc, name.data(), length);
    desc[length] = '\0';
}

// Turns a relative time-out into one point in time, so a call that receives several times has a
// single budget. The infinite value is picked out first; otherwise 0xFFFFFFFF would count as about
// 49.7 days.
TcpConnection::Clock::time_point DeadlineFor(ViUInt32 timeoutMs) {
    if (timeoutMs == VI_TMO_INFINITE)
        return TcpConnection::kNoDeadline;
    return TcpConnection::DeadlineAfter(timeoutMs);
}

// Writes exactly sizeof(T) bytes, so callers name T instead of letting it be deduced: VI_TRUE is
// an int and would overwrite four bytes where a ViBoolean has two.
template <class T> void Store(void* target, T value) {
    std::memcpy(target, &value, sizeof value);
}

bool IsBoolean(ViAttrState value) {
    return value == VI_TRUE || value == VI_FALSE;
}

// A writable attribute: not supported by this kind of object, a value it does not take, or
// stored.
template <class T> ViStatus Assign(bool supported, bool validValue, T& field, ViAttrState value) {
    if (!supported)
        return VI_ERROR_NSUP_ATTR;
    // Checked before the cast, which would cut a wide value down silently: 0x10A for the
    // termination character would become 0x0A.
    if (!validValue)
        return VI_ERROR_NSUP_ATTR_STATE;
    field = static_cast<T>(value);
    return VI_SUCCESS;
}

}  // namespace

// One struct serves every kind of handle; kind decides which fields have meaning. The table and
// each running call share ownership, so a closed object lives until the last call on it returns.
struct VisaLibrary::Object {
    enum class Kind { ResourceManager, Instr, Socket, FindList };
    Kind kind = Kind::ResourceManager;
    ViSession rm = VI_NULL;  // the resource manager it was opened through

    // A session to a module (INSTR) or a LAN instrument (SOCKET).
    bool IsDevice() const { return kind == Kind::Instr || kind == Kind::Socket; }

    // Resource manager.
    ViUInt32 implVersion = kVisaDefaultImplVersion;

    // Device sessions.
    VisaResourceName resource;
    FrameResourceInfo info;
    // Held for the whole of a read or write, waiting included, so attribute calls on the same
    // session wait too. Close does not take it, or it could not interrupt a read with an infinite
    // time-out.
    std::mutex io;
    TcpConnection connection;
    VisaMessageReader reader;
    // Neither this flag nor broken is ever cleared, so the session has to be closed and opened
    // again. Messages already complete in the reader can still be read.
    bool lost = false;    // the connection closed or failed
    bool broken = false;  // the frame server's bytes broke the framing
    ViUInt32 timeoutMs = kDefaultTimeoutMs;
    ViUInt16 fdcChannel = 0;
    ViUInt16 fdcMode = VI_FDC_NORMAL;
    ViUInt16 ioProtocol = VI_PROT_NORMAL;
    ViBoolean fdcUsePair = VI_FALSE;
    ViBoolean fdcGenSignal = VI_FALSE;
    ViBoolean sendEnd = VI_TRUE;
    ViUInt8 termChar = '\n';
    ViBoolean termCharEnabled = VI_FALSE;
    ViUInt64 userData = 0;

    // Find lists.
    std::vector<std::string> found;
    size_t next = 0;
};

VisaLibrary& VisaLibrary::Instance() {
    static VisaLibrary library;
    return library;
}

VisaLibrary::~VisaLibrary() {
    for (auto& [handle, object] : m_objects)
        object->connection.Shutdown();
}

size_t VisaLibrary::OpenObjectCount() const {
    std::lock_guard lock(m_lock);
    return m_objects.size();
}

// Returns a share of the object and lets go of m_lock before the caller works with it. A Close in
// between removes the handle but leaves the caller's object valid. An unknown handle gives null.
std::shared_ptr<VisaLibrary::Object> VisaLibrary::Find(ViObject handle) const {
    std::lock_guard lock(m_lock);
    auto found = m_objects.find(handle);
    return found == m_objects.end() ? nullptr : found->second;
}

ViObject VisaLibrary::Add(std::shared_ptr<Object> object) {
    std::lock_guard lock(m_lock);
    ViObject handle = m_nextHandle++;
    // After 0xFFFFFFFF the count comes round to 0, which is VI_NULL and must not be issued as a
    // handle.
    if (m_nextHandle == VI_NULL)
        m_nextHandle = 1;
    m_objects[handle] = std::move(object);
    return handle;
}

ViStatus VisaLibrary::OpenDefaultRM(ViPSession vi) {
    if (!vi)
        return VI_ERROR_USER_BUF;
    *vi = VI_NULL;
    auto rm = std::make_shared<Object>();
    rm->kind = Object::Kind::ResourceManager;
    if (ViStatus status = ReadVisaImplVersion(rm->implVersion); status != VI_SUCCESS)
        return status;
    *vi = Add(std::move(rm));
    return VI_SUCCESS;
}

// Checks the manager, the mode and the name in that order, then connects, and issues a handle only
// at the end. Connecting runs without m_lock, so other sessions go on working while a slow host is
// awaited.
ViStatus VisaLibrary::Open(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32, ViPSession vi) {
    if (!vi)
        return VI_ERROR_USER_BUF;
    *vi = VI_NULL;
    std::shared_ptr<Object> manager = Find(rm);
    if (!manager || manager->kind != Object::Kind::ResourceManager)
        return VI_ERROR_INV_OBJECT;
    if (mode & ~(VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK | VI_LOAD_CONFIG))
        return VI_ERROR_INV_ACC_MODE;
    auto session = std::make_shared<Object>();
    session->rm = rm;
    if (!name || !VisaResourceName::Parse(name, session->resource))
        return VI_ERROR_INV_RSRC_NAME;
    bool vxi = session->resource.kind == VisaResourceName::Kind::VxiInstr;
    session->kind = vxi ? Object::Kind::Instr : Object::Kind::Socket;
    ViStatus status = vxi ? OpenVxi(session) : OpenSocket(session);
    if (status != VI_SUCCESS)
        return status;
    // The resource manager may have been closed meanwhile; then so is this session.
    if (!Find(rm))
        return VI_ERROR_INV_OBJECT;
    *vi = Add(std::move(session));
    return VI_SUCCESS;
}

ViStatus VisaLibrary::OpenVxi(const std::shared_ptr<Object>& session) {
    uint32_t timeoutMs = 0;
    if (ViStatus status = ReadVisaConnectTimeout(timeoutMs); status != VI_SUCCESS)
        return status;
    std::string address = VisaFrameServer();
    if (address.empty())
        return VI_ERROR_RSRC_NFOUND;
    std::string leftover;
    ViStatus status = FrameServerClient::Open(address, session->resource.canonical, timeoutMs,
                                              session->connection, session->info, leftover);
    if (status != VI_SUCCESS)
        return status;
    // The server's answer may have brought the first message bytes with it. They go into the new
    // reader before anything else is received, or the framing would start in the middle of a
    // frame.
    session->reader = VisaMessageReader(VisaMessageReader::Framing::Frames);
    if (!session->reader.Append(leftover))
        return VI_ERROR_IO;
    return VI_SUCCESS;
}

ViStatus VisaLibrary::OpenSocket(const std::shared_ptr<Object>& session) {
    uint32_t timeoutMs = 0;
    if (ViStatus status = ReadVisaConnectTimeout(timeoutMs); status != VI_SUCCESS)
        return status;
    std::string error;
    bool timedOut = false;
    if (!session->connection.Connect(session->resource.host, session->resource.port,
                                     TcpConnection::DeadlineAfter(timeoutMs), error, &timedOut))
        return timedOut ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
    session->info.name = session->resource.canonical;
    session->info.interfaceNumber = static_cast<uint16_t>(session->resource.board);
    return VI_SUCCESS;
}

// Removes the handle, and with a resource manager every object opened through it, in one hold of
// m_lock. With sessions 2 and 3 opened on manager 1 and session 5 on manager 4, closing 1 removes
// 1, 2 and 3. Manager 4 stays as well, because a manager's own rm is VI_NULL and never matches.
ViStatus VisaLibrary::Close(ViObject vi) {
    if (vi == VI_NULL)
        return VI_WARN_NULL_OBJECT;
    // Declared outside the locked block so that shutting down, and destroying objects nobody else
    // holds, happen after m_lock is released.
    std::vector<std::shared_ptr<Object>> closed;
    {
        std::lock_guard lock(m_lock);
        auto found = m_objects.find(vi);
        if (found == m_objects.end())
            return VI_ERROR_INV_OBJECT;
        closed.push_back(found->second);
        bool isManager = found->second->kind == Object::Kind::ResourceManager;
        m_objects.erase(found);
        if (isManager) {
            for (auto it = m_objects.begin(); it != m_objects.end();) {
                if (it->second->rm != vi) {
                    ++it;
                    continue;
                }
                closed.push_back(it->second);
                it = m_objects.erase(it);
            }
        }
    }
    // Wakes a reader blocked on the session; the socket itself closes with its last user.
    for (const auto& object : closed)
        object->connection.Shutdown();
    return VI_SUCCESS;
}

// Filters the frame server's list by the expression. The outputs are cleared first, so a failed
// search leaves no old values behind; vi, retCnt and desc may each be null.
ViStatus VisaLibrary::FindRsrc(ViSession rm, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt,
                               ViChar desc[]) {
    if (vi)
        *vi = VI_NULL;
    if (retCnt)
        *retCnt = 0;
    if (desc)
        desc[0] = '\0';
    std::shared_ptr<Object> manager = Find(rm);
    if (!manager || manager->kind != Object::Kind::ResourceManager)
        return VI_ERROR_INV_OBJECT;
    VisaPattern pattern;
    if (!expr)
        return VI_ERROR_INV_EXPR;
    if (ViStatus status = pattern.Compile(expr); status != VI_SUCCESS)
        return status;
    uint32_t timeoutMs = 0;
    if (ViStatus status = ReadVisaConnectTimeout(timeoutMs); status != VI_SUCCESS)
        return status;
    std::string address = VisaFrameServer();
    if (address.empty())
        return VI_ERROR_RSRC_NFOUND;
    std::vector<FrameResourceInfo> resources;
    if (ViStatus status = FrameServerClient::List(address, timeoutMs, resources); status != VI_SUCCESS)
        return status == VI_ERROR_INV_SETUP ? status : VI_ERROR_RSRC_NFOUND;

    auto list = std::make_shared<Object>();
    list->kind = Object::Kind::FindList;
    list->rm = rm;
    for (const FrameResourceInfo& resource : resources) {
        if (pattern.Matches(resource.name))
            list->found.push_back(resource.name);
    }
    if (list->found.empty())
        return VI_ERROR_RSRC_NFOUND;
    CopyDescriptor(list->found[0], desc);
    // The first match has just been given out in desc, so FindNext starts at index 1. With three
    // matches retCnt is 3 and FindNext succeeds twice.
    list->next = 1;
    if (retCnt)
        *retCnt = static_cast<ViUInt32>(list->found.size());
    if (vi)
        *vi = Add(std::move(list));
    return VI_SUCCESS;
}

ViStatus VisaLibrary::FindNext(ViFindList vi, ViChar desc[]) {
    std::shared_ptr<Object> list = Find(vi);
    if (!list || list->kind != Object::Kind::FindList)
        return VI_ERROR_INV_OBJECT;
    // Reading and advancing next under io keeps two threads that share a list from getting the
    // same entry.
    std::lock_guard lock(list->io);
    if (list->next >= list->found.size())
        return VI_ERROR_RSRC_NFOUND;
    CopyDescriptor(list->found[list->next++], desc);
    return VI_SUCCESS;
}

// Sends the buffer and, where the session confirms writes, waits for the result under the same
// deadline. retCnt first holds what was sent and is then replaced by what the module took; a
// time-out while waiting leaves the sent count.
ViStatus VisaLibrary::Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    if (retCnt)
        *retCnt = 0;
    std::shared_ptr<Object> session = Find(vi);
    if (!session || !session->IsDevice())
        return VI_ERROR_INV_OBJECT;
    if (!buf && cnt > 0)
        return VI_ERROR_USER_BUF;
    std::lock_guard lock(session->io);
    if (session->broken)
        return VI_ERROR_IO;
    if (session->lost)
        return VI_ERROR_CONN_LOST;
    auto deadline = DeadlineFor(session->timeoutMs);
    // A module's message goes in one frame that carries its length and, unless
    // VI_ATTR_SEND_END_EN is off, the end flag; a LAN instrument gets exactly the bytes given.
    std::string header;
    if (session->kind == Object::Kind::Instr)
        header = VisaMessageReader::FrameHeader(VisaMessageReader::kDataFrame, session->sendEnd, cnt);
    size_t sent = 0;
    TcpConnection::Io io = session->connection.Send(header.data(), header.size(), buf, cnt, deadline, sent);
    // sent includes the header, so its size comes off first, and the test keeps the unsigned
    // subtraction from wrapping. If the header took 12 bytes, 20 bytes sent would report 8, and 5
    // bytes sent would report 0.
    if (retCnt)
        *retCnt =
            static_cast<ViUInt32>(std::min<size_t>(sent > header.size() ? sent - header.size() : 0, cnt));
    switch (io) {
    case TcpConnection::Io::Ok:
        break;
    case TcpConnection::Io::TimedOut:
        return VI_ERROR_TMO;
    case TcpConnection::Io::Closed:
        session->lost = true;
        return VI_ERROR_CONN_LOST;
    case TcpConnection::Io::Failed:
        return VI_ERROR_IO;
    }
    if (!session->info.confirmWrites)
        return VI_SUCCESS;
    // The frame server tells how much of the message the module took.
    VisaMessageReader::WriteResult result;
    // ReceiveMore returns success when the connection has just been lost, so the loop looks for
    // the result once more before the next pass brings the error.
    while (!session->reader.TakeWriteResult(result)) {
        if (ViStatus status = ReceiveMore(*session, deadline); status != VI_SUCCESS)
            return status;
    }
    if (retCnt)
        *retCnt = std::min<ViUInt32>(result.count, cnt);
    return result.status;
}

// Appends one batch of received bytes to the reader; the caller holds io. A lost connection or
// broken framing sets its flag but still returns VI_SUCCESS, so that the caller checks the buffer
// again, and the following call returns the error. A time-out is reported directly and sets no
// flag, so the session stays usable.
ViStatus VisaLibrary::ReceiveMore(Object& session, TcpConnection::Clock::time_point deadline) {
    if (session.broken)
        return VI_ERROR_IO;
    if (session.lost)
        return VI_ERROR_CONN_LOST;
    std::string received;
    TcpConnection::Io io = session.connection.Receive(received, deadline);
    if (io == TcpConnection::Io::TimedOut)
        return VI_ERROR_TMO;
    if (io != TcpConnection::Io::Ok) {
        session.lost = true;
        return VI_SUCCESS;
    }
    if (!session.reader.Append(received)) {
        session.broken = true;
        session.connection.Shutdown();
    }
    return VI_SUCCESS;
}

// Looks in the buffer before the socket, so a message already there is returned without waiting.
// With cnt 4, an unfinished span of 2 bytes waits for more, while an unfinished span of 4 is
// handed out with VI_SUCCESS_MAX_CNT. A complete message returns its own status. On a time-out
// nothing is consumed and retCnt stays 0.
ViStatus VisaLibrary::Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    if (retCnt)
        *retCnt = 0;
    std::shared_ptr<Object> session = Find(vi);
    if (!session || !session->IsDevice())
        return VI_ERROR_INV_OBJECT;
    if (!buf)
        return VI_ERROR_USER_BUF;
    if (cnt == 0)
        return VI_ERROR_INV_PARAMETER;
    std::lock_guard lock(session->io);
    // Taken after the lock, so waiting for another call on this session does not use up the time,
    // and taken once, so data trickling in does not extend it.
    auto deadline = DeadlineFor(session->timeoutMs);
    for (;;) {
        // What arrived complete before a failure is still read; an unfinished message stays
        // buffered for the next read.
        VisaMessageReader::Span span = session->reader.Current(cnt);
        if (span.complete || span.length == cnt) {
            std::memcpy(buf, session->reader.Data(), span.length);
            session->reader.Consume(span.length);
            if (retCnt)
                *retCnt = static_cast<ViUInt32>(span.length);
            if (!span.complete)
                return VI_SUCCESS_MAX_CNT;
            return span.status;
        }
        if (ViStatus status = ReceiveMore(*session, deadline); status != VI_SUCCESS)
            return status;
    }
}

// Support is tested before the value, so an attribute foreign to the object gives
// VI_ERROR_NSUP_ATTR whatever the value. Setting the slot, for instance, gives
// VI_ERROR_ATTR_READONLY on a module but VI_ERROR_NSUP_ATTR on a socket.
ViStatus VisaLibrary::SetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    std::shared_ptr<Object> object = Find(vi);
    if (!object)
        return VI_ERROR_INV_OBJECT;
    bool device = object->IsDevice();
    bool instr = object->kind == Object::Kind::Instr;
    std::lock_guard lock(object->io);
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        return Assign(object->kind != Object::Kind::FindList, value <= 0xFFFFFFFFu, object->timeoutMs, value);
    case VI_ATTR_FDC_CHNL:
        return Assign(instr, value <= 7, object->fdcChannel, value);
    case VI_ATTR_FDC_MODE:
        return Assign(instr, value == VI_FDC_NORMAL || value == VI_FDC_STREAM, object->fdcMode, value);
    case VI_ATTR_FDC_USE_PAIR:
        return Assign(instr, IsBoolean(value), object->fdcUsePair, value);
    case VI_ATTR_FDC_GEN_SIGNAL_EN:
        return Assign(instr, IsBoolean(value), object->fdcGenSignal, value);
    case VI_ATTR_IO_PROT: {
        bool valid = instr ? (value == VI_PROT_NORMAL || value == VI_PROT_FDC)
                           : (value == VI_PROT_NORMAL || value == VI_PROT_4882_STRS);
        return Assign(device, valid, object->ioProtocol, value);
    }
    case VI_ATTR_SEND_END_EN:
        return Assign(device, IsBoolean(value), object->sendEnd, value);
    case VI_ATTR_TERMCHAR_EN:
        return Assign(device, IsBoolean(value), object->termCharEnabled, value);
    case VI_ATTR_TERMCHAR:
        return Assign(device, value <= 0xFF, object->termChar, value);
    case VI_ATTR_TCPIP_NODELAY:
        if (object->kind != Object::Kind::Socket)
            return VI_ERROR_NSUP_ATTR;
        // Every message must leave at once; the layer keeps Nagle's algorithm off.
        return value == VI_TRUE ? VI_SUCCESS : VI_ERROR_NSUP_ATTR_STATE;
    case VI_ATTR_USER_DATA:
        object->userData = value;
        return VI_SUCCESS;
    case VI_ATTR_RSRC_IMPL_VERSION:
    case VI_ATTR_RSRC_SPEC_VERSION:
        return VI_ERROR_ATTR_READONLY;
    case VI_ATTR_SLOT:
    case VI_ATTR_MANF_ID:
    case VI_ATTR_MODEL_CODE:
        return instr ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR;
    case VI_ATTR_INTF_NUM:
    case VI_ATTR_INTF_TYPE:
    case VI_ATTR_RSRC_NAME:
        return device ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR;
    case VI_ATTR_TCPIP_PORT:
        return object->kind == Object::Kind::Socket ? VI_ERROR_ATTR_READONLY : VI_ERROR_NSUP_ATTR;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

// Answers in stages: attributes not tied to a device, those both device kinds share, then those of
// sockets or modules alone. The room needed at value depends on the attribute: one byte for the
// termination character, four for the time-out, eight for the user data and up to 256 for the
// resource name.
ViStatus VisaLibrary::GetAttribute(ViObject vi, ViAttr attribute, void* value) {
    std::shared_ptr<Object> object = Find(vi);
    if (!object)
        return VI_ERROR_INV_OBJECT;
    if (!value)
        return VI_ERROR_USER_BUF;
    bool manager = object->kind == Object::Kind::ResourceManager;
    bool device = object->IsDevice();
    bool instr = object->kind == Object::Kind::Instr;
    bool socket = object->kind == Object::Kind::Socket;
    std::lock_guard lock(object->io);
    switch (attribute) {
    case VI_ATTR_RSRC_IMPL_VERSION:
        Store<ViUInt32>(value, manager ? object->implVersion : kVisaDefaultImplVersion);
        return VI_SUCCESS;
    case VI_ATTR_RSRC_SPEC_VERSION:
        Store<ViUInt32>(value, VI_SPEC_VERSION);
        return VI_SUCCESS;
    case VI_ATTR_USER_DATA:
        Store<ViUInt64>(value, object->userData);
        return VI_SUCCESS;
    case VI_ATTR_TMO_VALUE:
        if (!manager && !device)
            return VI_ERROR_NSUP_ATTR;
        Store<ViUInt32>(value, object->timeoutMs);
        return VI_SUCCESS;
    default:
        break;
    }
    // Managers and find lists end here, so the code below may rely on a device session.
    if (!device)
        return VI_ERROR_NSUP_ATTR;
    switch (attribute) {
    case VI_ATTR_IO_PROT:
        Store<ViUInt16>(value, object->ioProtocol);
        return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
        Store<ViBoolean>(value, object->sendEnd);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        Store<ViUInt8>(value, object->termChar);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        Store<ViBoolean>(value, object->termCharEnabled);
        return VI_SUCCESS;
    case VI_ATTR_INTF_NUM:
        Store<ViUInt16>(value, object->info.interfaceNumber);
        return VI_SUCCESS;
    case VI_ATTR_INTF_TYPE:
        Store<ViUInt16>(value, instr ? VI_INTF_VXI : VI_INTF_TCPIP);
        return VI_SUCCESS;
    case VI_ATTR_RSRC_NAME:
        CopyDescriptor(object->resource.canonical, static_cast<ViChar*>(value));
        return VI_SUCCESS;
    default:
        break;
    }
    if (socket) {
        switch (attribute) {
        case VI_ATTR_TCPIP_PORT:
            Store<ViUInt16>(value, object->resource.port);
            return VI_SUCCESS;
        case VI_ATTR_TCPIP_NODELAY:
            Store<ViBoolean>(value, VI_TRUE);
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
        }
    }
    switch (attribute) {
    case VI_ATTR_SLOT:
        Store<ViInt16>(value, object->info.slot);
        return VI_SUCCESS;
    case VI_ATTR_MANF_ID:
        Store<ViUInt16>(value, object->info.manfId);
        return VI_SUCCESS;
    case VI_ATTR_MODEL_CODE:
        Store<ViUInt16>(value, object->info.modelCode);
        return VI_SUCCESS;
    case VI_ATTR_FDC_CHNL:
        Store<ViUInt16>(value, object->fdcChannel);
        return VI_SUCCESS;
    case VI_ATTR_FDC_MODE:
        Store<ViUInt16>(value, object->fdcMode);
        return VI_SUCCESS;
    case VI_ATTR_FDC_USE_PAIR:
        Store<ViBoolean>(value, object->fdcUsePair);
        return VI_SUCCESS;
    case VI_ATTR_FDC_GEN_SIGNAL_EN:
        Store<ViBoolean>(value, object->fdcGenSignal);
        return VI_SUCCESS;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

// Needs no open handle, so the status of a failed viOpenDefaultRM can be explained too. An unknown
// code still fills desc, with the code in hexadecimal, and the warning tells the two cases apart.
ViStatus VisaLibrary::StatusDesc(ViObject, ViStatus status, ViChar desc[]) {
    if (!desc)
        return VI_ERROR_USER_BUF;
    std::string text;
    ViStatus result = VI_SUCCESS;
    if (const char* known = VisaStatusText(status)) {
        text = known;
    } else {
        text = FormatC("Unknown status 0x%08X.", static_cast<unsigned>(status));
        result = VI_WARN_UNKNOWN_STATUS;
    }
    CopyDescriptor(text, desc);
    return result;
}

}  // namespace plat
