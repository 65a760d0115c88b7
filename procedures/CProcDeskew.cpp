/*
 * Runs the deskew adjustment one section per launch: each probe section is aligned in turn, and
 * the section after the last probe saves the result in the module. Section 0 resets the shared
 * wizard flags, and those flags carry a failure or an early stop to the later sections. Within a
 * section, the stimulus is set up first, then the module, then the probe is identified and checked
 * for stuck channels, and last comes the alignment for the instrument type. The setup steps return
 * StatusRunning to mean "carry on"; any other status ends the section with that result.
 */
#include "procedures/CProcDeskew.h"

#include <initializer_list>
#include <vector>

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "fixture/CKalder.h"
#include "module/CAcqModule.h"
#include "platform/os/Clock.h"
#include "platform/ui/MessageBox.h"
#include "resources/ResourceIds.h"
#include "wizard/CWizData.h"
#include "wizard/CWizResultPage.h"

namespace {

// The fixture board's CONTROL while it drives its deskew signals: DMM ground, read-back, clock.
constexpr BYTE kDeskewControl = 0x98;
// The DMM mux's routing of the deskew clock to the probes that take it there.
constexpr BYTE kDeskewClockRouting = 0x40;
// The channels a Tarn section reports, by the probe's channel groups.
constexpr int kUpperHalfFirst = 16;
// Follows kGroup3Last directly, so one unbroken channel loop can cover group 3 and the clock
// qualifier.
constexpr int kClockQualifier0 = 32;
constexpr int kGroup3First = 24;
constexpr int kGroup3Last = 31;

bool DeskewProbeIsOneOf(ProbeType probe, std::initializer_list<ProbeType> types) {
    for (ProbeType type : types) {
        if (probe == type)
            return true;
    }
    return false;
}

// Both limits are 0 because zero is the one good code. The verdict comes from `passed` and is not
// worked out from the value and the limits, so the caller has to keep them consistent.
MeasurementRecord Judged(const char* quantity, LONG value, bool passed) {
    MeasurementRecord measurement;
    measurement.quantity = quantity;
    measurement.unit = "code";
    measurement.value = static_cast<double>(value);
    measurement.lower = 0;
    measurement.upper = 0;
    measurement.verdict = passed ? MeasurementVerdict::Pass : MeasurementVerdict::Fail;
    return measurement;
}

}  // namespace

// The module pointer is checked here once; the steps below use Module() without a check of their
// own, so they must be reached through this method.
StatusType CProcDeskew::LaunchProcedure() {
    CWizData& data = WizData();
    CAcqModule* module = Module();
    if (data.Mode() != ModeAdjustment || !module)
        return StatusError;
    const int section = SectionIdx();
    // Section 0 starts a new pass. Without this reset, a failure or a stop from the previous pass
    // would block the new one.
    if (section == 0) {
        data.GlobalFail(0);
        data.DeskewDisabled(0);
    }
    if (data.DeskewDisabled())
        return StatusNotRun;
    // With two probes, sections 0 and 1 align and section 2 saves.
    if (section >= module->NumProbes())
        return StoreDeskew();

    // The clock is switched around the whole of RunDeskew, which has many early returns, so that
    // each of them still leads to the switch-off.
    const bool tarn = module->GetInstrumentType() == InstTarn;
    if (tarn)
        module->SetDeskewClock(TRUE);
    const StatusType result = RunDeskew();
    if (tarn)
        module->SetDeskewClock(FALSE);
    // A pass or a fail lets the next section run. Anything else, such as StatusAborted, makes the
    // remaining sections return StatusNotRun, so the save is not reached either.
    if (result != StatusPass && result != StatusFail)
        data.DeskewDisabled(1);
    return result;
}

// Any failure since section 0 keeps the new alignment out of the module.
StatusType CProcDeskew::StoreDeskew() {
    CWizData& data = WizData();
    // Set before the outcome is known, so whether or not the save succeeds, further sections do
    // not run until section 0 clears the flag.
    data.DeskewDisabled(1);
    if (data.GlobalFail()) {
        m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_DSK_CANT_SAVE));
        return StatusFail;
    }
    // The flag tells the module whether the alignment was made with the manufacturing fixture. A
    // return of 0 means saved; other codes are shown and recorded as a failure.
    const LONG code = Module()->DeskewSave(data.ProbeFlavor() == MFG_DESKEW_FIXT);
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_DSK_FINAL_STATUS), static_cast<int>(code));
    PassFailMessage(text, code == 0);
    MeasurementRecord measurement = Judged("deskew save status", code, code == 0);
    measurement.phase = MeasurementPhase::AsLeft;
    RecordMeasurement(std::move(measurement));
    if (code != 0)
        return StatusFail;
    m_pResultsPage->AddScrollMessage(GBL_LOAD_STRING(IDS_DSK_RECOMMEND_SETUP_HOLD));
    return StatusPass;
}

// Returns StatusPass or StatusFail once a verdict exists. The order matters: the stimulus step
// stores the board type, board version or fixture section that the module step then uses.
StatusType CProcDeskew::RunDeskew() {
    CWizResultPage& page = *m_pResultsPage;
    CAcqModule* module = Module();
    const int section = SectionIdx();
    page.SetProgressDlgMessage(m_ProcName);
    page.SetProgressDlgPercent(0);
    StatusType status = InitDeskewStimulus();
    if (status != StatusRunning)
        return status;
    page.SetProgressDlgPercent(10);
    status = InitDeskewModule();
    if (status != StatusRunning)
        return status;
    page.SetProgressDlgPercent(20);

    // The probe under test. A module that cannot read probe headers keeps the wizard's type.
    ProbeType probe = WizData().ProbeFlavor();
    // Stays empty unless a header is read. TarnChannelsFor uses it to tell apart variants that
    // share one probe type.
    CString headerName;
    if (probe == MFG_DESKEW_FIXT) {
        page.AddScrollMessage(GBL_LOAD_STRING(IDS_DSK_MFG_FIXTURE));
    } else if (module->ProbeHeadersReadable()) {
        AcqProbeHeader header;
        if (module->GetProbeHeader(section, header) != AcqPhdrOk) {
            CString text;
            text.Format(GBL_LOAD_STRING(IDS_PROC_NO_PROBE_ON_SECTION),
                        module->ProbeName(section).GetString());
            PassFailMessage(text, false);
            return StatusFail;
        }
        CString text;
        if (probe == CUST_DESKEW_FIXT)
            text = GBL_LOAD_STRING(IDS_DSK_CUST_FIXTURE_PREFIX);
        text.AppendFormat(GBL_LOAD_STRING(IDS_DSK_PROBE), header.probeModel.GetString(),
                          header.serialNumber.GetString());
        page.AddScrollMessage(text);
        // From here the type named in the header replaces the wizard's choice, so with the
        // customer fixture the alignment follows the probe actually attached.
        probe = static_cast<ProbeType>(CWizData::ProbeNameToFlavor(header.probeModel));
        headerName = header.probeModel;
    }

    // Checked before any alignment, so a section with stuck channels fails without a DeskewRun.
    if (StuckChannels(module, section)) {
        PassFailMessage(GBL_LOAD_STRING(IDS_DSK_STUCK_RESULT), false);
        return StatusFail;
    }
    if (module->GetInstrumentType() == InstTarn)
        return RunTarnAlignment(probe, headerName);
    return RunKalderAlignment(probe);
}

// Chooses the DeskewRun arguments by probe type, then turns the single returned code into a
// message, a record and a status. Zero is a pass.
StatusType CProcDeskew::RunKalderAlignment(ProbeType probe) {
    CWizResultPage& page = *m_pResultsPage;
    CAcqModule* module = Module();
    const int section = SectionIdx();
    if (DeskewProbeIsOneOf(probe, {LNK2X, LNK3X, LNK4X})) {
        PassFailMessage(GBL_LOAD_STRING(IDS_DSK_PROBE_NOT_SUPPORTED), false);
        return StatusFail;
    }
    CString names = module->ProbeName(section);
    CString extra;
    LONG code = 0;
    // The QX_52 is aligned on its section names 2 and 3 joined by a comma, with "CK3" as the
    // second argument. The same text is used in the result message.
    if (probe == QX_52) {
        names = module->ProbeSectionName(section, 2) + "," + module->ProbeSectionName(section, 3);
        code = module->DeskewRun(section, "CK3", names, nullptr);
    } else if (probe == QX_32 || probe == QX_43) {
        names = module->ProbeSectionName(section, 3);
        // Only section 1 of a module whose probe count is not 2 passes "CK1" as well. On a
        // four-probe module, section 1 does so, while sections 0, 2 and 3 pass an empty string.
        if (section == 1 && module->NumProbes() != 2)
            extra = "CK1";
        code = module->DeskewRun(section, "CK3", names, extra);
    } else {
        // No groups are named here, so the messages keep the plain probe name set above.
        code = module->DeskewRun(section, nullptr, nullptr, nullptr);
    }
    if (m_DebugFlag) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DSK_DEBUG_RUN), module->NumProbes(), section, names.GetString(),
                    extra.GetString());
        AfxMessageBox(text);
    }
    // Asked after the run and before anything is reported, so an aborted section leaves no result
    // message or measurement.
    if (page.AbortedProgressDlg())
        return StatusAborted;
    page.SetProgressDlgPercent(80);

    CString text;
    if (code != 0)
        text.Format(GBL_LOAD_STRING(IDS_DSK_RESULT_ERROR), names.GetString(), static_cast<int>(code),
                    CAcqModule::DeskewErrToString(code).GetString());
    else
        text.Format(GBL_LOAD_STRING(IDS_DSK_RESULT), names.GetString(), 0);
    PassFailMessage(text, code == 0);
    MeasurementRecord measurement = Judged("deskew result", code, code == 0);
    if (code != 0)
        measurement.channel = CAcqModule::DeskewErrToString(code).GetString();
    RecordMeasurement(std::move(measurement));
    page.SetProgressDlgPercent(100);
    return code != 0 ? StatusFail : StatusPass;
}

// Decides which groups to align and which channels to report. Empty `groups` with `supported` set
// means the run names no groups and the default channel range of TarnChannels applies; an unlisted
// probe type comes back unsupported.
CProcDeskew::TarnChannels CProcDeskew::TarnChannelsFor(CAcqModule& module, int section, ProbeType probe,
                                                       const CString& headerName) {
    TarnChannels channels;
    channels.supported = true;
    if (DeskewProbeIsOneOf(probe, {QX_31, QX_41, QX_41DBL, AUX1X, AUX_IDC, MFG_DESKEW_FIXT}))
        return channels;
    if (DeskewProbeIsOneOf(probe, {QX_42, QX_42DBL, AUX2X})) {
        channels.groups = module.ProbeSectionName(section, 2) + "," + module.ProbeSectionName(section, 3) +
                          "," + module.ProbeCQName(section, 0);
        // Channels 16 to 32, that is 17 of them: the sixteen of the upper half and the clock
        // qualifier.
        channels.first = kUpperHalfFirst;
        channels.last = kClockQualifier0;
        return channels;
    }
    if (probe == QX_32) {
        channels.groups = module.ProbeSectionName(section, 3);
        channels.first = kGroup3First;
        channels.last = kGroup3Last;
        // The variant with the clock qualifier has the same probe type and is known only by its
        // header name. It reports channels 24 to 32, nine in all; without the qualifier, or with
        // an empty header name, it is 24 to 31.
        if (headerName.Left(8) == "QX-32+CQ") {
            channels.groups += "," + module.ProbeCQName(section, 0);
            channels.last = kClockQualifier0;
        }
        return channels;
    }
    channels.supported = false;
    return channels;
}

bool CProcDeskew::ServesAuxiliaryProbes(const CString& companion) {
    return CWizData::ProbeTypeMatchesProbeCompanion(AUX1X, companion) ||
           CWizData::ProbeTypeMatchesProbeCompanion(AUX2X, companion) ||
           CWizData::ProbeTypeMatchesProbeCompanion(AUX_IDC, companion);
}

// Aligns the section, then judges it channel by channel as well: the section passes only when
// DeskewRun returns 0 and each reported channel has a zero flag.
StatusType CProcDeskew::RunTarnAlignment(ProbeType probe, const CString& headerName) {
    CWizResultPage& page = *m_pResultsPage;
    CAcqModule* module = Module();
    const int section = SectionIdx();
    const TarnChannels channels = TarnChannelsFor(*module, section, probe, headerName);
    if (!channels.supported) {
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DSK_TARN_PROBE_NOT_SUPPORTED),
                    module->ProbeName(section).GetString());
        PassFailMessage(text, false);
        return StatusFail;
    }
    // The same test on `groups` picks both the displayed name and the form of the call, so the
    // message names what was aligned.
    const CString names = channels.groups.IsEmpty() ? module->ProbeName(section) : channels.groups;
    const LONG code = channels.groups.IsEmpty()
                          ? module->DeskewRun(section, nullptr, nullptr, nullptr)
                          : module->DeskewRun(section, channels.groups, nullptr, nullptr);
    bool failed = code != 0;
    page.SetProgressDlgPercent(80);
    if (page.AbortedProgressDlg())
        return StatusAborted;

    page.AddScrollMessage(GBL_LOAD_STRING(IDS_DSK_CHANNEL_HEADING));
    // Runs even when DeskewRun has failed, so the operator still sees the values of each channel.
    for (int channel = channels.first; channel <= channels.last; ++channel) {
        const CString name = module->GetUIChannelName(section, channel);
        CString progress;
        progress.Format(GBL_LOAD_STRING(IDS_DSK_CHANNEL_PROGRESS), name.GetString());
        page.SetProgressDlgMessage(progress);
        std::vector<LONG> values;
        module->GetChannelDeskewData(section, channel, values);
        // The first value is the channel's flag and 0 means good. A channel that returns no values
        // counts as failed. Values of 1 and 35 fail and are shown as "1, 35".
        const bool passed = !values.empty() && values[0] == 0;
        CString text;
        text.Format(GBL_LOAD_STRING(IDS_DSK_CHANNEL_VALUES), name.GetString());
        for (size_t i = 0; i < values.size(); ++i)
            text.AppendFormat("%s %d", i > 0 ? "," : "", static_cast<int>(values[i]));
        PassFailMessage(text, passed);
        MeasurementRecord measurement = Judged("deskew channel flag", values.empty() ? 1 : values[0], passed);
        // The 1 passed above only fills the argument. With no data the record keeps its failed
        // verdict but carries no value, so no invented reading is stored.
        if (values.empty())
            measurement.value.reset();
        // The record uses the hardware name, while the messages on the page use the name shown in
        // the user interface.
        measurement.channel = module->GetHWChannelName(section, channel).GetString();
        RecordMeasurement(std::move(measurement));
        failed = failed || !passed;
    }
    page.SetProgressDlgPercent(100);
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_DSK_RESULT), names.GetString(), failed ? 1 : 0);
    PassFailMessage(text, !failed);
    // The summary is 0 or 1 and not the DeskewRun code, because a channel flag alone can fail the
    // section.
    RecordMeasurement(Judged("deskew result", failed ? 1 : 0, !failed));
    return failed ? StatusFail : StatusPass;
}

// On a Tarn the fixture is located again for each section, and the header checks further down are
// not reached; RunDeskew reads the header itself. Otherwise the fixture board is set up in section
// 0 only, and the probe headers are checked in each section.
StatusType CProcDeskew::InitDeskewStimulus() {
    CAcqModule* module = Module();
    const int section = SectionIdx();
    if (module->GetInstrumentType() == InstTarn) {
        m_TestFixtureSection = LocateTestFixture(nullptr, nullptr);
        if (m_TestFixtureSection < 0)
            return StatusFail;
        CString companion;
        module->IsTestFixture(m_TestFixtureSection, companion);
        // SetTestFixture is skipped for a fixture whose companion is one of the auxiliary probe
        // types.
        if (!ServesAuxiliaryProbes(companion))
            module->SetTestFixture(m_TestFixtureSection, TRUE, TRUE, 0);
        return StatusRunning;
    }
    if (section == 0) {
        if (CKalder* fixture = Kalder()) {
            // Both values are kept in members because InitDeskewModule passes them to
            // DeskewRefChannel.
            m_KalderBoardVersion = fixture->GetBoardVersion();
            m_KalderBoardType = fixture->GetBoardType();
            // The version limit applies to Cal2 boards alone; other board types are accepted
            // whatever their version.
            if (m_KalderBoardType == KalderTypeCal2 && m_KalderBoardVersion < kFirstDeskewCal2Version) {
                CString text;
                text.Format(GBL_LOAD_STRING(IDS_DSK_BOARD_NOT_SUPPORTED), fixture->Name().GetString());
                PassFailMessage(text, false);
                return StatusFail;
            }
        }
        const StatusType status = KalderDeskewSetup();
        if (status != StatusRunning)
            return status;
    }
    if (module->ProbeHeadersReadable()) {
        AcqProbeHeader header;
        if (module->GetProbeHeader(section, header) != AcqPhdrOk) {
            PassFailMessage(GBL_LOAD_STRING(IDS_DSK_NO_DATA_PROBE), false);
            return StatusFail;
        }
        // Section 0 needs a probe on section 1, and any other section needs one on section 0. With
        // a single probe there is no second section to check. Only the return code of this second
        // read matters, not the header it overwrites.
        const int reference = section == 0 ? 1 : 0;
        if (module->NumProbes() > 1 && module->GetProbeHeader(reference, header) != AcqPhdrOk) {
            PassFailMessage(GBL_LOAD_STRING(IDS_DSK_NO_REF_PROBE), false);
            return StatusFail;
        }
    }
    return StatusRunning;
}

// Thresholds and DeskewClear belong to the start of a pass, so later sections leave at once and
// DeskewClear is not called between their runs.
StatusType CProcDeskew::InitDeskewModule() {
    if (SectionIdx() != 0)
        return StatusRunning;
    CAcqModule* module = Module();
    if (module->GetInstrumentType() == InstTarn) {
        LONG threshold = 0;
        if (!module->GetTestFixtureThreshold(m_TestFixtureSection, threshold))
            return StatusFail;
        module->SetThresholds(static_cast<int>(threshold));
    } else {
        module->DeskewRefChannel(m_KalderBoardType, m_KalderBoardVersion);
        const StatusType status = SetModuleDeskewThresholds(module, 0);
        if (status != StatusRunning)
            return status;
    }
    // Reached only when the thresholds were set; on a failure above, the module's deskew state is
    // not cleared.
    module->DeskewClear();
    return StatusRunning;
}

// The template follows the wizard's probe type, since this runs before RunDeskew takes the type
// from the probe header.
StatusType CProcDeskew::KalderDeskewSetup() {
    return LoadDeskewTemplate(*this, WizData().ProbeFlavor());
}

// Needs nothing from a CProcDeskew object: the procedure that loads the registers is passed in, so
// another procedure can put the board in the same state.
StatusType CProcDeskew::LoadDeskewTemplate(CProcedure& procedure, ProbeType probe) {
    RegistersTemplate registers{};
    registers.control = {kDeskewControl, 0xFF};
    registers.config[0] = {0x00, 0xFF};
    registers.config[1] = {0x00, 0xFF};
    registers.config[2] = {0x00, 0xFF};
    // Only these three probe types get the clock through the mux. For them config[3] is 0x40, for
    // the others 0x00.
    const bool routeClock = probe == QX_33 || probe == QX_51 || probe == QX_52;
    registers.config[3] = {static_cast<BYTE>(routeClock ? kDeskewClockRouting : 0x00), 0xFF};
    registers.config[4] = {0x80, 0xFF};
    registers.config[5] = {0x00, 0xFF};
    registers.config[6] = {0x80, 0xFF};
    registers.config[7] = {0x80, 0xFF};
    const StatusType status = procedure.LoadRegisters(registers);
    // The wait comes before the return, so callers can use the signals at once. It also runs when
    // the load failed, and the status of the load is returned unchanged.
    plat::Sleep(kFixtureSettleMs);
    return status;
}
