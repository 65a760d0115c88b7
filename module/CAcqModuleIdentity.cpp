// Identity, place in the mainframe, reset and analog outputs of a module.
#include "module/CAcqModule.h"

#include "app/core/GblAppSwError.h"
#include "module/ModuleFamilies.h"
#include "module/ModuleReplies.h"
#include "resources/ResourceIds.h"

namespace {

// The position of comma `number` of an identity reply, the first one from `from`. A missing comma
// is fatal; so is one at the very start, where the maker's name belongs.
int IdentityComma(const CString& reply, int from, int number, const char* caller) {
    // The two-argument overload does the search, and this one adds the check. The position
    // returned counts from the start of the reply, so callers can pass it plus one as the next
    // start.
    const int comma = IdentityComma(reply, from);
    if (comma < 0) {
        CString message;
        message.Format("%s: IDN response missing comma #%d.", caller, number);
        GBL_APP_SW_ERROR(message);
    }
    return comma;
}

}  // namespace

// Does not touch the stopwatch; each caller starts it before and stops it after taking the reply
// apart.
CString CAcqModule::QueryIdentity() {
    Write("*IDN?");
    CString reply;
    Read(reply);
    return reply;
}

void CAcqModule::GetSerialNumber(CString& serial) {
    m_stopwatch.StartStopwatch();
    CString reply = QueryIdentity();
    const int first = IdentityComma(reply, 0, 1, "CAcqModule::GetSerialNumber");
    const int second = IdentityComma(reply, first + 1, 2, "CAcqModule::GetSerialNumber");
    const int third = IdentityComma(reply, second + 1, 3, "CAcqModule::GetSerialNumber");
    // The serial number lies between the second and third commas. In "M,X1,S7,2.0" these are at 4
    // and 7, so Mid(5, 2) gives "S7".
    serial = reply.Mid(second + 1, third - second - 1);
    m_stopwatch.StopStopwatch();
}

void CAcqModule::GetModuleType(CString& moduleType) {
    m_stopwatch.StartStopwatch();
    CString reply = QueryIdentity();
    const int first = IdentityComma(reply, 0, 1, "CAcqModule::GetModuleType");
    const int second = IdentityComma(reply, first + 1, 2, "CAcqModule::GetModuleType");
    // The type is the second field, so two commas are enough: in "M,X1,S7,2.0" Mid(2, 2) gives
    // "X1".
    moduleType = reply.Mid(first + 1, second - first - 1);
    m_stopwatch.StopStopwatch();
}

void CAcqModule::GetIdentity(CString& identity) {
    m_stopwatch.StartStopwatch();
    identity = QueryIdentity();
    m_stopwatch.StopStopwatch();
}

void CAcqModule::GetSwVersion(CString& version) {
    m_stopwatch.StartStopwatch();
    CString reply = QueryIdentity();
    // An identity without a firmware field comes from a VISA stub.
    if (!IdentityFirmware(reply, version))
        GBL_APP_SW_ERROR("CAcqModule::GetSwVersion: version number truncated.");
    m_stopwatch.StopStopwatch();
}

// Judged by the last character of the firmware field alone: "1.2S" gives 1 and "1.2" gives 0. Each
// call queries the module again.
int CAcqModule::IsVisaStubResponse() {
    CString version;
    GetSwVersion(version);
    return version[version.GetLength() - 1] == 'S';
}

// A failed query leaves the place unknown rather than undefined.
int CAcqModule::GetSlotNumber() {
    // VISA writes the attribute through an untyped pointer, so the variable must have the
    // attribute's own type: ViInt16 for the slot, ViUInt16 for the interface number below. Only
    // negative status codes are errors.
    ViInt16 slot = 0;
    if (viGetAttribute(m_devSession, VI_ATTR_SLOT, &slot) < 0)
        return kUnknownPlace;
    return slot;
}

int CAcqModule::GetFrameNumber() {
    ViUInt16 frame = 0;
    if (viGetAttribute(m_devSession, VI_ATTR_INTF_NUM, &frame) < 0)
        return kUnknownPlace;
    return frame;
}

// Names the module's place as two neighbouring slots: slot 3 in frame 1 gives the slot word with
// "3-4", then the expansion word with "1". An unknown slot shows as "?", and a frame number of 0
// or less adds no second part.
void CAcqModule::GetSlots(CString& slots) {
    CString slotWord = GBL_LOAD_STRING(IDS_SLOT_STRING);
    int slot = GetSlotNumber();
    if (slot == kUnknownPlace)
        slots.Format("%s ?", slotWord.GetString());
    else
        slots.Format("%s %d-%d", slotWord.GetString(), slot, slot + 1);
    int frame = GetFrameNumber();
    if (frame <= 0)
        return;
    CString expansionWord = GBL_LOAD_STRING(IDS_EXPANSION_STRING);
    slots.AppendFormat(" %s %d", expansionWord.GetString(), frame);
}

void CAcqModule::ResetModule() {
    m_stopwatch.StartStopwatch();
    Write("*RST");
    // Outputs are numbered from 1. The feeds are set after *RST, as the reset would otherwise come
    // on top of them. SetFeed starts and stops the same stopwatch inside this method's own run.
    for (int output = 1; output <= NumAnalogOutputs(); ++output)
        SetFeed(output, "255", TRUE);
    m_stopwatch.StopStopwatch();
}

int CAcqModule::NumAnalogOutputs() const {
    return FamilyOf(m_instType).numAnalogOutputs;
}

// Only InstTarn takes the quoted feed and the probe compensation flag; for the other types the
// flag has no effect. *OPC? makes the module answer once the command is done, and that answer must
// be read here, or the next query would find it in place of its own.
void CAcqModule::SetFeed(int output, const char* feed, BOOL probeCompensation) {
    m_stopwatch.StartStopwatch();
    CString command;
    if (m_instType == InstTarn)
        command.Format("SYST:CONF:AOUT \"%s\",%d,%d;*OPC?", feed, output, probeCompensation ? 1 : 0);
    else
        command.Format("PROBE:MAP %s,%d;*OPC?", feed, output);
    Write(command);
    LONG done = 0;
    Read(done);
    m_stopwatch.StopStopwatch();
}
