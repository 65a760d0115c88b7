#pragma once
// The ten VISA entry points of Visa.h forward to one backend: ours over TCP (VisaLibrary) unless
// a test has put a scripted one in its place. A backend sees the calls exactly as the program
// made them.
#include "platform/visa/Visa.h"

namespace plat {

class VisaBackend {
public:
    virtual ~VisaBackend() = default;

    virtual ViStatus OpenDefaultRM(ViPSession vi) = 0;
    virtual ViStatus Open(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                          ViPSession vi) = 0;
    virtual ViStatus Close(ViObject vi) = 0;
    virtual ViStatus FindRsrc(ViSession rm, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt,
                              ViChar desc[]) = 0;
    virtual ViStatus FindNext(ViFindList vi, ViChar desc[]) = 0;
    virtual ViStatus Write(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) = 0;
    virtual ViStatus Read(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) = 0;
    virtual ViStatus SetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) = 0;
    virtual ViStatus GetAttribute(ViObject vi, ViAttr attribute, void* value) = 0;
    virtual ViStatus StatusDesc(ViObject vi, ViStatus status, ViChar desc[]) = 0;
};

// The backend the entry points call now.
VisaBackend& CurrentVisaBackend();
// Routes the entry points to `backend` (kept by the caller, alive while installed); nullptr
// restores ours.
void SetVisaBackend(VisaBackend* backend);

}  // namespace plat
