/*
 * Drives the oscilloscope by text commands to measure amplitude, rise time and fall time on one
 * channel. The calls build on each other: SetupBaseline resets the instrument and sets its scales,
 * StartChannelAcquisitions picks the channel, trigger and measurement slots, and
 * GetThreeMeasurements gathers statistics and reads the extremes. Running the baseline again
 * discards the later settings. In these steps a failed command ends the call with 0.
 */
#include "gpib/CScope.h"

#include "gpib/MeterReplies.h"
#include "platform/gpib/Gpib488.h"
#include "platform/os/Clock.h"

namespace {

constexpr int kChannels = 4;
constexpr int kAcquisitionPolls = 5;
constexpr DWORD kAcquisitionPollMs = 500;
constexpr int kCountPasses = 15;
constexpr DWORD kCountPollMs = 250;
constexpr int kAverages = 10;
// The statistics restart once, after the averaging has settled in, so the final counts come
// from settled acquisitions only.
constexpr double kResetCount = 10.0;

}  // namespace

CScope::CScope(int primary, int secondary, CWizData* wizData)
    : CGpib(primary, secondary, plat::T10s, 1, 0), m_wizData(wizData) {
    // Replies then carry the bare value without the command's name, which the comparison with "0"
    // in StartChannelAcquisitions depends on.
    if (Connected())
        Write("HEAD OFF");
}

int CScope::WriteAll(std::initializer_list<const char*> commands) {
    for (const char* command : commands)
        if (!Write(command))
            return 0;
    return 1;
}

int CScope::Query(const char* command, CString& reply) {
    return Write(command) && Read(reply) ? 1 : 0;
}

int CScope::SetupBaseline(int verticalMv, int offsetMv, int horizontalNs) {
    if (!WriteAll({"*RST", "*CLS", "ACQ:STATE OFF"}))
        return 0;
    CString command;
    command.Format("HORIZ:SCAL %E", horizontalNs / 1e9);
    if (!Write(command))
        return 0;
    for (int channel = 1; channel <= kChannels; ++channel) {
        command.Format("CH%d:SCAL %E", channel, verticalMv / 1000.0);
        if (!Write(command))
            return 0;
        command.Format("CH%d:OFFS %E", channel, offsetMv / 1000.0);
        if (!Write(command))
            return 0;
    }
    return 1;
}

int CScope::StartChannelAcquisitions(int channel, int thresholdMv, int count) {
    CString command;
    if (!Write("ACQ:STATE OFF"))
        return 0;
    // `channel` counts from 0 but the instrument from 1: channel 0 triggers on CH1.
    command.Format("TRIG:MAI:EDGE:SOU CH%d", channel + 1);
    if (!Write(command))
        return 0;
    CString level;
    level.Format("%E", thresholdMv / 1000.0);
    command.Format("TRIG:MAI:LEV %s", level.GetString());
    if (!Write(command))
        return 0;
    for (int ch = 1; ch <= kChannels; ++ch) {
        command.Format("SEL:CH%d %s", ch, ch == channel + 1 ? "ON" : "OFF");
        if (!Write(command))
            return 0;
        command.Format("CH%d:IMP FIF", ch);
        if (!Write(command))
            return 0;
    }
    if (!WriteAll({"HOR:POS 50", "ACQ:STATE ON"}))
        return 0;
    // The first `count` slots all measure the same channel; the loop further down switches off the
    // rest of the four.
    for (int i = 1; i <= count; ++i) {
        command.Format("MEASU:MEAS%d:SOURCE CH%d", i, channel + 1);
        if (!Write(command))
            return 0;
    }
    if (!WriteAll(
            {"MEASU:METH HIS", "MEASU:REFL:METH PERC", "MEASU:REFL:PERC:HIGH 80", "MEASU:REFL:PERC:LOW 20"}))
        return 0;
    for (int i = 1; i <= kChannels; ++i) {
        command.Format("MEASU:MEAS%d:STATE %s", i, i <= count ? "ON" : "OFF");
        if (!Write(command))
            return 0;
    }
    if (!Write("MEASU:STATI:MODE MINM"))
        return 0;
    // Sleeps at most 5 x 500 ms for the first acquisition. Running out of polls returns 0 with the
    // device still on line, unlike a failed command.
    for (int poll = 0; poll < kAcquisitionPolls; ++poll) {
        plat::Sleep(kAcquisitionPollMs);
        CString reply;
        if (!Query("ACQ:NUMAC?", reply))
            return 0;
        // The count without the line end the instrument sends after it.
        reply.TrimRight("\r\n");
        if (reply != "0")
            return 1;
    }
    return 0;
}

double CScope::GetThreeMeasurements(double* minimums[3], double* maximums[3]) {
    CString reply;
    // *OPC? is answered once pending operations finish, so the reply serves as a wait and its
    // content is ignored.
    if (!Write("MEASU:MEAS1:TYP AMP;:MEASU:MEAS2:TYP RIS;:MEASU:MEAS3:TYP FALL") || !Query("*OPC?", reply))
        return 0.0;
    plat::Sleep(kCountPollMs);
    CString averaging;
    averaging.Format("ACQ:MOD AVE;:ACQ:NUMAV %d", kAverages);
    if (!WriteAll({"MEASU:STATI:COUN RESET", averaging.GetString(), "ACQ:STATE ON"}))
        return 0.0;

    double count = 0.0;
    double reference = 0.0;
    bool resetDone = false;
    for (int pass = 0; pass < kCountPasses; ++pass) {
        plat::Sleep(kCountPollMs);
        if (!Query("MEASU:MEAS1:COUN?", reply))
            return 0.0;
        count = ScopeNumber(reply);
        // The first count is only a baseline, and an equal count afterwards is taken as no
        // progress. Once it changes, reference 0 means that only a zero count is skipped. With
        // counts 3, 3, 7, 12 and a higher wanted number, the second pass is skipped, the third
        // clears the reference and the fourth restarts the statistics.
        if (pass == 0) {
            reference = count;
            continue;
        }
        if (count == reference)
            continue;
        reference = 0.0;
        if (!resetDone && count >= kResetCount) {
            if (!Write("MEASU:STATI:COUN RESET"))
                return 0.0;
            resetDone = true;
        }
        if (count >= NUM_SAMPLES_WANTED_WITH_AVG)
            break;
    }
    // Stopped before the reads below, so the statistics hold still while the slots are queried one
    // by one.
    if (!Write("ACQ:STATE OFF"))
        return 0.0;
    if (count < NUM_SAMPLES_WANTED_WITH_AVG)
        return 0.0;

    CString command;
    for (int slot = 1; slot <= 3; ++slot) {
        // A null array or entry skips its query. A later query that fails returns 0.0 with earlier
        // outputs already overwritten, so the values count only when the result is nonzero.
        if (minimums && minimums[slot - 1]) {
            command.Format("MEASU:MEAS%d:MINI?", slot);
            if (!Query(command, reply))
                return 0.0;
            *minimums[slot - 1] = ScopeNumber(reply);
        }
        if (maximums && maximums[slot - 1]) {
            command.Format("MEASU:MEAS%d:MAX?", slot);
            if (!Query(command, reply))
                return 0.0;
            *maximums[slot - 1] = ScopeNumber(reply);
        }
    }
    return count;
}
