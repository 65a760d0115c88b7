#pragma once
// "Probe Gain and Offset" (set-up group Probe+PIC): a probe, or a merge cable, on the fixture's
// probe interface card (PIC), on its own, without a module. The fixture drives a known voltage
// into the probe's tips (DAC0 B) and the multimeter measures every output channel the PIC routes
// to it. Adjustment measures each channel at two levels, computes its offset and gain and writes
// them, with a status of the failures and the date, into the probe's memory (through the
// fixture's IIC bus); verification measures the same way and compares with the constants the
// probe holds. Merge cables are offset-only: one pass at 0 V. The probe's header must be sound
// and name the connector of the step.
//
// Probe memory: the header record at 0 (60 bytes), the status at 60 (failures, low byte first,
// and the date), 34 offset words at 72 and 34 gain words at 140 (high byte first), zeros to 275.
// A word holds round(value x 10^exponent), the exponents from the header; a value whose word
// would not fit in 16 bits fails its channel and is never stored.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "fixture/ProbeWriteOnce.h"
#include "procedures/CProcedure.h"

class CProbeNVRAM;

class CProcProbe : public CProcedure {
public:
    static constexpr int kHeaderAddress = 0;
    static constexpr int kStatusAddress = 60;
    static constexpr int kStatusSize = 12;
    static constexpr int kOffsetsAddress = 72;
    static constexpr int kGainsAddress = 140;
    static constexpr int kWordsSize = 68;
    static constexpr int kImageSize = 204;
    static constexpr int kChannels = kSectionChannels;
    static constexpr int kPicConnector = 4;
    static constexpr DWORD kChannelSettleMs = 150;

    explicit CProcProbe(CWizResultPage* pResultsPage);
    ~CProcProbe() override;

    StatusType LaunchProcedure() override;
    // "pv_<model>_<serial>.txt" of the probe's header.
    void SetSuggestedSaveFileName() override;

    StatusType ReadProbeHeader();
    StatusType ReadProbeCalConstants();
    StatusType ShowCalConstants();
    // Sets the stimulus, measures it at the tips (mV) and routes the meter to the PIC's output.
    StatusType PICVoltageSetup(int milliVolts, int& inputReading);
    StatusType CheckNegativeWire(int milliVolts, int startPercent, int endPercent);
    StatusType SetCalStatusAndDate(int failures);
    StatusType ProbeCalProcedure(int milliVolts, bool gainPass, int startPercent, int endPercent);

    // The header name the step's connector must carry; empty (never matches) for the types the
    // procedure does not take.
    static CString ExpectedHeaderName(ProbeType probe, int section);
    // The channels measured, in the order they are measured.
    static std::vector<int> ChannelOrder(ProbeType probe, int section);
    static std::vector<int> NegativeWireOrder(ProbeType probe);
    // "pv_<model>_<serial>.txt", or empty without a model or serial number.
    static CString SuggestedFileName(const CString& probeName, const CString& serialNumber);
    // round(value), half away from zero, when it fits a 16-bit word.
    static bool ToWord(double value, short& word);

private:
    // What a pass judges its channels by.
    struct Pass {
        double v = 0.0;  // the stimulus at the tips, mV
        double g = 0.0;  // the gain expected
        int offsetLimit = 0;
        double so = 1.0;  // the words' scales
        double sg = 1.0;
        bool verification = false;
        bool hcd = false;
    };

    // One channel of a pass.
    StatusType MeasureChannel(int channel, int negativeSide, double& outputMv);
    StatusType SetUpStimulus(int milliVolts, bool gainPass, double& v);
    StatusType RunPass(int milliVolts, bool gainPass, int startPercent, int endPercent);
    // Each returns the failures of the channel.
    int JudgeOffset(int channel, double outputMv, const Pass& pass);
    int JudgeGain(int channel, double outputMv, const Pass& pass);
    int JudgeOffsetOnly(int channel, double outputMv, const Pass& pass);
    // Writes the constants image and the status; false when the image was not written.
    bool ProgramConstants(int& failures);
    // The verification of one channel against its stored constants.
    bool CompareWithStored(int channel, double offset, double gain, double so, double sg);
    // A measurement of the pass; the codes count only once they are in the probe.
    void Judged(int channel, const char* quantity, const char* unit, double value, double limit, bool passed,
                std::optional<short> code = std::nullopt, double center = 0.0);
    void FlushMeasurements(bool codesWritten);
    void Log(const CString& line);
    static CString Verdict(bool passed);

    std::unique_ptr<CProbeNVRAM> m_nvram;
    ProbeWriteOnce m_header;
    std::array<short, kChannels> m_storedOffsets{};
    std::array<short, kChannels> m_storedGains{};
    std::array<short, kChannels> m_newOffsets{};
    std::array<short, kChannels> m_newGains{};
    std::vector<MeasurementRecord> m_pending;

    // The run's state between its two passes.
    double m_firstVin = 0.0;
    std::array<double, kChannels> m_firstVout{};
    bool m_offsetOnlyProbe = false;
};
