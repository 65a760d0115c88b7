#pragma once
// What the probe end-to-end tests share: the bench of a probe on the fixture's PIC (with or
// without a module in the frame), the technician's hands on the Probe+PIC pages (the connector
// moved, Next, the flash dialog answered), and readers of what the run left (the result file's
// blocks, the probe's EEPROMs, the configuration).
#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/os/PrivateProfile.h"
#include "platform/ui_scripted/Driver.h"
#include "resources/dialogs/ProbeFlashDialog.h"
#include "resources/dialogs/WizardPageTemplates.h"
#include "sim/fixture/SimFixture.h"
#include "sim/fixture/SimPicScenario.h"
#include "tests/harness/WizardRun.h"
#include "tests/support/TextFiles.h"

namespace probetest {

enum class ModuleKind { None, M2xx, M1x, Tarn };

inline std::string ModuleSection(ModuleKind kind) {
    switch (kind) {
    case ModuleKind::M2xx:
        return "[module.0]\nslot = 3\nmodel_code = 0x5A1\nidentity = Vantrel,OstraM230,B030117,FVER:5.6.14\n";
    case ModuleKind::M1x:
        return "[module.0]\nslot = 3\nmodel_code = 0x581\nidentity = Vantrel,OstraM112,B031111,FVER:4.2.0\n";
    case ModuleKind::Tarn:
        return "[module.0]\nslot = 5\nmodel_code = 0x5AA\nidentity = Vantrel,Tarn-A,C051203,FVER:5.6.20\n"
               "width = 68\n";
    case ModuleKind::None:
        break;
    }
    return {};
}

// The frame (with the module), the fixture board of `model` with its PIC, the probe, the meter;
// `pic` and `fixture` add keys to their sections, `more` whole sections.
inline std::string PicScenario(ModuleKind module, int model, const std::string& probe,
                               const std::string& pic = {}, const std::string& fixture = "pic = yes\n",
                               const std::string& more = {}) {
    return "[frame.0]\n" + ModuleSection(module) + "[fixture]\ncom = 1\nmodel = " + std::to_string(model) +
           "\npacing = no\n" + fixture + "[pic]\nprobe = " + probe + "\n" + pic +
           "[dmm]\naddress = 22\n[ostracal.Kalder]\nMonitorSleep = 10\n[ostracal.COMPort]\nPortNumber = 1\n" +
           more;
}

// The probe's connectors on the PIC, one Probe+PIC step each, and the text the step's title names.
inline std::vector<int> PicSections(const std::string& probe) {
    if (probe == "QX-43" || probe == "QX-42DBL" || probe == "QX-42HCD")
        return {0, 1, 2, 3};
    if (probe == "LNK4X")
        return {0, 1, 2};
    if (probe == "QX-32" || probe == "QX-41DBL" || probe == "QX-41HCD" || probe == "QX-42" ||
        probe == "LNK2X")
        return {0, 1};
    return {0};
}
inline std::string StepText(const std::string& probe, int section) {
    if (probe == "QX-32")
        return section == 0 ? " QX-32+CQ" : " QX-32";
    if (probe == "LNK2X")
        return section == 0 ? " LNK2X_M" : " LNK2X_S1";
    if (probe == "LNK4X")
        return section == 0 ? " LNK4X_M" : (section == 1 ? " LNK4X_S1" : " LNK4X_S2");
    return {};
}
inline std::string InstructionTitle(const std::string& mode, const std::string& probe, int section) {
    return mode + " - Probe+PIC" + StepText(probe, section) + " Instructions";
}

inline sim::SimFixture& Fixture(harness::InProcessBench& bench) {
    return *bench.Bench().bench().Component<sim::SimFixture>();
}

// Waits for the instruction page of the step, puts the step's connector on the PIC and presses
// Next; empty, or what went wrong.
inline std::string MoveConnectorAndNext(plat::scripted::Driver& d, harness::InProcessBench& bench,
                                        const std::string& title, int connector) {
    if (auto shown = d.WaitText(ostra::IDC_WIZ_TITLE, title.c_str(), 60000); !shown)
        return shown.error();
    std::string reason;
    if (!Fixture(bench).MovePicConnector(connector, reason))
        return reason;
    if (auto pressed = d.Wizard(plat::WizardButton::Next); !pressed)
        return pressed.error();
    return {};
}

// Waits until the page is no longer `title` (its results page runs).
inline std::string WaitPageLeft(plat::scripted::Driver& d, const std::string& title) {
    auto left = d.WaitState(
        ostra::IDC_WIZ_TITLE, [&](const plat::WindowState& s) { return s.text.GetString() != title; },
        "the page after " + title, 60000);
    return left ? std::string() : left.error();
}

// The bytes of each connector's EEPROM in pic-eeprom.txt.
inline std::map<int, std::vector<uint8_t>> EepromFile(const std::string& benchDir) {
    std::map<int, std::vector<uint8_t>> eeproms;
    for (const std::string& line : testsupport::ReadLines(benchDir + "/pic-eeprom.txt")) {
        if (line.rfind("eeprom.", 0) != 0)
            continue;
        const int connector = std::stoi(line.substr(7));
        std::vector<uint8_t> bytes;
        const std::string value = line.substr(line.find('=') + 1);
        if (value.find("blank") == std::string::npos)
            sim::SimPicScenario::ParseBytes(value, 2048, bytes);
        bytes.resize(2048, 0xFF);
        eeproms[connector] = bytes;
    }
    return eeproms;
}

// A value of OSTRACAL.ini, while the bench that wrote it runs; "(none)" when missing.
inline std::string Configured(const char* section, const char* key) {
    char value[256] = {};
    plat::GetPrivateProfileString(section, key, "(none)", value, sizeof value, "OSTRACAL.ini");
    return value;
}

inline std::string Text(const std::vector<uint8_t>& bytes, size_t at, size_t field) {
    std::string text;
    for (size_t i = at; i < at + field && bytes[i] != 0; ++i)
        text += char(bytes[i]);
    return text;
}
inline int Word(const std::vector<uint8_t>& bytes, size_t at) {
    return int16_t(uint16_t(bytes[at] << 8 | bytes[at + 1]));
}

inline std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16] = {};
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    return date;
}

// The lines of the result file's block of `mode` ("Adjustment", "Verification").
inline std::vector<std::string> Block(const std::string& resultFile, const std::string& mode) {
    std::vector<std::string> lines;
    bool inside = false;
    size_t start = 0;
    while (start < resultFile.size()) {
        size_t end = resultFile.find("\r\n", start);
        if (end == std::string::npos)
            end = resultFile.size();
        const std::string line = resultFile.substr(start, end - start);
        if (line.size() > 10 && line.find(" - Results") == line.size() - 10)
            inside = line == mode + " - Results";
        else if (inside)
            lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

inline std::vector<std::string> Containing(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.find(part) != std::string::npos; });
    return found;
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

}  // namespace probetest
