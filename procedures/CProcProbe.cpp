/*
 * Measures a probe's offset and gain channel by channel through the fixture, then either programs
 * the constants into the probe's NVRAM (adjustment) or compares them with the stored ones
 * (verification). The header is read first, because its attenuation and exponents scale all later
 * results. The first pass leaves its input level and one output per channel in members, and the
 * second pass derives gain and offset from both, so the order is fixed. Merge cables get by with
 * one pass at 0 V. Judgements queue measurement records, which are sent once it is known whether
 * the constants reached the probe.
 */
#include "procedures/CProcProbe.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <initializer_list>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "fixture/CKalder.h"
#include "fixture/CProbeNVRAM.h"
#include "platform/os/Clock.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

namespace {

// Input levels in millivolts. The gain is the slope between the first and the second level, so the
// two levels of a probe must differ clearly.
constexpr int kFirstLevelMv = 500;
constexpr int kHcdFirstLevelMv = 650;
constexpr int kSecondLevelMv = 4000;
constexpr int kDoubleSecondLevelMv = 2000;
constexpr int kHcdSecondLevelMv = 850;
constexpr int kNegativeWireLevelMv = 2000;

// Two sets of limits: these judge the probe itself against its nominal gain and zero offset, while
// the tighter kCal ones judge stored constants against freshly measured values in verification.
constexpr int kOffsetLimitMv = 8;
constexpr int kHcdOffsetLimitMv = 185;
constexpr double kHcdGain = 0.052;
constexpr int kGainLimitPercent = 10;
constexpr int kCalOffsetLimitMv = 2;
constexpr int kCalGainLimitPercent = 2;
constexpr int kOffsetOnlyLimitMv = 8;
// The negative input's limit: 10 % of the expected output and 8 + 2 mV.
constexpr double kNegativeLimitPercent = 10.0;
constexpr double kNegativeLimitMv = 8 + 2;

// Gain words an adjustment starts from. A channel outside the probe's range keeps its start word
// in the programmed image, and so do all channels of an HCD probe, for which no measured word is
// stored.
constexpr short kInitialGainWord = 500;
constexpr short kCableGainWord = 1000;
constexpr short kHcdGainWord = 520;

constexpr BYTE kDmmMuxProbeInput = 0x00;
constexpr BYTE kDmmMuxPicOutput = 0x03;
constexpr BYTE kDmmMuxMask = 0x07;
constexpr int kMillivoltTenths = 10;

bool Is(ProbeType probe, std::initializer_list<ProbeType> types) {
    for (ProbeType type : types) {
        if (probe == type)
            return true;
    }
    return false;
}
// These devices are handled as offset-only: one pass without stimulus, with the gain assumed and
// not measured.
bool IsMergeCable(ProbeType probe) {
    return Is(probe, {LNK2X, LNK3X, LNK4X});
}
bool IsHcd(ProbeType probe) {
    return Is(probe, {QX_41HCD, QX_42HCD});
}

// round() of the design: half away from zero, to an integer.
long RoundHalfAway(double value) {
    return std::lround(value);
}

// Both ends are inclusive, and a probe not named here gets the full range. The section matters for
// four types: QX_43, for example, ends at 32 on sections 0 and 1 and at 31 above, while QX_32 ends
// at 31 on section 1 only.
void ChannelRange(ProbeType probe, int section, int& first, int& last) {
    first = 0;
    last = CProcProbe::kChannels - 1;
    if (Is(probe, {QX_52, QX_42DBL, QX_42HCD, QX_42})) {
        first = 16;
        last = 32;
    } else if (probe == QX_32) {
        first = 24;
        last = section == 1 ? 31 : 32;
    } else if (probe == QX_43) {
        first = 24;
        last = section <= 1 ? 32 : 31;
    } else if (probe == LNK2X) {
        first = section == 0 ? 24 : 16;
        last = 32;
    } else if (probe == LNK3X) {
        first = 8;
        last = 33;
    } else if (probe == LNK4X) {
        first = 24;
        last = section == 1 ? 31 : 32;
    }
}

// The connector check of a merge cable in verification: the header name required, and the
// message when another is attached.
struct CableConnector {
    const char* name;
    UINT message;
    const char* symbol;
};
// The name is left null because it depends on the cable, while the message depends only on the
// connector's role. RequiredConnector fills it in on a copy.
constexpr CableConnector kMaster = {nullptr, IDS_PROBE_WRONG_CONNECTOR_MASTER,
                                    "IDS_PROBE_WRONG_CONNECTOR_MASTER"};
constexpr CableConnector kSlave1 = {nullptr, IDS_PROBE_WRONG_CONNECTOR_SLAVE1,
                                    "IDS_PROBE_WRONG_CONNECTOR_SLAVE1"};
constexpr CableConnector kSlave2 = {nullptr, IDS_PROBE_WRONG_CONNECTOR_SLAVE2,
                                    "IDS_PROBE_WRONG_CONNECTOR_SLAVE2"};

CableConnector Named(CableConnector connector, const char* name) {
    connector.name = name;
    return connector;
}
// Meant for merge cables only: whatever is neither LNK2X nor LNK4X is answered with the LNK3X
// name. For LNK4X every section other than 0 and 1 counts as the second slave.
CableConnector RequiredConnector(ProbeType probe, int section) {
    if (probe == LNK2X)
        return section == 0 ? Named(kMaster, "LNK2X_M") : Named(kSlave1, "LNK2X_S1");
    if (probe == LNK4X) {
        if (section == 0)
            return Named(kMaster, "LNK4X_M");
        return section == 1 ? Named(kSlave1, "LNK4X_S1") : Named(kSlave2, "LNK4X_S2");
    }
    return Named(kMaster, "LNK3X");
}

// Words are kept high byte first. Going through uint16_t makes the shift work on the plain bit
// pattern: -2 becomes FF FE, and GetWord turns that back into -2.
void PutWord(BYTE* bytes, short word) {
    const auto value = static_cast<uint16_t>(word);
    bytes[0] = static_cast<BYTE>(value >> 8);
    bytes[1] = static_cast<BYTE>(value & 0xFF);
}
short GetWord(const BYTE* bytes) {
    return static_cast<short>(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
}

}  // namespace

CProcProbe::CProcProbe(CWizResultPage* pResultsPage) : CProcedure(pResultsPage) {}

CProcProbe::~CProcProbe() = default;

// An empty result means that no header name is defined for the type; ReadProbeHeader treats it as
// a mismatch, so such a probe fails there.
CString CProcProbe::ExpectedHeaderName(ProbeType probe, int section) {
    if (Is(probe, {AUX1X, AUX2X, AUX_IDC}))
        return CString();
    return CProbeNVRAM::HeaderName(probe, section);
}

// Gives every channel of the range exactly once. Four probe types are measured in two sweeps,
// first the even channels and then the odd ones; the others run straight up.
std::vector<int> CProcProbe::ChannelOrder(ProbeType probe, int section) {
    int first = 0;
    int last = 0;
    ChannelRange(probe, section, first, last);
    std::vector<int> order;
    if (!Is(probe, {QX_21, QX_31, QX_33, QX_32})) {
        for (int c = first; c <= last; ++c)
            order.push_back(c);
        return order;
    }
    // The last even channel of the range. For 24 to 31 the order is 24, 26, 28, 30, then 25, 27,
    // 29, 31; for a range ending at 32 or 33 the even sweep ends at 32.
    const int turning = last == 31 ? 30 : 32;
    for (int c = first; c <= turning; c += 2)
        order.push_back(c);
    for (int c = first + 1; c <= last; c += 2)
        order.push_back(c);
    return order;
}

// Every second channel from the first; where that would reach 34, every second from the first + 1.
std::vector<int> CProcProbe::NegativeWireOrder(ProbeType probe) {
    const int first = probe == QX_52 ? 16 : 0;
    const int last = probe == QX_52 ? 32 : kChannels - 1;
    std::vector<int> order;
    int channel = first;
    // The count of the range bounds the loop, so the second sweep stops by itself. For QX_52 that
    // is 17 entries: 16 to 32 in steps of two, then 17 to 31.
    for (int count = 0; count <= last - first; ++count) {
        order.push_back(channel);
        channel += 2;
        if (channel >= kChannels)
            channel = first + 1;
    }
    return order;
}

// Reduces the listed families to their first five characters, so that all connectors of a cable
// share a stem: LNK2X_M with serial 1234 gives pv_LNK2X_1234.txt. Other names are used whole. If
// either part is empty, the result is empty and no name is suggested.
CString CProcProbe::SuggestedFileName(const CString& probeName, const CString& serialNumber) {
    CString model = probeName;
    for (const char* shortened : {"QX-32", "QX-42", "QX-43", "LNK2X", "LNK4X"}) {
        if (model.Left(5) == shortened)
            model = shortened;
    }
    if (model.IsEmpty() || serialNumber.IsEmpty())
        return CString();
    CString name;
    name.Format("pv_%s_%s.txt", model.GetString(), serialNumber.GetString());
    return name;
}

// Rounds first and checks the range afterwards, so 32767.4 still fits and 32767.5 does not. On
// false the caller's word is left as it was.
bool CProcProbe::ToWord(double value, short& word) {
    if (!std::isfinite(value))
        return false;
    const double rounded = std::round(value);
    if (rounded < INT16_MIN || rounded > INT16_MAX)
        return false;
    word = static_cast<short>(rounded);
    return true;
}

// The string resource holds both words separated by a comma, the passing one first.
CString CProcProbe::Verdict(bool passed) {
    return GblLoadStringsAndSelect(IDS_PROBE_VERDICTS, ',', passed ? 0 : 1);
}

void CProcProbe::Log(const CString& line) {
    m_pResultsPage->AddScrollMessage(line);
}

// --- the run ------------------------------------------------------------------------------

StatusType CProcProbe::LaunchProcedure() {
    const ProbeType probe = WizData().ProbeFlavor();
    StatusType status = ReadProbeHeader();
    // In these helpers StatusRunning means go on; any other status ends the run and becomes its
    // result.
    if (status != StatusRunning)
        return status;
    // The stored words are needed before the first judgement, since a merge cable is compared with
    // them in its only pass.
    if (WizData().Mode() == ModeVerification) {
        status = ReadProbeCalConstants();
        if (status != StatusRunning)
            return status;
    }
    m_offsetOnlyProbe = IsMergeCable(probe);
    const int firstLevel = IsHcd(probe) ? kHcdFirstLevelMv : kFirstLevelMv;
    // Progress is split between the passes: a merge cable's single pass fills the whole bar, other
    // probes use the first half here.
    const StatusType first = ProbeCalProcedure(firstLevel, false, 0, m_offsetOnlyProbe ? 100 : 50);
    // With the debug flag any first result goes on to the second pass.
    if (first != StatusPass && !m_DebugFlag)
        return first;
    if (m_offsetOnlyProbe)
        return first;
    int secondLevel = kSecondLevelMv;
    if (Is(probe, {QX_41DBL, QX_42DBL}))
        secondLevel = kDoubleSecondLevelMv;
    else if (IsHcd(probe))
        secondLevel = kHcdSecondLevelMv;
    const StatusType second = ProbeCalProcedure(secondLevel, true, 50, 100);
    // With the debug flag set, a failed first pass gets this far, so its status is returned when
    // the second one passes.
    return second != StatusPass ? second : first;
}

// A name already present is kept. The suggestion is built from the header, so the header has to be
// read before this is called.
void CProcProbe::SetSuggestedSaveFileName() {
    CWizData& data = WizData();
    if (!data.SuggestedSaveFileName().IsEmpty())
        return;
    const CString name = SuggestedFileName(m_header.ProbeName(), m_header.SerialNumber());
    if (!name.IsEmpty())
        data.SuggestedSaveFileName(name);
}

StatusType CProcProbe::ReadProbeHeader() {
    Log(GBL_LOAD_STRING(IDS_PROBE_READING_HEADER));
    // The object stays in the member, because the later reads of the constants and the writes of
    // an adjustment go through it.
    m_nvram = std::make_unique<CProbeNVRAM>(Kalder());
    if (!m_nvram->IICinit()) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_IIC_INIT_FAILED));
        return StatusFail;
    }
    BYTE bytes[ProbeWriteOnce::kSize] = {};
    if (!m_nvram->readProbe(kHeaderAddress, bytes, static_cast<int>(ProbeWriteOnce::kSize))) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_NVRAM_READ_FAILED));
        return StatusFail;
    }
    m_header = ProbeWriteOnce::FromBytes(bytes);
    // The attenuation has to be positive, because the nominal gain and the expected negative
    // output are computed by dividing by it.
    if (m_header.layout != ProbeWriteOnce::kLayout || m_header.signature != ProbeWriteOnce::kSignature ||
        m_header.byte2 != 0 || m_header.attenuation <= 0) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_CORRUPT_HEADER));
        return StatusFail;
    }
    const CString expected = ExpectedHeaderName(WizData().ProbeFlavor(), SectionIdx());
    if (expected.IsEmpty() || m_header.ProbeName() != expected) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_TYPE_MISMATCH));
        return StatusFail;
    }
    return StatusRunning;
}

StatusType CProcProbe::ReadProbeCalConstants() {
    Log(GBL_LOAD_STRING(IDS_PROBE_READING_CONSTANTS));
    BYTE offsets[kWordsSize] = {};
    BYTE gains[kWordsSize] = {};
    if (!m_nvram || !m_nvram->readProbe(kOffsetsAddress, offsets, kWordsSize) ||
        !m_nvram->readProbe(kGainsAddress, gains, kWordsSize)) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_NVRAM_READ_FAILED));
        return StatusFail;
    }
    // Two bytes per channel in both blocks, so the words of channel 5 sit at bytes 10 and 11.
    for (int c = 0; c < kChannels; ++c) {
        m_storedOffsets[static_cast<size_t>(c)] = GetWord(offsets + 2 * c);
        m_storedGains[static_cast<size_t>(c)] = GetWord(gains + 2 * c);
    }
    return StatusRunning;
}

// Works only with the debug flag. It reads the probe again and overwrites the stored words in
// memory, which is why RunPass calls it after all comparisons; after an adjustment it shows what
// the probe now holds.
StatusType CProcProbe::ShowCalConstants() {
    if (!m_DebugFlag)
        return StatusNotRun;
    const StatusType status = ReadProbeCalConstants();
    if (status != StatusRunning)
        return status;
    CString line;
    line.Format(GBL_LOAD_STRING(IDS_PROBE_CONSTANTS_ADDRESS),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_storedOffsets.data())));
    for (const auto* words : {&m_storedOffsets, &m_storedGains}) {
        for (short word : *words) {
            CString text;
            text.Format("%04d, ", word);
            line += text;
        }
    }
    Log(line);
    return StatusRunning;
}

// Sets the level, reads what really arrives at the probe input, then leaves the meter on the PIC
// output for the channel readings that follow. Callers calculate with inputReading, not with the
// level they asked for.
StatusType CProcProbe::PICVoltageSetup(int milliVolts, int& inputReading) {
    StatusType status = SetupForPICProcedure(milliVolts, true);
    if (status != StatusRunning)
        return status;
    if (!WriteFixtureRegister(CKalder::kRegDmmMux, kDmmMuxProbeInput, kDmmMuxMask)) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_DMM_TO_INPUT_FAILED));
        return StatusError;
    }
    plat::Sleep(kChannelSettleMs);
    status = GetMvFromDmm(inputReading, 1);
    if (status != StatusRunning)
        return status;
    if (!WriteFixtureRegister(CKalder::kRegDmmMux, kDmmMuxPicOutput, kDmmMuxMask)) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_DMM_TO_PIC_FAILED));
        return StatusError;
    }
    return StatusRunning;
}

// The channel needs time to settle between selection and reading. The output is assigned even when
// the reading fails, so the status has to be checked before using it.
StatusType CProcProbe::MeasureChannel(int channel, int negativeSide, double& outputMv) {
    if (!SelectChannel(kPicConnector, channel, WizData().ProbeFlavor(), negativeSide))
        return StatusError;
    plat::Sleep(kChannelSettleMs);
    if (m_pResultsPage->AbortedProgressDlg())
        return StatusAborted;
    // The meter value arrives in tenths of a millivolt, so 123 becomes 12.3 mV.
    int tenths = 0;
    const StatusType status = GetMvFromDmm(tenths, kMillivoltTenths);
    outputMv = tenths / double(kMillivoltTenths);
    return status;
}

StatusType CProcProbe::CheckNegativeWire(int milliVolts, int startPercent, int endPercent) {
    Log(GBL_LOAD_STRING(IDS_PROBE_CHECKING_NEGATIVE));
    int input = 0;
    const StatusType status = PICVoltageSetup(milliVolts, input);
    if (status != StatusRunning)
        return status;
    // The signal is applied to the negative input, so the expected output is negative. With 2000
    // mV measured and an attenuation of 10 it is -200 mV, and the limit is 200 * 10 / 100 + 10 =
    // 30 mV, which accepts about -230 to -170 mV.
    const double expected = -input / double(m_header.attenuation);
    const long limit = RoundHalfAway(-expected * kNegativeLimitPercent / 100 + kNegativeLimitMv);
    const std::vector<int> order = NegativeWireOrder(WizData().ProbeFlavor());
    const int count = static_cast<int>(order.size());
    const CString title = GBL_LOAD_STRING(IDS_PROBE_CHECK_NEGATIVE_INPUT);
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        const int c = order[static_cast<size_t>(i)];
        CString progress;
        progress.Format(GBL_LOAD_STRING(IDS_PROBE_PROGRESS), title.GetString(), i + 1, count);
        m_pResultsPage->SetProgressDlgMessage(progress);
        if (!SelectChannel(kPicConnector, c, WizData().ProbeFlavor(), 1))
            return StatusError;
        // The first channel of each stimulus bus settles.
        if (c == 0 || c == 1)
            plat::Sleep(kChannelSettleMs);
        if (m_pResultsPage->AbortedProgressDlg())
            return StatusAborted;
        int tenths = 0;
        const StatusType reading = GetMvFromDmm(tenths, kMillivoltTenths);
        if (reading != StatusRunning)
            return reading;
        const double r = tenths / double(kMillivoltTenths);
        // The deviation is cut to whole millivolts before the comparison, so with a limit of 30 a
        // deviation of 30.9 still passes and 31 does not.
        const bool passed = std::labs(static_cast<long>(std::trunc(r - expected))) <= limit;
        failed = failed || !passed;
        CString line;
        line.Format(GBL_LOAD_STRING(IDS_PROBE_NEGATIVE_LINE), c, c / 8, c % 8, r, expected - limit,
                    expected + limit, Verdict(passed).GetString());
        Log(line);
        // The expected output is passed as the centre, so the recorded bounds lie around it and
        // not around zero.
        Judged(c, "probe negative input", "mV", r, double(limit), passed, std::nullopt, expected);
        m_pResultsPage->SetProgressDlgPercent(startPercent + (i + 1) * (endPercent - startPercent) / count);
    }
    FlushMeasurements(false);
    // Channels out of limits do not end the loop, but they give the same StatusError as a fixture
    // failure. RunPass counts either as a single failure.
    return failed ? StatusError : StatusRunning;
}

// The failure count is stored low byte first, unlike the constants: 300 becomes 2C 01. The date
// follows in a field of nine bytes, eight characters as in 12/31/99 and one more.
StatusType CProcProbe::SetCalStatusAndDate(int failures) {
    BYTE block[kStatusSize] = {};
    block[0] = static_cast<BYTE>(failures & 0xFF);
    block[1] = static_cast<BYTE>((failures >> 8) & 0xFF);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16] = {};
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    ProbeWriteOnce::SetField(reinterpret_cast<char*>(block + 2), 9, date, true);
    if (!m_nvram || !m_nvram->writeProbe(kStatusAddress, block, kStatusSize)) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_STATUS_FAILED));
        return StatusError;
    }
    return StatusRunning;
}

// RunPass can return early on an abort or error with judgements still queued. They are sent here
// without their codes, since no constants were written in that case.
StatusType CProcProbe::ProbeCalProcedure(int milliVolts, bool gainPass, int startPercent, int endPercent) {
    const StatusType status = RunPass(milliVolts, gainPass, startPercent, endPercent);
    // The codes count as written only when the constants reached the probe (RunPass records them).
    if (!m_pending.empty())
        FlushMeasurements(false);
    return status;
}

// The stimulus of a pass: the cable's connector checked and the meter on the PIC's output for an
// offset-only device (at 0 V), else the level set and measured at the tips.
StatusType CProcProbe::SetUpStimulus(int milliVolts, bool gainPass, double& v) {
    v = 0.0;
    if (m_offsetOnlyProbe) {
        if (WizData().Mode() == ModeVerification) {
            const CableConnector required = RequiredConnector(WizData().ProbeFlavor(), SectionIdx());
            if (m_header.ProbeName() != required.name) {
                ErrorMessage(GblLoadString(required.message, required.symbol, __FILE__, __LINE__));
                return StatusError;
            }
        }
        if (!WriteFixtureRegister(CKalder::kRegDmmMux, kDmmMuxPicOutput, kDmmMuxMask)) {
            ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_DMM_TO_PIC_FAILED));
            return StatusError;
        }
        // A cable is measured without stimulus, so the input counts as exactly 0 and the output is
        // the offset itself.
        m_firstVin = 0.0;
        return StatusRunning;
    }
    int input = 0;
    const StatusType setup = PICVoltageSetup(milliVolts, input);
    if (setup != StatusRunning)
        return setup;
    v = input;
    // The second pass must not replace this value: the gain needs the input that belongs to the
    // outputs kept from the first pass.
    if (!gainPass)
        m_firstVin = v;
    return StatusRunning;
}

StatusType CProcProbe::RunPass(int milliVolts, bool gainPass, int startPercent, int endPercent) {
    CWizData& data = WizData();
    const ProbeType probe = data.ProbeFlavor();
    const int section = SectionIdx();
    int failures = 0;

    if (!gainPass && Is(probe, {QX_33, QX_51, QX_52})) {
        // Its failures count once; the run goes on.
        if (CheckNegativeWire(kNegativeWireLevelMv, startPercent, (endPercent - startPercent) / 2) !=
            StatusRunning)
            ++failures;
        // The negative check has taken the first half of this pass's share: with 0 to 50 it runs
        // to 25, and the channels go from 25 to 50. The formula relies on the first pass starting
        // at 0.
        startPercent = (endPercent - startPercent) / 2;
    }
    Pass pass;
    // The header holds decimal exponents. With an offset exponent of 2 the scale is 100, so an
    // offset of 1.23 mV is stored as the word 123.
    pass.so = std::pow(10.0, m_header.offsetExponent);
    pass.sg = std::pow(10.0, m_header.gainExponent);
    pass.verification = data.Mode() == ModeVerification;
    pass.hcd = IsHcd(probe);
    const StatusType stimulus = SetUpStimulus(milliVolts, gainPass, pass.v);
    if (stimulus != StatusRunning)
        return stimulus;

    pass.offsetLimit = pass.hcd ? kHcdOffsetLimitMv : kOffsetLimitMv;
    // HCD probes use a fixed nominal gain; for the others it is the reciprocal of the attenuation
    // that ReadProbeHeader has checked to be positive.
    pass.g = pass.hcd ? kHcdGain : 1.0 / m_header.attenuation;
    CString line;
    line.Format(GBL_LOAD_STRING(IDS_PROBE_OFFSET_LIMITS), pass.offsetLimit, kGainLimitPercent);
    Log(line);
    line.Format(GBL_LOAD_STRING(IDS_PROBE_CAL_LIMITS), kCalOffsetLimitMv, kCalGainLimitPercent);
    Log(line);
    line.Format(GBL_LOAD_STRING(IDS_PROBE_INPUT_LINE), pass.v, pass.v * pass.g, pass.g);
    Log(line);

    const bool adjustment = data.Mode() == ModeAdjustment;
    // Both arrays are refilled at the start of each pass, so the image holds only words from the
    // pass that programs it, plus the start values of channels that were not stored.
    m_newOffsets.fill(0);
    short initialGain = 0;
    if (adjustment)
        initialGain = m_offsetOnlyProbe ? kCableGainWord : (pass.hcd ? kHcdGainWord : kInitialGainWord);
    m_newGains.fill(initialGain);

    const std::vector<int> order = ChannelOrder(probe, section);
    const int count = static_cast<int>(order.size());
    for (int i = 0; i < count; ++i) {
        const int c = order[static_cast<size_t>(i)];
        CString progress;
        progress.Format(
            GBL_LOAD_STRING(gainPass ? IDS_PROBE_MEASURE_GAIN_PROGRESS : IDS_PROBE_MEASURE_OFFSET_PROGRESS),
            milliVolts, i + 1, count);
        m_pResultsPage->SetProgressDlgMessage(progress);
        double o = 0.0;
        // Section 1 of a QX_32 is measured through its negative side.
        const StatusType measured = MeasureChannel(c, probe == QX_32 && section == 1 ? 1 : 0, o);
        if (measured != StatusRunning)
            return measured;
        // For a cable JudgeOffset has to come first, because it stores the output that
        // JudgeOffsetOnly reads. A channel that fails both judgements adds two failures.
        failures += gainPass ? JudgeGain(c, o, pass) : JudgeOffset(c, o, pass);
        if (m_offsetOnlyProbe)
            failures += JudgeOffsetOnly(c, o, pass);
        m_pResultsPage->SetProgressDlgPercent(startPercent + (i + 1) * (endPercent - startPercent) / count);
        if (m_pResultsPage->AbortedProgressDlg())
            return StatusAborted;
    }

    // Constants are programmed only in the pass that completes them: the second one, or the single
    // pass of a cable.
    const bool final = gainPass || m_offsetOnlyProbe;
    bool written = false;
    if (adjustment && final)
        written = ProgramConstants(failures);
    // Has to follow the programming: the records carry their codes only when the words reached the
    // probe. In verification and after the first of two passes, written is still false.
    FlushMeasurements(written);
    if (final)
        ShowCalConstants();
    // A first pass without failures prints no verdict, as the second pass will give it.
    // ProgramConstants may have raised the count, so the verdict is formed after it.
    if (failures > 0 || final) {
        line.Format(GBL_LOAD_STRING(IDS_PROBE_VERDICT), m_header.ProbeName().GetString(),
                    m_header.SerialNumber().GetString(), Verdict(failures == 0).GetString());
        Log(line);
    }
    return failures > 0 ? StatusFail : StatusPass;
}

// The first pass: the output against the one expected, its offset truncated to whole millivolts.
int CProcProbe::JudgeOffset(int c, double o, const Pass& pass) {
    // Kept for JudgeGain, which needs this output together with m_firstVin, and for
    // JudgeOffsetOnly.
    m_firstVout[static_cast<size_t>(c)] = o;
    const double approx = o - pass.v * pass.g;
    // Truncation plus the extra millivolt make this a coarse check: with a limit of 8 a deviation
    // of 9.9 mV passes and 10 mV fails.
    const bool passed = std::labs(static_cast<long>(std::trunc(approx))) <= pass.offsetLimit + 1;
    CString line;
    line.Format(GBL_LOAD_STRING(IDS_PROBE_OFFSET_LINE), c, c / 8, c % 8, o, approx,
                Verdict(passed).GetString());
    Log(line);
    Judged(c, "probe approximate offset", "mV", approx, pass.offsetLimit + 1, passed);
    return passed ? 0 : 1;
}

// The second pass: gain and offset from both, the constants of an adjustment (a constant whose
// word would not hold it fails its channel and is never stored wrapped), in verification the
// comparison with the stored ones.
int CProcProbe::JudgeGain(int c, double o, const Pass& pass) {
    const size_t ci = static_cast<size_t>(c);
    double vin = pass.v;
    // Equal inputs in both passes would make the divisor zero. The small shift avoids that, and
    // the channel is still judged: equal outputs then give a gain of 0, an error of -100 %, which
    // fails.
    if (RoundHalfAway(vin - m_firstVin) == 0)
        vin += 0.001;
    // The line through both points: inputs of 500 and 4000 mV with outputs of 51 and 401 mV give a
    // gain of 350 / 3500 = 0.1 and an offset of 51 - 500 * 0.1 = 1 mV.
    const double gain = (o - m_firstVout[ci]) / (vin - m_firstVin);
    const double offset = m_firstVout[ci] - m_firstVin * gain;
    const double gainError = (gain / pass.g - 1) * 100;
    // An HCD probe keeps the start words set in RunPass, and a verification stores nothing. In
    // both cases ToWord is skipped and the fit counts as given.
    const bool store = !pass.hcd && !pass.verification;
    short offsetWord = 0;
    short gainWord = 0;
    const bool offsetFits = !store || ToWord(offset * pass.so, offsetWord);
    const bool gainFits = !store || ToWord(gain * pass.sg, gainWord);
    // The offset is rounded before the comparison, so with a limit of 8 a value of 8.4 mV passes
    // and 8.5 mV fails.
    const bool offsetPassed = std::labs(RoundHalfAway(offset)) <= pass.offsetLimit && offsetFits;
    const bool gainPassed = std::labs(RoundHalfAway(gainError)) <= kGainLimitPercent && gainFits;
    const bool passed = offsetPassed && gainPassed;
    CString line;
    line.Format(GBL_LOAD_STRING(IDS_PROBE_GAIN_LINE), c, c / 8, c % 8, o, offset, gain, gainError,
                Verdict(passed).GetString());
    Log(line);
    if (store && offsetFits)
        m_newOffsets[ci] = offsetWord;
    if (store && gainFits)
        m_newGains[ci] = gainWord;
    Judged(c, "probe offset", "mV", offset, pass.offsetLimit, offsetPassed,
           store && offsetFits ? std::optional<short>(offsetWord) : std::nullopt);
    Judged(c, "probe gain error", "%", gainError, kGainLimitPercent, gainPassed,
           store && gainFits ? std::optional<short>(gainWord) : std::nullopt);
    int failures = passed ? 0 : 1;
    // HCD probes are left out, since an adjustment programs them with start words and not with
    // measured ones. For the others a failed comparison counts in addition, so one channel can add
    // two.
    if (!pass.hcd && pass.verification && !CompareWithStored(c, offset, gain, pass.so, pass.sg))
        ++failures;
    return failures;
}

// An offset-only device, in addition: its offset, and the gain assumed.
int CProcProbe::JudgeOffsetOnly(int c, double o, const Pass& pass) {
    const size_t ci = static_cast<size_t>(c);
    // At 0 V input the output of the first pass is the offset, so no second point is needed.
    const double offset = m_firstVout[ci];
    short offsetWord = 0;
    short gainWord = 0;
    const bool offsetFits = pass.verification || ToWord(offset * pass.so, offsetWord);
    // The gain written is the nominal one, the same for every channel of the device.
    const bool gainFits = pass.verification || ToWord(pass.g * pass.sg, gainWord);
    const bool passed = std::labs(RoundHalfAway(offset)) <= kOffsetOnlyLimitMv && offsetFits && gainFits;
    CString line;
    line.Format(GBL_LOAD_STRING(IDS_PROBE_OFFSET_ONLY_LINE), c, c / 8, c % 8, o, offset, pass.g,
                Verdict(passed).GetString());
    Log(line);
    if (!pass.verification && offsetFits)
        m_newOffsets[ci] = offsetWord;
    if (!pass.verification && gainFits)
        m_newGains[ci] = gainWord;
    Judged(c, "probe offset", "mV", offset, kOffsetOnlyLimitMv, passed,
           !pass.verification && offsetFits ? std::optional<short>(offsetWord) : std::nullopt);
    int failures = passed ? 0 : 1;
    if (pass.verification && !CompareWithStored(c, offset, pass.g, pass.so, pass.sg))
        ++failures;
    return failures;
}

bool CProcProbe::CompareWithStored(int channel, double offset, double gain, double so, double sg) {
    const size_t ci = static_cast<size_t>(channel);
    // Undoes the scaling of ToWord: with a scale of 100 the word 123 is 1.23 mV again. The gain
    // error is taken relative to the stored gain, so 0.100 stored and 0.097 measured give 3 % and
    // fail.
    const double storedOffset = m_storedOffsets[ci] / so;
    const double offsetError = storedOffset - offset;
    const double storedGain = m_storedGains[ci] / sg;
    // A stored gain of 0 gives an error without bound (or none at all): the channel's own gain
    // check or this comparison fails it.
    const double gainError = 100 * (storedGain - gain) / storedGain;
    // The negated comparison lets a NaN through, which arises when stored and measured gain are
    // both 0. JudgeGain has then already failed the channel with its -100 % gain error.
    const bool passed =
        !(std::fabs(offsetError) > kCalOffsetLimitMv) && !(std::fabs(gainError) > kCalGainLimitPercent);
    CString line;
    line.Format(GBL_LOAD_STRING(IDS_PROBE_VS_CAL_LINE), channel, storedOffset, offsetError, storedGain,
                gainError, Verdict(passed).GetString());
    Log(line);
    Judged(channel, "probe offset vs cal", "mV", offsetError, kCalOffsetLimitMv,
           !(std::fabs(offsetError) > kCalOffsetLimitMv));
    Judged(channel, "probe gain vs cal", "%", gainError, kCalGainLimitPercent,
           !(std::fabs(gainError) > kCalGainLimitPercent));
    return passed;
}

// The count goes in and out: a failed write of the constants or of the status raises it, which
// turns the caller's verdict into a failure. The return value tells only whether the constants
// were written.
bool CProcProbe::ProgramConstants(int& failures) {
    if (m_DebugFlag) {
        CString line = GBL_LOAD_STRING(IDS_PROBE_CAL_VALUES);
        for (const auto* words : {&m_newOffsets, &m_newGains}) {
            for (short word : *words) {
                CString text;
                text.Format("%04d, ", word);
                line += text;
            }
        }
        Log(line);
    }
    // One failed channel is enough to leave the probe's constants and status block untouched,
    // unless the debug flag is set.
    if (failures > 0 && !m_DebugFlag)
        return false;
    CString line;
    line.Format(GBL_LOAD_STRING(IDS_PROBE_PROGRAMMING), kImageSize, kOffsetsAddress);
    Log(line);
    // Offsets and gains go out as one block from the offsets' address, gains directly behind.
    // ReadProbeCalConstants reads the gains from their own address, so kGainsAddress has to lie
    // kWordsSize after kOffsetsAddress.
    BYTE image[kImageSize] = {};
    for (int c = 0; c < kChannels; ++c) {
        PutWord(image + 2 * c, m_newOffsets[static_cast<size_t>(c)]);
        PutWord(image + kWordsSize + 2 * c, m_newGains[static_cast<size_t>(c)]);
    }
    const bool written = m_nvram && m_nvram->writeProbe(kOffsetsAddress, image, kImageSize);
    if (!written) {
        ErrorMessage(GBL_LOAD_STRING(IDS_PROBE_PROGRAM_FAILED));
        ++failures;
    }
    // The status block is written even when the constants failed, and its count includes that
    // failure. A failure of this write itself can only be added afterwards.
    if (SetCalStatusAndDate(failures) != StatusRunning)
        ++failures;
    return written;
}

void CProcProbe::Judged(int channel, const char* quantity, const char* unit, double value, double limit,
                        bool passed, std::optional<short> code, double center) {
    MeasurementRecord measurement;
    measurement.model = m_header.ProbeName().GetString();
    measurement.serial = m_header.SerialNumber().GetString();
    measurement.channel = std::to_string(channel);
    measurement.quantity = quantity;
    measurement.unit = unit;
    // A value that is not finite is left out of the record, which still carries the limits and the
    // verdict.
    if (std::isfinite(value))
        measurement.value = value;
    measurement.lower = center - limit;
    measurement.upper = center + limit;
    measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    // Present only for a word that an adjustment means to store; FlushMeasurements removes it
    // again if the programming did not succeed.
    if (code)
        measurement.codeWritten = *code;
    m_pending.push_back(std::move(measurement));
}

// Sends the queued records in the order they were judged. Without a successful write their codes
// are dropped, so no record claims a word the probe did not receive. The queue is cleared because
// its records have been moved from.
void CProcProbe::FlushMeasurements(bool codesWritten) {
    for (MeasurementRecord& measurement : m_pending) {
        if (!codesWritten)
            measurement.codeWritten.reset();
        RecordMeasurement(std::move(measurement));
    }
    m_pending.clear();
}
