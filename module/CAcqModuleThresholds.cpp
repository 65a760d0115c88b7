// Thresholds and their digital gain/offset calibration, input resistance, analog gain/offset and
// the analog attenuation. Values are microvolts on the threshold scale unless said otherwise.
#include "module/CAcqModule.h"

#include "module/ModuleReplies.h"
#include "module/StopwatchRun_p.h"

namespace {

// Only the low three bits of an input-resistance code reach the module.
constexpr BYTE kInputResistanceCodeMask = 0x07;

}  // namespace

// "ALL",1.500 for 1500 mV; "ALL",-0.075 for -75 mV.
void CAcqModule::SetThresholds(int millivolts) {
    CString command;
    // Whole volts and millivolts are printed as separate integers, so the sign needs its own
    // branch: -75 / 1000 is 0 and would lose the minus. Both parts of a negative value are
    // negative or zero and are negated; -1250 gives -1 and -250, sent as "-1.250".
    if (millivolts >= 0)
        command.Format("SYST:CONF:THR \"ALL\",%d.%03d", millivolts / 1000, millivolts % 1000);
    else
        command.Format("SYST:CONF:THR \"ALL\",-%d.%03d", -(millivolts / 1000), -(millivolts % 1000));
    SendCommand(command);
}

void CAcqModule::UseBrin04DigitalGainOffset(const char* channel, int idealMicrovolts) {
    CString command;
    // The ideal threshold goes out as whole microvolts, without the conversion to volts that
    // SetThresholds makes.
    command.Format("CAL:EXT:THRESHOLD:USE \"%s\",%d", channel, idealMicrovolts);
    SendCommand(command);
}

// The module answers "0,<actual>" when it found where the channel trips; anything else is no
// value.
BOOL CAcqModule::GetBrin04DigitalGainOffset(const char* channel, int idealMicrovolts, int& actualMicrovolts) {
    // Lives until the method returns, so it spans both the query and the reading of its reply.
    StopwatchRun run(m_stopwatch);
    CString command;
    command.Format("CAL:EXT:THRESHOLD:USE? \"%s\",%d", channel, idealMicrovolts);
    Write(command);
    CString reply;
    Read(reply);
    // Quotes have to go before the split, or they would stay attached to the first and last
    // fields.
    StripQuotes(reply);
    CStringArray fields;
    SplitReplyFields(reply, ',', fields);
    // The count is tested first, so fields[0] is read only when it exists. "0,1498000" passes;
    // "1,0" or a single field returns FALSE and leaves actualMicrovolts as the caller set it.
    if (fields.GetSize() != 2 || NumberStringToLong(fields[0]) != 0)
        return FALSE;
    actualMicrovolts = NumberStringToLong(fields[1]);
    return TRUE;
}

void CAcqModule::SaveBrin04DigitalGainOffset(const char* channel, int ideal1, int actual1, int ideal2,
                                             int actual2) {
    CString command;
    // Two calibration points, each as ideal then actual; swapping a pair would still be a
    // well-formed command.
    command.Format("CAL:EXT:THRESHOLD:SAV \"%s\",%d,%d,%d,%d", channel, ideal1, actual1, ideal2, actual2);
    SendCommand(command);
}

void CAcqModule::UseBrin04InputResistance(const char* channel, BYTE code) {
    CString command;
    // The code is masked, not rejected: 0x0F is sent as 7. SaveBrin04InputResistance masks the
    // same way, so the code tried and the code saved agree.
    command.Format("CAL:EXT:INP:USE \"%s\",%d", channel, code & kInputResistanceCodeMask);
    SendCommand(command);
}

void CAcqModule::SaveBrin04InputResistance(const char* channel, BYTE code, float ratio) {
    CString command;
    // The ratio is rounded to three decimals, so 0.98765 is saved as 0.988.
    command.Format("CAL:EXT:INP:SAV \"%s\",%d,%2.3f", channel, code & kInputResistanceCodeMask,
                   static_cast<double>(ratio));
    SendCommand(command);
}

void CAcqModule::UseBrin04Gain(int stage, int output, int dac) {
    CString command;
    // Addresses one output of a stage by number, whereas SaveBrin04Gain names a channel and gives
    // the codes of four outputs at once.
    command.Format("CAL:EXT:AGAI:USE %d,%d,%d", stage, output, dac);
    SendCommand(command);
}

void CAcqModule::UseBrin04Offset(int stage, int output, int dac) {
    CString command;
    // Same argument order as UseBrin04Gain; only the command word tells offset from gain.
    command.Format("CAL:EXT:AOF:USE %d,%d,%d", stage, output, dac);
    SendCommand(command);
}

void CAcqModule::SaveBrin04Gain(const char* channel, int output1, int output2, int output3, int output4) {
    CString command;
    // The module gets the four values by position, so they must be passed in output order.
    command.Format("CAL:EXT:AGAI:SAV \"%s\",%d,%d,%d,%d", channel, output1, output2, output3, output4);
    SendCommand(command);
}

void CAcqModule::SaveBrin04Offset(const char* channel, int output1, int output2, int output3, int output4) {
    CString command;
    // Saves offsets only; the gains of the same channel need their own SaveBrin04Gain call.
    command.Format("CAL:EXT:AOF:SAV \"%s\",%d,%d,%d,%d", channel, output1, output2, output3, output4);
    SendCommand(command);
}

void CAcqModule::SetAnalogAttenuation(int factor) {
    CString command;
    // The factor is sent as given, with no range check here.
    command.Format("PROB:ATT %d", factor);
    SendCommand(command);
}
