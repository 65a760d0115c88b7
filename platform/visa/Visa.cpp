/*
 * Exports the C entry points of Visa.h and hands each call, arguments unchanged, to the backend
 * installed at that moment. The choice is one atomic pointer read afresh on every call, so a
 * switch takes effect with the next call and needs no lock. Handles are not translated here: a
 * session has to be used with the backend that issued it.
 */
#include "platform/visa/Visa.h"

#include <atomic>

#include "platform/visa/VisaBackend.h"
#include "platform/visa/VisaLibrary.h"

namespace plat {
namespace {

// Null: ours.
std::atomic<VisaBackend*> g_backend{nullptr};

}  // namespace

VisaBackend& CurrentVisaBackend() {
    VisaBackend* backend = g_backend.load(std::memory_order_acquire);
    return backend ? *backend : VisaLibrary::Instance();
}

void SetVisaBackend(VisaBackend* backend) {
    // Release pairs with the acquire load in CurrentVisaBackend, so a thread that sees the new
    // pointer also sees the backend fully built. Calls already forwarded go on in the old one,
    // which must outlive them.
    g_backend.store(backend, std::memory_order_release);
}

}  // namespace plat

extern "C" {

ViStatus viOpenDefaultRM(ViPSession vi) {
    return plat::CurrentVisaBackend().OpenDefaultRM(vi);
}

ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi) {
    return plat::CurrentVisaBackend().Open(sesn, name, mode, timeout, vi);
}

ViStatus viClose(ViObject vi) {
    return plat::CurrentVisaBackend().Close(vi);
}

ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViPFindList vi, ViPUInt32 retCnt, ViChar desc[]) {
    return plat::CurrentVisaBackend().FindRsrc(sesn, expr, vi, retCnt, desc);
}

ViStatus viFindNext(ViFindList vi, ViChar desc[]) {
    return plat::CurrentVisaBackend().FindNext(vi, desc);
}

ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return plat::CurrentVisaBackend().Write(vi, buf, cnt, retCnt);
}

ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    return plat::CurrentVisaBackend().Read(vi, buf, cnt, retCnt);
}

ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue) {
    return plat::CurrentVisaBackend().SetAttribute(vi, attrName, attrValue);
}

ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue) {
    return plat::CurrentVisaBackend().GetAttribute(vi, attrName, attrValue);
}

ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar desc[]) {
    return plat::CurrentVisaBackend().StatusDesc(vi, status, desc);
}

}  // extern "C"
