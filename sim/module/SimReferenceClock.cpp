/*
 * Works out, each time it is asked, whether the reference clock reaches a probe section and what a
 * timebase acquisition would then return. Acquire finds the section with CK3, asks DriveOf through
 * Reaches, and then applies the fault, the clock error or the fixed delta. DriveOf follows the
 * board's stimulus on older modules and the deskew switches and fixtures of the merged set on
 * Tarn. Calibration and backplane are attached after construction, and until then TarnDrive treats
 * them as absent.
 */
#include "sim/module/SimReferenceClock.h"

#include <cmath>

#include "sim/core/BenchContext.h"
#include "sim/module/SimChannelMap.h"
#include "sim/module/SimDeskewSignal.h"
#include "sim/module/SimModuleCabling.h"
#include "sim/module/SimModuleCalibration.h"

namespace sim {

// The range includes both ends; 0x5B1 to 0x5B3 fall outside it. The constructor's default of 0x5A1
// is not Tarn.
bool SimReferenceClock::IsTarnModelCode(int64_t code) {
    return (code >= 0x5A9 && code <= 0x5B0) || code == 0x5B4;
}

SimReferenceClock::SimReferenceClock(BenchContext& context, const std::string& moduleSection,
                                     const SimChannelMap& channels, const SimModuleCabling& cabling)
    : m_context(context), m_map(channels), m_cabling(cabling), m_moduleSection(moduleSection) {
    const Scenario& scenario = context.scenario();
    m_tarn = IsTarnModelCode(scenario.Integer(moduleSection, "model_code", 0x5A1));
    // Tested with Has so that a delta of 0 given in the scenario differs from no delta at all.
    if (scenario.Has(moduleSection, "timebase_delta"))
        m_exactDelta = scenario.Integer(moduleSection, "timebase_delta", 0);
    Take(Read(scenario));
}

// Builds a fresh setting and leaves the one in use alone; Take puts it in place. When several
// cabling sections name this module, the last one sets all four errors, with 0 for a key it lacks.
SimReferenceClock::Setting SimReferenceClock::Read(const Scenario& scenario) const {
    Setting setting;
    for (const std::string& section : scenario.SectionsWithPrefix("cabling.")) {
        if (scenario.Text(section, "module") != m_moduleSection)
            continue;
        for (int s = 0; s < 4; ++s)
            setting.fixturePpm[s] = scenario.Number(section, "clock_ppm." + std::to_string(s), 0.0);
    }
    for (const std::string& section : scenario.SectionsWithPrefix("fault.")) {
        if (scenario.Text(section, "target") != "module" ||
            scenario.Text(section, "module") != m_moduleSection ||
            scenario.Text(section, "kind") != "timebase")
            continue;
        const std::string result = scenario.Text(section, "result");
        // The last matching fault with a known result wins. An unknown result is reported as a
        // problem and leaves the fault unchanged.
        if (result == "never")
            setting.fault = Fault::Never;
        else if (result == "one_sample")
            setting.fault = Fault::OneSample;
        else
            scenario.AddProblem("[" + section + "] result: '" + result + "' is neither never nor one_sample");
    }
    return setting;
}

// The card is kept as a function and called on each query, so a switch or fixture changed later is
// seen without another call here.
void SimReferenceClock::SetBackplane(const SimBackplane* backplane, int id, std::function<SimCard()> card) {
    m_backplane = backplane;
    m_backplaneId = id;
    m_card = std::move(card);
}

SimReferenceClock::Drive SimReferenceClock::DriveOf(int probe) const {
    // An empty Drive means no clock. The range is checked before the probe is used to look up a
    // connector.
    if (probe < 0 || probe >= m_map.Probes())
        return {};
    if (m_tarn)
        return TarnDrive(probe);
    const std::optional<SimStimulus> stimulus = m_context.world().Stimulus();
    const SimModuleCabling::Connector& connector = m_cabling.ConnectorAt(probe);
    if (!stimulus || !SimWorld::ReferenceClockRuns(*stimulus) ||
        connector.plug != SimModuleCabling::Plug::Probe)
        return {};
    return {true, true, SimDeskewSignal::BoardMiddleVolts(*stimulus, connector.model)};
}

// A test fixture takes its clock from its module's deskew clock or from that of any module of the
// merged set; a customer fixture passes it on to the probe whose tip sits on it.
SimReferenceClock::Drive SimReferenceClock::TarnDrive(int probe) const {
    SimCard self;
    if (m_card)
        self = m_card();
    else
        self.deskewClockOn = m_calibration && m_calibration->DeskewClockOn();
    std::vector<SimCard> set;
    if (m_backplane)
        set = m_backplane->SetOf(m_backplaneId, self);
    // One deskew clock switched on anywhere in the set is enough for every module in it.
    bool clockOn = self.deskewClockOn;
    for (const SimCard& card : set)
        clockOn = clockOn || card.deskewClockOn;
    const SimModuleCabling::Connector& connector = m_cabling.ConnectorAt(probe);
    if (!clockOn)
        return {};
    if (connector.plug == SimModuleCabling::Plug::Fixture) {
        // The clock's edges reach the section either way; the fixture only decides whether the
        // deskew outputs count as on.
        const bool outputs = connector.outputs.deskew || SimDeskewSignal::IsAuxiliary(connector.companion);
        return {true, outputs, connector.thresholdVolts};
    }
    if (connector.plug != SimModuleCabling::Plug::Probe)
        return {};
    // This module's card goes in front and the first fitting fixture decides, so its own fixture
    // is preferred to another module's.
    set.insert(set.begin(), self);
    for (const SimCard& card : set) {
        for (const SimCard::Fixture& fixture : card.fixtures) {
            if (!SimDeskewSignal::Serves(fixture.companion, connector.model))
                continue;
            const bool outputs = fixture.outputsOn || SimDeskewSignal::IsAuxiliary(fixture.companion);
            return {true, outputs, fixture.thresholdVolts};
        }
    }
    return {};
}

// On Tarn only the error of the section carrying CK3 counts, as that is the clock being timed.
// Without CK3, or without a stimulus on older modules, the error is 0.
double SimReferenceClock::ErrorPpm() const {
    if (m_tarn) {
        const auto ck3 = m_map.FindGroup("CK3");
        return ck3 ? m_setting.fixturePpm[ck3->first] : 0.0;
    }
    const std::optional<SimStimulus> stimulus = m_context.world().Stimulus();
    return stimulus ? stimulus->clockPpm : 0.0;
}

SimReferenceClock::Timebase SimReferenceClock::Acquire() const {
    Timebase timebase;
    const auto ck3 = m_map.FindGroup("CK3");
    // The untouched Timebase has completes false, which is how an acquisition that runs until
    // stopped is reported.
    if (m_setting.fault == Fault::Never || !ck3 || !Reaches(ck3->first))
        return timebase;
    timebase.completes = true;
    if (m_setting.fault == Fault::OneSample) {
        // With a single sample there is no interval to measure, so delta and counter stay 0.
        timebase.samples = 1;
        return timebase;
    }
    timebase.samples = 2;
    timebase.counter = kCountedPeriods;
    const int64_t nominal = m_tarn ? kTarnNominalDelta : kOlderNominalDelta;
    // A fixed delta replaces the whole calculation, clock error included. Otherwise an error of
    // 100 ppm on Tarn gives 153,600,000 x 1.0001 = 153,615,360 ticks.
    timebase.delta = m_exactDelta ? *m_exactDelta : std::llround(double(nominal) * (1.0 + ErrorPpm() * 1e-6));
    return timebase;
}

}  // namespace sim
