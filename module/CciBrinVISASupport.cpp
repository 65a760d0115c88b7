/*
 * Wraps the VISA session calls and the instrument-frame calls around state shared by the whole
 * process. RMSession opens the resource manager once and hands the same session to later callers
 * until CloseRMSession; the version it reads decides whether viClose uses a worker thread. viOpen
 * and viFindRsrc go through a worker each time, with their arguments in a record on the caller's
 * stack. OstraFrameName has to come before OstraFrameOpenSession, which passes on the values it
 * stored.
 */
#include "module/CciBrinVISASupport.h"

#include <cstring>
#include <functional>

#include "platform/os/Thread.h"

namespace {

// Runs `call` on a new thread and waits for it without a limit: the VISA calls bound their own
// waits. A thread that cannot be started is a system error for the caller to report.
ViStatus RunOnWorker(const std::function<void()>& call, ViStatus& status) {
    plat::Thread worker;
    if (!worker.Start([&call]() -> DWORD {
            call();
            return 0;
        }))
        return VI_ERROR_SYSTEM_ERROR;
    worker.Join(INFINITE);
    // status refers to the record field that the worker fills, so it is current only after Join.
    return status;
}

ViStatus CloseOnWorker(ViObject object) {
    FindPars pars{};
    pars.rmSession = object;
    return RunOnWorker([&pars] { pars.status = ::viClose(pars.rmSession); }, pars.status);
}

}  // namespace

// The session is static, so the end of any one object closes it for all; a later RMSession opens a
// new one.
CciBrinVISASupport::~CciBrinVISASupport() {
    (void)CloseRMSession();
}

ViStatus CciBrinVISASupport::RMSession(ViSession* session) {
    if (gbpRMSession != 0) {
        if (session)
            *session = gbpRMSession;
        return VI_SUCCESS;
    }
    ViStatus status = ::viOpenDefaultRM(&gbpRMSession);
    if (session)
        *session = gbpRMSession;
    if (status != VI_SUCCESS)
        return status;
    ViUInt32 version = 0;
    (void)::viGetAttribute(gbpRMSession, VI_ATTR_RSRC_IMPL_VERSION, &version);
    doAsyncClose = version > kSynchronousCloseVersion ? 1 : 0;
    return status;
}

ViStatus CciBrinVISASupport::CloseRMSession() {
    if (gbpRMSession == 0)
        return VI_SUCCESS;
    ViSession session = gbpRMSession;
    // Cleared before the close, so the session is forgotten even if closing fails.
    gbpRMSession = 0;
    return viClose(session);
}

ViStatus CciBrinVISASupport::viOpen(ViSession rmSession, ViConstRsrc name, ViAccessMode mode,
                                    ViUInt32 timeout, ViSession* session) {
    OpenPars pars{rmSession, name, mode, timeout, session, VI_SUCCESS};
    return RunOnWorker(
        [&pars] {
            pars.status =
                ::viOpen(pars.rmSession, pars.resourceName, pars.accessMode, pars.openTimeout, pars.session);
        },
        pars.status);
}

ViStatus CciBrinVISASupport::viFindRsrc(ViSession rmSession, ViConstString expression, ViFindList* findList,
                                        ViUInt32* count, ViChar descriptor[]) {
    FindPars pars{};
    pars.rmSession = rmSession;
    pars.expression = expression;
    pars.findList = findList;
    pars.count = count;
    ViStatus status = RunOnWorker(
        [&pars] {
            pars.status =
                ::viFindRsrc(pars.rmSession, pars.expression, pars.findList, pars.count, pars.descriptor);
        },
        pars.status);
    // The caller's buffer must hold VI_FIND_BUFLEN characters, since the whole array is copied,
    // even after a failed search.
    if (descriptor)
        std::memcpy(descriptor, pars.descriptor, sizeof pars.descriptor);
    return status;
}

ViStatus CciBrinVISASupport::viClose(ViObject object) {
    if (doAsyncClose)
        return CloseOnWorker(object);
    // The :: is needed: without it the method would call itself.
    return ::viClose(object);
}

int CciBrinVISASupport::OstraFrameName(ApplicationID appId, const char* hostName, int offline) {
    appID = appId;
    frameName = hostName ? hostName : "";
    offlineSesn = offline;
    return 1;
}

int CciBrinVISASupport::OstraFrameOpenSession(int* session) {
    int result = ::OstraFrameOpen(&FRMSession, frameName, appID, offlineSesn);
    if (session)
        *session = FRMSession;
    // The library's 0 becomes 1 and anything else 0; FRMSession is handed out in either case.
    return result == 0 ? 1 : 0;
}

void CciBrinVISASupport::OstraFrameCloseSession() {
    // The session closed is the one the library names as active, which replaces the one stored on
    // opening.
    FRMSession = ::OstraFrameGetActiveSession();
    (void)::OstraFrameClose(FRMSession);
}

CString CciBrinVISASupport::GetOstraFrameName() {
    return frameName;
}
