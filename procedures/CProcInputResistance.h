#pragma once
// "Input Resistance" (set-up group Module+MIC): the fixture's MIC cables on the module's probe
// connectors, the stimulus set up for MIC work (4500 mV, 225 mV on the paddle board), and one
// channel at a time, or the precision 75-ohm reference resistor (MIC channel 35), routed to the
// multimeter. A verification checks that every channel reads close to the reference; an
// adjustment searches, channel by channel, the receiver's input-resistance code whose reading
// comes closest to the reference and stores the codes in the module: in the probe receivers'
// digital images on the older generations, through the module's own calibration commands on Tarn.
#include <optional>

#include "app/core/InstrumentType.h"
#include "procedures/CProcedure.h"

class CProcInputResistance : public CProcedure {
public:
    // The MIC channel of the precision 75-ohm reference resistor.
    static constexpr int kReferenceChannel = 35;
    static constexpr int kReadingsPerChannel = 5;
    // The DAC0 A output of the MIC set-up, in mV.
    static constexpr int kMicSetupMillivolts = 4500;
    static constexpr DWORD kChannelSettleMs = 150;
    // The receivers' input-resistance codes, and the one a search starts from.
    static constexpr int kMaxCode = 31;
    static constexpr int kMiddleCode = 15;
    static constexpr int kTarnMaxCode = 7;
    static constexpr int kTarnMiddleCode = 4;
    // The module's further stages, programmed with the average code when enough channels passed.
    static constexpr int kFirstStage = 8;
    static constexpr int kLastStage = 10;
    static constexpr int kMinPassesForStages = 17;
    static constexpr int kReceiverInputs = 17;

    using CProcedure::CProcedure;

    StatusType LaunchProcedure() override;

    // The lowest and highest acceptable reading across the reference resistor, and the largest
    // allowed difference between a channel and the reference, in mV, by module type.
    static int MinIrEMV(InstrumentType type);
    static int MaxIrEMV(InstrumentType type);
    static int IrTolerance(InstrumentType type);

    // Five readings of one routed channel, in mV.
    StatusType MinMaxAvg(int connector, int channel, int& minimum, int& maximum, int& average);
    StatusType VerifyInputResistance();
    StatusType AdjustInputResistance();
    StatusType AdjustTarnInputResistance();

private:
    InstrumentType ModuleType() const;
    // sum / count rounded half up.
    static int RoundedAverage(int sum, int count);
    void SetPercent(int done, int total);
    void Log(const char* text);
    // The search for one channel's best code on the older generations: the code and its reading.
    StatusType SearchReceiverCode(int device, int input, int target, int& bestCode, int& bestReading);
    StatusType SearchTarnCode(int channel, const CString& uiName, const CString& hwName, int target,
                              int& bestCode, int& bestReading, int& bestDifference);
    void ProgramStages(int sum, int good);
    void RecordReference(int connector, double value, double lower, double upper, bool passed,
                         const char* quantity, std::optional<MeasurementPhase> phase);
};
