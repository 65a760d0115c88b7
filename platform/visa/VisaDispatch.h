#pragma once
// The ten VISA entry points call through this table, so a test can put a scripted VISA in place
// of ours (or the program could be pointed at another library) without touching their callers.
#include "platform/visa/Visa.h"

namespace plat {

struct VisaFunctions {
    ViStatus (*openDefaultRM)(ViPSession vi);
    ViStatus (*open)(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi);
    ViStatus (*close)(ViObject vi);
    ViStatus (*findRsrc)(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]);
    ViStatus (*findNext)(ViFindList vi, ViChar desc[]);
    ViStatus (*write)(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
    ViStatus (*read)(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
    ViStatus (*setAttribute)(ViObject vi, ViAttr attrName, ViAttrState attrValue);
    ViStatus (*getAttribute)(ViObject vi, ViAttr attrName, void* attrValue);
    ViStatus (*statusDesc)(ViObject vi, ViStatus status, ViChar desc[]);
};

// Our implementation over TCP (VisaLibrary).
const VisaFunctions& TcpVisaFunctions();
// Routes the entry points to `functions` (kept by the caller); nullptr restores ours.
void SetVisaFunctions(const VisaFunctions* functions);

}  // namespace plat
