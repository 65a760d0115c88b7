#pragma once
// The program's one point of contact with the VISA library and the instrument-frame library:
// the shared default resource-manager session, the frame session and its host name, the frame
// window's title, and viOpen / viFindRsrc / viClose run on short worker threads that the caller
// waits for. Everything is static and process-wide; callers are on the user-interface thread.
#include "platform/frame/OstraFrame.h"
#include "platform/os/CString.h"
#include "platform/visa/Visa.h"

class CWnd;

// Parameter records of the worker threads; they live on the caller's stack for the thread's life.
struct OpenPars {
    ViSession rmSession;
    ViConstRsrc resourceName;
    ViAccessMode accessMode;
    ViUInt32 openTimeout;
    ViSession* session;
    ViStatus status;
};

struct FindPars {
    ViSession rmSession;  // also the session to close, for the close wrapper
    ViConstString expression;
    ViFindList* findList;
    ViUInt32* count;
    ViChar descriptor[VI_FIND_BUFLEN];
    ViStatus status;
};

class CciBrinVISASupport {
public:
    // Versions above this one close sessions on a worker thread.
    static constexpr ViUInt32 kSynchronousCloseVersion = 0x00300001;

    CciBrinVISASupport() = default;
    // Closes the shared resource-manager session if it is open.
    ~CciBrinVISASupport();

    static ViStatus RMSession(ViSession* session);
    static ViStatus CloseRMSession();

    static ViStatus viOpen(ViSession rmSession, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                           ViSession* session);
    static ViStatus viFindRsrc(ViSession rmSession, ViConstString expression, ViFindList* findList,
                               ViUInt32* count, ViChar descriptor[]);
    static ViStatus viClose(ViObject object);

    static int OstraFrameName(ApplicationID appId, const char* hostName, int offline);
    static int OstraFrameOpenSession(int* session);
    static void OstraFrameCloseSession();
    static CString GetOstraFrameName();

    static void SetFrameTitle(CWnd* frame);
    static int IsCloseEnabled() { return closeEnabled; }
    static void CloseEnabled(int enabled) { closeEnabled = enabled; }

    inline static ViSession gbpRMSession = 0;
    inline static int doAsyncClose = 0;
    inline static int FRMSession = 0;
    inline static CString frameName;
    inline static int offlineSesn = 0;
    inline static ApplicationID appID = ApplicationOstraCal;
    inline static int closeEnabled = 1;
    inline static CString TheActiveCciBrinVISASupportTitle;
    inline static int tLoaded = 0;
};
