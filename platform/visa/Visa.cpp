#include "platform/visa/Visa.h"

#include <atomic>

#include "platform/visa/VisaDispatch.h"
#include "platform/visa/VisaLibrary.h"

namespace plat {
namespace {

ViStatus TcpOpenDefaultRM(ViPSession vi) {
    return VisaLibrary::Instance().OpenDefaultRM(vi);
}
ViStatus TcpOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi) {
    return VisaLibrary::Instance().Open(sesn, name, mode, timeout, vi);
}
ViStatus TcpClose(ViObject vi) {
    return VisaLibrary::Instance().Close(vi);
}
ViStatus TcpFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]) {
    return VisaLibrary::Instance().FindRsrc(sesn, expr, vi, retCnt, desc);
}
ViStatus TcpFindNext(ViFindList vi, ViChar desc[]) {
    return VisaLibrary::Instance().FindNext(vi, desc);
}
ViStatus TcpWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return VisaLibrary::Instance().Write(vi, buf, cnt, retCnt);
}
ViStatus TcpRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return VisaLibrary::Instance().Read(vi, buf, cnt, retCnt);
}
ViStatus TcpSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue) {
    return VisaLibrary::Instance().SetAttribute(vi, attrName, attrValue);
}
ViStatus TcpGetAttribute(ViObject vi, ViAttr attrName, void* attrValue) {
    return VisaLibrary::Instance().GetAttribute(vi, attrName, attrValue);
}
ViStatus TcpStatusDesc(ViObject vi, ViStatus status, ViChar desc[]) {
    return VisaLibrary::Instance().StatusDesc(vi, status, desc);
}

constexpr VisaFunctions kTcpVisa = {
    TcpOpenDefaultRM, TcpOpen, TcpClose,        TcpFindRsrc,     TcpFindNext,
    TcpWrite,         TcpRead, TcpSetAttribute, TcpGetAttribute, TcpStatusDesc,
};

std::atomic<const VisaFunctions*> g_functions{&kTcpVisa};

const VisaFunctions& Current() {
    return *g_functions.load(std::memory_order_acquire);
}

}  // namespace

const VisaFunctions& TcpVisaFunctions() {
    return kTcpVisa;
}

void SetVisaFunctions(const VisaFunctions* functions) {
    g_functions.store(functions ? functions : &kTcpVisa, std::memory_order_release);
}

}  // namespace plat

extern "C" {

ViStatus viOpenDefaultRM(ViPSession vi) {
    return plat::Current().openDefaultRM(vi);
}

ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi) {
    return plat::Current().open(sesn, name, mode, timeout, vi);
}

ViStatus viClose(ViObject vi) {
    return plat::Current().close(vi);
}

ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]) {
    return plat::Current().findRsrc(sesn, expr, vi, retCnt, desc);
}

ViStatus viFindNext(ViFindList vi, ViChar desc[]) {
    return plat::Current().findNext(vi, desc);
}

ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return plat::Current().write(vi, buf, cnt, retCnt);
}

ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return plat::Current().read(vi, buf, cnt, retCnt);
}

ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue) {
    return plat::Current().setAttribute(vi, attrName, attrValue);
}

ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue) {
    return plat::Current().getAttribute(vi, attrName, attrValue);
}

ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]) {
    return plat::Current().statusDesc(vi, status, desc);
}

}  // extern "C"
