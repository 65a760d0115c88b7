#include "adjust/CKalderComm.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/os/Clock.h"
#include "platform/os/MessageBoxHook.h"
#include "platform/os/PrivateProfile.h"
#include "platform/os/Process.h"
#include "resources/adjust/AdjustResource.h"
#include "resources/adjust/AdjustStrings.h"

namespace {

constexpr const char* kProfileFile = "OstraCalAdjust.ini";
constexpr const char* kProfileSection = "Kalder";
constexpr int kFirstCom = 0;
constexpr int kLastCom = 6;
constexpr int kPromptTries = 10;
// The device shows text once the line has been quiet for its read interval (30 ms), so a prompt
// (22 characters, 11.5 ms at 19200 baud) shows about 42 ms after its CR: the search's look after
// a CR comes no sooner than this, whatever shorter pause the profile sets.
constexpr DWORD kSearchPauseFloorMs = 60;

DWORD ProfileValue(const char* key, DWORD defaultValue, DWORD low, DWORD high) {
    const UINT value =
        plat::GetPrivateProfileInt(kProfileSection, key, static_cast<int>(defaultValue), kProfileFile);
    return value >= low && value <= high ? value : defaultValue;
}

bool HasPrompt(const char* text) {
    return std::strchr(text, '>') != nullptr;
}

bool HasParenthesis(const char* text) {
    return std::strchr(text, '(') != nullptr;
}

KalderCommReporting g_reporting;

void Say(const char* text, UINT style) {
    if (g_reporting.message)
        g_reporting.message(text, style);
    else
        plat::ShowMessageBox(text, "", style);
}

// The program ends here when no board answers. No operation marks the document modified, so it
// holds nothing a normal end would save; the recent files are written as at a normal end.
[[noreturn]] void EndProgramWithoutBoard() {
    Say(adjust::LoadText(adjust::IDS_UNABLE_TO_CONNECT), MB_OK | MB_ICONSTOP);
    if (g_reporting.beforeEndWithoutBoard)
        g_reporting.beforeEndWithoutBoard();
    plat::ExitProcessNow(-1);
}

struct MeasurementRow {
    BYTE control;
    BYTE pbConfig[8];  // 0xA000 to 0xA007
};

// Which signal reaches the board's output while one threshold is measured.
constexpr MeasurementRow kMeasurementRows[kKalderThresholdCount] = {
    {0x98, {0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80, 0x80}},  // GP
    {0x98, {0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80, 0x80}},  // HD deskew
    {0x18, {0x00, 0x00, 0x00, 0xC8, 0x80, 0x40, 0x00, 0x00}},  // HD setup/hold data 0
    {0x18, {0x00, 0x00, 0x00, 0xC8, 0x80, 0x40, 0x00, 0x00}},  // HD setup/hold data 1
    {0x18, {0x00, 0x00, 0x00, 0x88, 0x80, 0x40, 0x00, 0x00}},  // DP
};

constexpr UINT kNvramBlocks[3] = {0x2000, 0x2200, 0x2400};

// The twelve bytes of a test's NVRAM entry, in the order of NvramEntryOf, as the register
// dialog names their fields.
constexpr const char* kNvramByteNames[12] = {
    "DAC 0 A (low byte)",
    "DAC 0 A (high bits)",
    "DAC 0 B (low byte)",
    "DAC 0 B (high bits)",
    "DAC 1 A (low byte)",
    "DAC 1 A (high bits)",
    "DAC 1 B (low byte)",
    "DAC 1 B (high bits)",
    "Pulse",
    "SH Clock",
    "SH Data 0",
    "SH Data 1",
};

// The entry's bytes: four in each of the three blocks.
std::array<BYTE, 12> NvramEntryOf(const KalderTest& t) {
    auto low = [](int32_t code) { return static_cast<BYTE>(code & 0xFF); };
    auto high = [](int32_t code) { return static_cast<BYTE>((code >> 8) & 0x0F); };
    return {low(t.dac0A), high(t.dac0A), low(t.dac0B), high(t.dac0B), low(t.dac1A), high(t.dac1A),
            low(t.dac1B), high(t.dac1B), t.pulse,      t.shClock,     t.shData0,    t.shData1};
}
constexpr UINT kLatchA000 = 0xA000;
constexpr UINT kDac0 = 0x6000;
constexpr UINT kDac1 = 0x6800;
constexpr BYTE kReadBackOn = 0x10;
constexpr BYTE kControlReset = 0x01;

}  // namespace

KalderCommTiming KalderCommTiming::FromProfile() {
    KalderCommTiming timing;
    timing.pauseMs = ProfileValue("CommandPause", timing.pauseMs, 1, 1000);
    timing.answerWaitMs = ProfileValue("AnswerWait", timing.answerWaitMs, 10, 10000);
    return timing;
}

CKalderComm::CKalderComm() : m_timing(KalderCommTiming::FromProfile()) {
    if (!Search())
        EndProgramWithoutBoard();
}

CKalderComm::~CKalderComm() = default;

bool CKalderComm::IsSupportedVersion(int boardType, BYTE version) {
    const BYTE bits = version & 0x70;
    switch (boardType) {
    case BoardOstraCal1:
        return bits == 0x00;
    case BoardOstraCal2:
        return bits == 0x20 || bits == 0x30;
    case Board188204000:
        return bits == 0x40;
    default:
        return false;
    }
}

// --- search and identification --------------------------------------------------------------

BOOL CKalderComm::Search() {
    for (int com = kFirstCom; com <= kLastCom; ++com) {
        auto device = std::make_unique<CKalderTTYDevice>(com, 0);
        if (!device->ComportConnected())
            continue;
        m_device = std::move(device);
        m_receive[0] = 0;
        if (GetPrompt(TRUE)) {
            Identify();
            return m_boardType != BoardNotIdentified;
        }
        m_device.reset();
    }
    return FALSE;
}

void CKalderComm::Identify() {
    BYTE version = 0;
    if (!WriteRegister(kControlRegister, kReadBackOn)) {
        Message(adjust::IDS_NO_READBACK);
        return;
    }
    if (!ReadRegister(kVersionRegister, version)) {
        Message(adjust::IDS_NO_BOARD_VERSION);
        return;
    }
    // The first model's PB config latches do not read back.
    BYTE a000 = 0, a001 = 0;
    if (!WriteLatches(0x0F, 0x0F, 0x00) || !ReadLatches(a000, a001))
        return;
    if (a000 != 0x0F || a001 != 0x0F) {
        m_boardType = BoardOstraCal1;
        m_name = "OstraCal1";
        return;
    }
    if (!WriteLatches(0x00, 0x00, 0x0F) || !ReadLatches(a000, a001))
        return;
    if (a000 != 0 || a001 != 0) {
        m_boardType = BoardOstraCal1;
        m_name = "OstraCal1";
    } else if ((version & 0x70) == 0x40) {
        m_boardType = Board188204000;
        m_name = "188-2040-00";
    } else {
        m_boardType = BoardOstraCal2;
        m_name = "OstraCal2";
    }
}

// All three writes are attempted, whatever the first ones gave.
BOOL CKalderComm::WriteLatches(BYTE a000, BYTE a001, BYTE a002) {
    BOOL ok = WriteRegister(kLatchA000, a000);
    ok = WriteRegister(kLatchA000 + 1, a001) && ok;
    ok = WriteRegister(kLatchA000 + 2, a002) && ok;
    if (!ok)
        Message(adjust::IDS_REGISTER_WRITE_FAILED);
    return ok;
}

BOOL CKalderComm::ReadLatches(BYTE& a000, BYTE& a001) {
    if (ReadRegister(kLatchA000, a000) && ReadRegister(kLatchA000 + 1, a001))
        return TRUE;
    Message(adjust::IDS_REGISTER_READ_FAILED);
    return FALSE;
}

// --- command steps --------------------------------------------------------------------------

void CKalderComm::Send(const char* text) {
    std::snprintf(m_send.data(), m_send.size(), "%s", text);
    if (m_device)
        m_device->Write(m_send.data());
}

void CKalderComm::SendByte(BYTE value) {
    char text[8];
    std::snprintf(text, sizeof text, "%.2x", value);
    Send(text);
}

void CKalderComm::Pause(DWORD ms) const {
    plat::Sleep(ms);
}

void CKalderComm::Message(UINT stringId) const {
    Say(adjust::LoadText(stringId) + m_messageTail.c_str(), MB_OK);
}

void SetKalderCommReporting(const KalderCommReporting& reporting) {
    g_reporting = reporting;
}

// What `latest` shows beyond `before`: all of it when it is another chunk, the rest when the
// chunk has grown (answers that came close together arrive as one).
const char* CKalderComm::NewText(const char* latest, const char* before) {
    const size_t known = std::strlen(before);
    if (known > 0 && std::strncmp(latest, before, known) == 0)
        return latest + known;
    return std::strcmp(latest, before) == 0 ? latest + std::strlen(latest) : latest;
}

// Each text the device shows is compared with the one it showed before, so a text that comes
// back after another (a prompt after a late answer) still counts as new.
bool CKalderComm::CollectAnswer(bool (*accept)(const char*), DWORD waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::array<char, 1024> latest{};
    std::array<char, 1024> before = m_receive;
    std::string seen;
    for (;;) {
        if (m_device && m_device->Read(latest.data(), latest.size()) > 0 &&
            std::strcmp(latest.data(), before.data()) != 0) {
            const char* fresh = NewText(latest.data(), before.data());
            if (*fresh && accept(fresh)) {
                m_answer = fresh;
                m_receive = latest;
                m_answerState = AnswerState::Answered;
                return true;
            }
            if (*fresh)
                seen = fresh;
            before = latest;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_answer = seen;
    m_answerState = seen.empty() ? AnswerState::None : AnswerState::Unexpected;
    if (!seen.empty())
        m_receive = before;
    return false;
}

void CKalderComm::ReportMissingAnswer() const {
    Message(m_answerState == AnswerState::Unexpected ? adjust::IDS_NO_PARENTHESIS : adjust::IDS_NO_ANSWER);
}

void CKalderComm::Flush() {
    if (m_device)
        m_device->Read(m_receive.data(), m_receive.size());
    m_answerState = AnswerState::None;
}

BOOL CKalderComm::GetPrompt(BOOL quiet) {
    Send("\x1B");
    Pause(m_timing.pauseMs);
    Flush();
    // After a prompt taken last the next one would look the same: the board shows a byte first
    // (examined, not changed), so that the prompt to come is new text.
    if (HasPrompt(m_receive.data())) {
        Send("E");
        Pause(2 * m_timing.pauseMs);
        CollectAnswer(HasParenthesis, m_timing.answerWaitMs);
        Send("\x1B");
        Pause(m_timing.pauseMs);
        Flush();
    }
    // The search asks ports that may have no board at all: each CR gets the pause and then a
    // look at what has come, not the answer time of a command.
    const DWORD answerWaitMs = quiet ? 0 : m_timing.answerWaitMs;
    const DWORD crPauseMs = quiet ? std::max(m_timing.pauseMs, kSearchPauseFloorMs) : m_timing.pauseMs;
    for (int i = 0; i < kPromptTries; ++i) {
        Send("\r");
        Pause(crPauseMs);
        if (CollectAnswer(HasPrompt, answerWaitMs))
            return TRUE;
    }
    if (!quiet)
        Message(adjust::IDS_NO_PROMPT);
    return FALSE;
}

void CKalderComm::SetAddress(UINT address) {
    Send("N");
    Pause(m_timing.pauseMs);
    Flush();
    char text[8];
    std::snprintf(text, sizeof text, "%.4X", address & 0xFFFF);
    Send(text);
    Pause(m_timing.pauseMs);
    Flush();
}

void CKalderComm::Examine() {
    Send("E");
    Pause(2 * m_timing.pauseMs);
    CollectAnswer(HasParenthesis, m_timing.answerWaitMs);
}

BOOL CKalderComm::GetValue(BYTE& value) {
    if (m_answerState != AnswerState::Answered) {
        ReportMissingAnswer();
        return FALSE;
    }
    const char* open = std::strchr(m_answer.c_str(), '(');
    unsigned int shown = 0;
    char digit = 0;
    if (std::sscanf(open + 1, " %c", &digit) != 1 || !std::isxdigit(static_cast<unsigned char>(digit)) ||
        std::sscanf(open + 1, "%x", &shown) != 1) {
        Message(adjust::IDS_GETVALUE_SSCANF);
        return FALSE;
    }
    value = static_cast<BYTE>(shown & 0xFF);
    // Sent back unchanged, so the monitor keeps it and shows the next address.
    SendByte(value);
    Pause(m_timing.pauseMs);
    CollectAnswer(HasParenthesis, m_timing.answerWaitMs);
    return TRUE;
}

BOOL CKalderComm::PutValue(BYTE value) {
    SendByte(value);
    Pause(m_timing.pauseMs);
    const bool answered = CollectAnswer(HasParenthesis, m_timing.answerWaitMs);
    if (!answered)
        ReportMissingAnswer();
    Flush();
    return answered;
}

BOOL CKalderComm::ReadRegister(UINT address, BYTE& value) {
    if (!GetPrompt(FALSE))
        return FALSE;
    SetAddress(address);
    Examine();
    const BOOL ok = GetValue(value);
    Flush();
    return ok;
}

// A write that resets the board gets no answer: the boot monitor starts again silently.
BOOL CKalderComm::WriteRegister(UINT address, BYTE value) {
    if (!GetPrompt(FALSE))
        return FALSE;
    SetAddress(address);
    Examine();
    Flush();
    if (address == kControlRegister && (value & kControlReset)) {
        SendByte(value);
        Pause(m_timing.pauseMs);
        Flush();
        return TRUE;
    }
    return PutValue(value);
}

// --- sequences ------------------------------------------------------------------------------

BOOL CKalderComm::BeginBlock(UINT address) {
    if (!GetPrompt(FALSE))
        return FALSE;
    SetAddress(address);
    Examine();
    return TRUE;
}

BOOL CKalderComm::PutBytes(std::initializer_list<BYTE> bytes, const Progress& step) {
    for (BYTE b : bytes) {
        if (!PutValue(b))
            return FALSE;
        if (step)
            step();
    }
    return TRUE;
}

BOOL CKalderComm::PutDacs(int32_t a, int32_t b, const Progress& step) {
    return PutBytes({static_cast<BYTE>(a & 0xFF), static_cast<BYTE>((a >> 8) & 0x0F),
                     static_cast<BYTE>(b & 0xFF), static_cast<BYTE>((b >> 8) & 0x0F)},
                    step);
}

BOOL CKalderComm::WriteTestRegisters(const KalderTest& test, BYTE boardVersion, const Progress& step) {
    if (m_boardType == BoardOstraCal2 && (boardVersion & 0x70) == 0 &&
        !WriteRegister(kControlRegister, kReadBackOn))
        return FALSE;
    if (!BeginBlock(kDac0) || !PutDacs(test.dac0A, test.dac0B, step))
        return FALSE;
    if (!BeginBlock(kDac1) || !PutDacs(test.dac1A, test.dac1B, step))
        return FALSE;
    if (!WriteRegister(kControlRegister, test.control))
        return FALSE;
    if (step)
        step();
    if (!BeginBlock(kLatchA000))
        return FALSE;
    return PutBytes({static_cast<BYTE>(test.pbConfig & 0xFF), static_cast<BYTE>((test.pbConfig >> 8) & 0xFF),
                     static_cast<BYTE>((test.pbConfig >> 16) & 0xFF), test.dmmMux, test.pulse, test.shClock,
                     test.shData0, test.shData1},
                    step);
}

// The message that ends a burn half way says how far it got: the last byte the board took.
BOOL CKalderComm::BurnTests(const KalderTest* tests, int first, int last, const Progress& step) {
    m_messageTail = "\n" + adjust::LoadText(adjust::IDS_BURN_STOPPED_AT_START).str();
    BOOL ok = TRUE;
    for (int block = 0; block < 3 && ok; ++block)
        ok = BurnBlock(block, tests, first, last, step);
    m_messageTail.clear();
    return ok;
}

BOOL CKalderComm::BurnBlock(int block, const KalderTest* tests, int first, int last, const Progress& step) {
    UINT address = kNvramBlocks[block] + 4 * static_cast<UINT>(first);
    if (!BeginBlock(address))
        return FALSE;
    for (int t = first; t <= last; ++t) {
        const std::array<BYTE, 12> entry = NvramEntryOf(tests[t]);
        for (int i = 0; i < 4; ++i, ++address) {
            if (!PutValue(entry[static_cast<size_t>(4 * block + i)]))
                return FALSE;
            if (step)
                step();
            CString burned;
            burned.Format(adjust::LoadText(adjust::IDS_BURN_STOPPED_AFTER), kNvramByteNames[4 * block + i],
                          tests[t].name, t, address);
            m_messageTail = "\n" + burned.str();
        }
    }
    return TRUE;
}

// A byte that cannot be read stops the read: going on would give every later byte the value of
// the one before it.
BOOL CKalderComm::ReadTests(int first, int last, KalderNvramTests& out, const Progress& step) {
    KalderNvramTests read = out;
    auto getByte = [&](uint8_t& value) {
        if (!GetValue(value))
            return false;
        if (step)
            step();
        return true;
    };
    auto getDac = [&](int32_t& code) {
        uint8_t low = 0, high = 0;
        if (!getByte(low) || !getByte(high))
            return false;
        code = (low | high << 8) & kKalderDacMask;
        return true;
    };
    for (UINT block : kNvramBlocks) {
        if (!BeginBlock(block + 4 * static_cast<UINT>(first)))
            return FALSE;
        for (int t = first; t <= last; ++t) {
            KalderNvramTest& e = read[static_cast<size_t>(t)];
            const bool ok = block == kNvramBlocks[0]   ? getDac(e.dac0A) && getDac(e.dac0B)
                            : block == kNvramBlocks[1] ? getDac(e.dac1A) && getDac(e.dac1B)
                                                       : getByte(e.pulse) && getByte(e.shClock) &&
                                                             getByte(e.shData0) && getByte(e.shData1);
            if (!ok)
                return FALSE;
        }
    }
    Flush();
    out = read;
    return TRUE;
}

UINT CKalderComm::ThresholdAddress(KalderThreshold threshold) {
    return threshold == ThresholdDp ? 0x2268 : 0x2068 + static_cast<UINT>(threshold);
}

BOOL CKalderComm::ReadThresholds(KalderThresholds& out) {
    KalderThresholds read{};
    auto get = [&](KalderThreshold threshold) {
        BYTE code = 0;
        if (!GetValue(code))
            return false;
        read[threshold] = static_cast<UINT>(code * kThresholdStepMv + ThresholdOffset());
        return true;
    };
    if (!BeginBlock(ThresholdAddress(ThresholdGp)))
        return FALSE;
    for (KalderThreshold t : {ThresholdGp, ThresholdHdDeskew, ThresholdHdSetupHold0, ThresholdHdSetupHold1}) {
        if (!get(t))
            return FALSE;
    }
    if (!BeginBlock(ThresholdAddress(ThresholdDp)) || !get(ThresholdDp))
        return FALSE;
    Flush();
    out = read;
    return TRUE;
}

BOOL CKalderComm::WriteThresholds(const KalderThresholds& millivolts) {
    auto code = [&](KalderThreshold threshold) {
        return static_cast<BYTE>((static_cast<int>(millivolts[threshold]) - ThresholdOffset()) /
                                 kThresholdStepMv);
    };
    if (!BeginBlock(ThresholdAddress(ThresholdGp)) ||
        !PutBytes({code(ThresholdGp), code(ThresholdHdDeskew), code(ThresholdHdSetupHold0),
                   code(ThresholdHdSetupHold1)},
                  nullptr))
        return FALSE;
    return BeginBlock(ThresholdAddress(ThresholdDp)) && PutBytes({code(ThresholdDp)}, nullptr);
}

BOOL CKalderComm::SetUpThresholdMeasurement(KalderThreshold threshold) {
    const MeasurementRow& row = kMeasurementRows[threshold];
    if (!BeginBlock(kLatchA000))
        return FALSE;
    for (BYTE b : row.pbConfig) {
        if (!PutValue(b))
            return FALSE;
    }
    return WriteRegister(kControlRegister, row.control);
}
