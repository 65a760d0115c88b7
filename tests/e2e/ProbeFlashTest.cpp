// The probe flash dialog from the program's own entry in process, through the scripted display's
// driver: what it proposes for what the configuration holds, what OK refuses, Cancel (the page
// stays, nothing reaches the bus, the configuration is as it was), and the faults of the probe's
// memory and the bus, each with the boxes it shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/os/PrivateProfile.h"
#include "tests/e2e/ProbeRuns.h"
#include "tests/support/TempDir.h"

namespace {

using probetest::Configured;
using probetest::ModuleKind;

// The page from which Next opens the dialog. Seeing this title again after Cancel shows that the
// wizard has not moved on.
constexpr const char* kTitle = "Adjustment - Probe+PIC Instructions";

// Holds the bench as a member so that a test's hands can reach the board and transcript during the
// run, and the test can still read them after Run returns.
class ProbeFlashTest : public testsupport::TestDirectoryTest {
protected:
    // A probe vendor's adjustment of a QX-31 on a bench of `scenario`, the test's hands on it.
    harness::WizardRunResult Run(const std::string& scenario,
                                 const std::function<std::string(plat::scripted::Driver&)>& hands) {
        // NoWait is left out of the words, so the instruction page waits for the hands to press
        // Next.
        harness::WizardRun run;
        run.scenario = scenario;
        run.probe = "QX-31";
        run.words = {"ProbeVendor", "AutoCalibrate", "NoWarmupCheck", "ProbeGainAndOffset"};
        run.limit = std::chrono::milliseconds(60000);
        // Has to be in place before the run starts, because the hands use m_bench through
        // IicEvents and the board.
        m_bench = std::make_unique<harness::InProcessBench>(run, Dir());
        EXPECT_EQ(m_bench->Error(), "");
        run.hands = hands;
        harness::WizardRunResult result = m_bench->Run(run);
        // These are EXPECTs because an ASSERT cannot be used in a function that returns a value.
        // The exit code is left to the caller.
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.scriptError, "");
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.benchErrors, std::vector<std::string>{});
        return result;
    }
    // The transcript lines of the fixture's IIC traffic. An empty list means that nothing has
    // reached the probe's bus on this bench so far.
    std::vector<std::string> IicEvents() {
        return probetest::Containing(m_bench->Bench().context().transcript().Lines(), "fixture - iic");
    }
    // Cancel on the dialog, then on the wizard, which the technician confirms.
    static std::string CancelAll(plat::scripted::Driver& d, plat::WindowId flash) {
        // Like the other hands, returns an empty string for success and the reason otherwise. The
        // dialog must be gone before the title is checked and the wizard's own Cancel is pressed.
        if (auto cancelled = d.Click(IDCANCEL); !cancelled)
            return cancelled.error();
        if (auto gone = d.WaitWindowGone(flash); !gone)
            return gone.error();
        if (auto stays = d.WaitText(ostra::IDC_WIZ_TITLE, kTitle); !stays)
            return stays.error();
        if (auto pressed = d.Wizard(plat::WizardButton::Cancel); !pressed)
            return pressed.error();
        if (auto asked = d.WaitBox(nullptr, "Are you sure you want to cancel?"); !asked)
            return asked.error();
        return d.AnswerBox(IDYES) ? std::string() : "the cancel question has no Yes";
    }

    std::unique_ptr<harness::InProcessBench> m_bench;
};

// One opening of the dialog: what is stored, what it should propose, what is typed and how OK
// answers. An absent typed value leaves the proposal alone, while an empty string clears the
// field, as the empty lot case needs.
struct DialogCase {
    const char* name;
    std::optional<const char*> storedSerial;  // none: nothing stored
    std::optional<const char*> storedLot;
    const char* proposedSerial;
    const char* proposedLot;
    bool maximumBox;
    std::optional<const char*> typedSerial;
    std::optional<const char*> typedLot;
    const char* refusal;  // the box OK shows; null: Cancel without OK
};

// An absent value is passed as a null string, which removes the key; this clears what an earlier
// case of the same run stored.
void Store(const char* key, const std::optional<const char*>& value) {
    plat::WritePrivateProfileString("QX-31", key, value ? *value : nullptr, "OSTRACAL.ini");
}

// All cases share one run: each ends with Cancel, which returns to the same page, so the next can
// press Next again. A last pass then takes OK through to the end.
TEST_F(ProbeFlashTest, WhatTheDialogProposesAndWhatOkRefusesAndCancelLeavesAsItWas) {
    // A well-formed serial is proposed one higher, B000041 as B000042. Malformed ones come back
    // unchanged and are refused by OK, a missing value becomes "?", and Z999999 has no successor,
    // so it is proposed again after a warning.
    const DialogCase cases[] = {
        {"lower-case letter", "b000041", "L1", "b000041", "L1", false, {}, {}, "Bad serial number."},
        {"five digits", "B00041", "L1", "B00041", "L1", false, {}, {}, "Bad serial number."},
        {"empty lot", "B000041", "L1", "B000042", "L1", false, {}, "", "Bad lot number."},
        {"nothing stored", {}, {}, "?", "?", false, {}, {}, "Bad serial number."},
        {"the maximum", "Z999999", "L1", "Z999999", "L1", true, {}, {}, nullptr},
    };
    // Mismatches are collected here so that the remaining cases still run; only a step that cannot
    // be carried out returns and ends the script.
    std::vector<std::string> failures;
    // Starts at a value other than 0, so a script that ends early cannot satisfy the check for 0
    // below.
    size_t iicBeforeOk = 99;
    const harness::WizardRunResult result = Run(
        probetest::PicScenario(ModuleKind::None, 2, "QX-31"), [&](plat::scripted::Driver& d) -> std::string {
            if (auto shown = d.WaitText(ostra::IDC_WIZ_TITLE, kTitle, 60000); !shown)
                return shown.error();
            for (const DialogCase& c : cases) {
                // Stored before Next, since the proposals are made from the configuration when
                // Next opens the dialog.
                Store("SerialNumber", c.storedSerial);
                Store("LotNumber", c.storedLot);
                if (auto pressed = d.Wizard(plat::WizardButton::Next); !pressed)
                    return c.name + (": " + pressed.error());
                // This box comes before the dialog and has to be answered first. The wait names
                // only its first sentence; the full text is compared afterwards.
                if (c.maximumBox) {
                    plat::scripted::BoxInfo box;
                    if (auto max = d.WaitBox(&box, "Maximum serial number has been reached."); !max)
                        return c.name + (": " + max.error());
                    if (box.text !=
                        "Maximum serial number has been reached. Subsequent serial numbers may be "
                        "repeats of prior serial numbers.")
                        failures.push_back(std::string(c.name) + ": " + box.text.GetString());
                    (void)d.AnswerBox(IDOK);
                }
                plat::WindowId flash = 0;
                if (auto opened = d.WaitWindow(ostra::IDD_PROBE_FLASH, &flash); !opened)
                    return c.name + (": " + opened.error());
                const std::string serial = d.Text(ostra::IDC_PROBE_FLASH_SERIAL).GetString();
                const std::string lot = d.Text(ostra::IDC_PROBE_FLASH_LOT).GetString();
                if (serial != c.proposedSerial || lot != c.proposedLot)
                    failures.push_back(std::string(c.name) + ": proposed " + serial + " / " + lot);
                // Without a typed value the proposal itself is what OK judges.
                if (c.typedSerial)
                    (void)d.Type(ostra::IDC_PROBE_FLASH_SERIAL, *c.typedSerial);
                if (c.typedLot)
                    (void)d.Type(ostra::IDC_PROBE_FLASH_LOT, *c.typedLot);
                if (c.refusal) {
                    if (auto ok = d.Click(IDOK); !ok)
                        return c.name + (": " + ok.error());
                    plat::scripted::BoxInfo box;
                    if (auto refused = d.WaitBox(&box); !refused)
                        return c.name + (": " + refused.error());
                    if (box.text != c.refusal)
                        failures.push_back(std::string(c.name) + ": " + box.text.GetString());
                    (void)d.AnswerBox(IDOK);
                    // Waits for idle first, so that a dialog wrongly accepting the input has had
                    // time to close before it is looked up.
                    if (!d.WaitIdle() || d.FindWindowByTemplate(ostra::IDD_PROBE_FLASH) == 0)
                        failures.push_back(std::string(c.name) + ": the dialog closed");
                }
                if (auto cancelled = d.Click(IDCANCEL); !cancelled)
                    return c.name + (": " + cancelled.error());
                if (auto gone = d.WaitWindowGone(flash); !gone)
                    return c.name + (": " + gone.error());
                if (auto stays = d.WaitText(ostra::IDC_WIZ_TITLE, kTitle); !stays)
                    return c.name + (": " + stays.error());
                // The text Configured gives for a missing key. The comparison is with the stored
                // values, not the proposed ones: after Cancel, B000041 must not have become
                // B000042.
                const char* none = "(none)";
                if (Configured("QX-31", "SerialNumber") != c.storedSerial.value_or(none) ||
                    Configured("QX-31", "LotNumber") != c.storedLot.value_or(none))
                    failures.push_back(std::string(c.name) + ": the configuration changed");
            }
            // Nothing stored, a serial typed, the lot's question mark taken: written and stored.
            Store("SerialNumber", {});
            Store("LotNumber", {});
            // Taken after the cancelled and refused dialogs and before the one that is accepted,
            // so 0 shows that none of them touched the bus.
            iicBeforeOk = IicEvents().size();
            if (auto pressed = d.Wizard(plat::WizardButton::Next); !pressed)
                return pressed.error();
            plat::WindowId flash = 0;
            if (auto opened = d.WaitWindow(ostra::IDD_PROBE_FLASH, &flash); !opened)
                return opened.error();
            (void)d.Type(ostra::IDC_PROBE_FLASH_SERIAL, "C000001");
            if (auto ok = d.Click(IDOK); !ok)
                return ok.error();
            // Given a longer limit because OK writes the probe's header before the dialog closes.
            if (auto gone = d.WaitWindowGone(flash, 30000); !gone)
                return gone.error();
            return probetest::WaitPageLeft(d, kTitle);
        });
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(iicBeforeOk, 0u);
    // The counterpart of the 0 above: the accepted dialog did use the bus, so an empty list there
    // was not just a filter that matches nothing.
    EXPECT_FALSE(IicEvents().empty());
    EXPECT_EQ(Configured("QX-31", "SerialNumber"), "C000001");
    // The same "?" that is refused as a serial number is accepted and stored as a lot number.
    EXPECT_EQ(Configured("QX-31", "LotNumber"), "?");
    EXPECT_EQ(result.exitCode, 0);
    // The adjustment found the header just written.
    ASSERT_EQ(result.sections.size(), 1u);
    EXPECT_EQ(result.sections[0].status, "Pass");
    EXPECT_NE(result.resultFile.find("Probe QX-31 C000001 -> PASSED"), std::string::npos)
        << result.resultFile;
}

// One fault met when OK is pressed. `written` separates the case in which boxes appear but the
// header still gets written from those in which the dialog has to stay open.
struct FlashFault {
    const char* name;
    std::string pic;
    std::string more;                // further sections
    bool registerWriteFails;         // in process, before OK
    std::vector<const char*> boxes;  // in order
    bool written;                    // the dialog closes with OK
};

TEST_F(ProbeFlashTest, FaultsOfTheBusAndTheProbesMemoryKeepTheDialogOpen) {
    // Twelve busy polls are one more than the 11 the program makes, so that write fails. DebugFlag
    // 160 is 0xA0, shown in a box and used as the device address: a probe at A4 never answers
    // there, one set to 0xA0 does. In that last case the second box only reports, 60 bytes at
    // address 0x003c, which is also 60, and the write goes through.
    const FlashFault faults[] = {
        {"no connector on the PIC",
         "connector = none\n",
         "",
         false,
         {"IICwriteAddr() status=0x08 not ready to receive after 11 polls", "Unable to write probe header."},
         false},
        {"word address refused",
         "",
         "[fault.0]\ntarget = fixture\nkind = iic-nack\nphase = word\n",
         false,
         {"IICwriteAddr() status=0x08 no ACKnowledge after writing address", "Unable to write probe header."},
         false},
        {"write cycle outlasts the polls",
         "write_polls = 12\n",
         "",
         false,
         {"IICwriteAddr() status=0x08 not ready to receive after 11 polls", "Unable to write probe header."},
         false},
        {"debug device address, probe at A4",
         "",
         "[ostracal.Operator]\nDebugFlag = 160\n",
         false,
         {"IICinit() DebugFlag = 0xA0", "IICwriteAddr() status=0x08 not ready to receive after 11 polls",
          "Unable to write probe header."},
         false},
        {"debug device address, probe at A0",
         "device = 0xA0\n",
         "[ostracal.Operator]\nDebugFlag = 160\n",
         false,
         {"IICinit() DebugFlag = 0xA0", "IICwriteData() status=0x00, tries=2, count=60, address=0x003c"},
         true},
        {"a register write of the initialisation fails",
         "",
         "",
         true,
         {"Unable to initialize IIC bus."},
         false},
    };
    // A fresh bench for each fault, since both the scenario and a fault set on the board belong to
    // one bench.
    for (const FlashFault& f : faults) {
        SCOPED_TRACE(f.name);
        std::vector<std::string> shown;
        // With B000041 stored the dialog proposes B000042, so the serial number in the
        // configuration later tells whether the write was accepted.
        const harness::WizardRunResult result =
            Run(probetest::PicScenario(ModuleKind::None, 2, "QX-31", f.pic, "pic = yes\n",
                                       "[ostracal.QX-31]\nSerialNumber = B000041\nLotNumber = L1\n" + f.more),
                [&](plat::scripted::Driver& d) -> std::string {
                    if (auto page = d.WaitText(ostra::IDC_WIZ_TITLE, kTitle, 60000); !page)
                        return page.error();
                    if (auto pressed = d.Wizard(plat::WizardButton::Next); !pressed)
                        return pressed.error();
                    plat::WindowId flash = 0;
                    if (auto opened = d.WaitWindow(ostra::IDD_PROBE_FLASH, &flash); !opened)
                        return opened.error();
                    // Set once the dialog is open, so that the wrong echo falls on the register
                    // writes that OK causes and not on earlier ones.
                    if (f.registerWriteFails) {
                        sim::SimFixtureFaults once;
                        once.wrongEchoAfter = 0;
                        probetest::Fixture(*m_bench).Board()->SetFaults(once);
                    }
                    if (auto ok = d.Click(IDOK); !ok)
                        return ok.error();
                    // Each box is answered before the next is awaited, and its text is kept even
                    // if unexpected, so the comparison after the run shows what came instead.
                    for (size_t i = 0; i < f.boxes.size(); ++i) {
                        plat::scripted::BoxInfo box;
                        if (auto open = d.WaitBox(&box); !open)
                            return open.error();
                        shown.push_back(box.text.GetString());
                        (void)d.AnswerBox(IDOK);
                    }
                    // Only a successful write closes the dialog by itself. Otherwise it is still
                    // open and has to be cancelled together with the wizard, or the run would wait
                    // until its limit.
                    if (f.written)
                        return d.WaitWindowGone(flash, 30000) ? std::string() : "the dialog stayed";
                    return CancelAll(d, flash);
                });
        EXPECT_EQ(shown, std::vector<std::string>(f.boxes.begin(), f.boxes.end()));
        // The incremented serial number is stored only after a successful write; after a failed
        // one the same B000042 would be proposed again.
        EXPECT_EQ(Configured("QX-31", "SerialNumber"), f.written ? "B000042" : "B000041");
        EXPECT_EQ(Configured("QX-31", "LotNumber"), "L1");
        // Run builds the new bench before the assignment releases the old one. Without this, two
        // benches would exist at once in the same directory. It comes last because the checks
        // above need the bench's configuration.
        m_bench.reset();
    }
}

}  // namespace
