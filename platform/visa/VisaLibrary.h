#pragma once
// Our VISA implementation, the backend the entry points use unless a test installs another: the
// ten operations over TCP. Resource-manager sessions, device
// sessions and find lists share one table of handles (never 0, never reused). Calls may come
// from any thread (the program runs opens and closes on short worker threads); I/O on one session
// is serialised. Closing a session while another thread reads from it ends that read with
// VI_ERROR_CONN_LOST. Closing a resource manager closes everything opened through it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/visa/TcpConnection.h"
#include "platform/visa/VisaBackend.h"

namespace plat {

class VisaLibrary : public VisaBackend {
public:
    // The process's one instance (created on first use).
    static VisaLibrary& Instance();

    VisaLibrary() = default;
    ~VisaLibrary() override;
    VisaLibrary(const VisaLibrary&) = delete;
    VisaLibrary& operator=(const VisaLibrary&) = delete;

    ViStatus OpenDefaultRM(ViPSession vi) override;
    ViStatus Open(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                  ViPSession vi) override;
    ViStatus Close(ViObject vi) override;
    ViStatus FindRsrc(ViSession rm, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt,
                      ViChar desc[]) override;
    ViStatus FindNext(ViFindList vi, ViChar desc[]) override;
    ViStatus Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override;
    ViStatus Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) override;
    ViStatus SetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) override;
    ViStatus GetAttribute(ViObject vi, ViAttr attribute, void* value) override;
    ViStatus StatusDesc(ViObject vi, ViStatus status, ViChar desc[]) override;

    // Open objects of all kinds (tests: nothing leaks).
    size_t OpenObjectCount() const;

private:
    struct Object;

    std::shared_ptr<Object> Find(ViObject handle) const;
    ViObject Add(std::shared_ptr<Object> object);
    ViStatus OpenVxi(const std::shared_ptr<Object>& session);
    ViStatus OpenSocket(const std::shared_ptr<Object>& session);
    // Waits for more of what the session's peer sends: VI_SUCCESS when something came or the
    // connection ended (then marked lost), VI_ERROR_TMO at the deadline, the session's error
    // when it is already lost or broken. Under the session's io lock.
    ViStatus ReceiveMore(Object& session, TcpConnection::Clock::time_point deadline);

    mutable std::mutex m_lock;
    std::map<ViObject, std::shared_ptr<Object>> m_objects;
    ViObject m_nextHandle = 1;
};

}  // namespace plat
