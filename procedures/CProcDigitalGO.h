#pragma once
// "Digital Gain and Offset" (set-up group Module+MIC): the gain and offset of every channel's
// threshold comparator. The fixture's MIC cables are on the module's probe connectors; the
// fixture drives a DC level from DAC0 channel A onto one routed channel at a time and the
// multimeter measures it. Levels are on the module's threshold scale (the DAC output); the
// multimeter reads the paddle-board voltage, a twentieth of it.
//
// By mode: an adjustment runs the seven calibration steps the older generations carry out
// themselves (CProcDigitalGO.cpp), or on Tarn modules a two-point calibration per channel, the
// band searched by the fixture or, with the FastDGOAdjust option, by the module
// (CProcDigitalGOTarn.cpp); a verification measures each channel's band at three levels;
// certification has nothing to do and ends in Error.
#include "procedures/CProcedure.h"

class CProcDigitalGO : public CProcedure {
public:
    // One step of the older generations' adjustment: the DAC level and the module's step type.
    struct dgoParamStruct {
        int milliVolts;
        int calType;
    };
    static constexpr int kAdjustSteps = 7;
    static const dgoParamStruct kAdjustStepTable[kAdjustSteps];
    static constexpr int kVerifyLevels = 3;
    static constexpr int kVerifyLevelTable[kVerifyLevels] = {-1500, 0, 4000};
    // The two reference levels of the Tarn calibration, mV: the fixture's search, the module's.
    static constexpr int kTarnFixtureLevels[2] = {-1000, 2000};
    static constexpr int kTarnModuleLevels[2] = {-1500, 2500};

    // The MIC channel of the precision 75-ohm resistor.
    static constexpr int kResistorChannel = 35;
    // The bit of a failed step in the module's reply.
    static constexpr int kStepFailedBit = 0x8000;
    static constexpr DWORD kKalderSettleMs = 2000;
    static constexpr DWORD kChannelSettleMs = 150;
    static constexpr DWORD kModuleSearchSettleMs = 200;

    // The band window of a verification level: the tolerance and the DAC points searched, µV.
    static constexpr int kBandMargin = 29292;
    static constexpr int kBandStep = 4882;
    struct BandWindow {
        int tolerance;
        int first;
        int last;
    };
    static BandWindow FuzzBandWindow(int levelMv, int testDacMv);
    // The DAC codes QuickFuzzBand searches between.
    static void QuickFuzzBandCodes(int uVtarget, WORD& lowCode, WORD& highCode);

    using CProcedure::CProcedure;

    StatusType LaunchProcedure() override;
    StatusType InitKalder();
    StatusType InitTarnKalder();

    StatusType AdjustDigitalGainAndOffset();
    StatusType DigitalCalProcedure(int milliVolts, int calType, int calStep, int micNum, int begPercent,
                                   int endPercent);
    StatusType VerifyDigitalGainAndOffset();
    StatusType GetThreshMicFuzzBand(int curMic, int channel, int test_DACmv, int curTest, int totalTests);
    StatusType AdjustTarnDigitalGainAndOffset();
    StatusType AdjustTarnDigitalGainAndOffsetViaModule();
    StatusType QuickFuzzBand(int uVtarget, int& uVlow, int& uVhigh, int mic, int chan, int begPercent,
                             int endPercent);

private:
    StatusType InitFixture(BYTE control);
    // The precision-resistor check before the first step: the paddle board at 0 mV within 200 µV.
    StatusType CheckPrecisionResistor(int micNum);
    // One edge of a verification band, searched from below (rising) or above: the reading in mV.
    StatusType FindBandEdge(int mic, int channel, const BandWindow& window, bool rising, bool& found,
                            int& edgeMv);
    // One edge of QuickFuzzBand's search, in µV at the module input x 20.
    StatusType SearchQuickEdge(int mic, int chan, WORD lowCode, WORD highCode, bool lower, int& uVedge);
    StatusType ReadTimes20(int& microvolts);
    // One channel of a Tarn calibration; `viaModule` takes the module's own search.
    StatusType TarnChannel(int mic, int channel, bool viaModule, int& done, int total, bool& failed);
    StatusType TarnLevel(int mic, int channel, const CString& hwName, const CString& uiName, int level,
                         bool viaModule, int percent, int endPercent, int& ideal, int& actual,
                         CString& reason);
};
