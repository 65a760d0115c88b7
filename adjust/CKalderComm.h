#pragma once
// The adjustment tool's link to the fixture board. It never loads the customer monitor: it
// talks to the board's boot monitor with its text commands and reaches registers and NVRAM
// bytes through examine-and-modify. It finds and identifies the board, reads and writes single
// bytes, and carries the byte sequences of the tool's dialogs.
//
// The tool's serial device hands over the latest text received without waiting, so every
// command is followed by a fixed pause. A pause alone cannot tell a late answer from the one
// before it, so the link also remembers the text it took last: after the pause of a command the
// board answers (CR, E, a byte), it waits, bounded, until the device shows text beyond that one,
// and that is the command's answer. Commands are therefore never sent ahead of an answer, so
// answers do not run together. The boot monitor shows each examined byte with its address, so
// two answers in a row never look alike; two prompts do, so GetPrompt has the board show a byte
// between them. A byte the board does not answer ends the sequence it belongs to, with its
// message.
//
// Pacing, from the tool's profile file (OstraCalAdjust.ini, section [Kalder]):
//   CommandPause = 100    ms after every command and byte (twice that after Examine), 1 to 1000
//   AnswerWait = 500      ms an expected answer may take beyond the pause, 10 to 10000 (the
//                         board answers within a few tens of ms)
// The search asks each port for the prompt with up to 10 CRs, looking at what has come after
// each CR's pause alone (at least 60 ms, the time a prompt takes to show through the device):
// a port that opens without a board costs 11 pauses (1.1 s), a port without a device nothing.
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "adjust/KalderTest.h"
#include "fixture/tool/CTTYDevice.h"
#include "platform/os/CString.h"

using CKalderTTYDevice = adjust::CTTYDevice;

// One test's twelve NVRAM bytes as read back, the DAC codes assembled.
struct KalderNvramTest {
    int32_t dac0A = 0;
    int32_t dac0B = 0;
    int32_t dac1A = 0;
    int32_t dac1B = 0;
    uint8_t pulse = 0;
    uint8_t shClock = 0;
    uint8_t shData0 = 0;
    uint8_t shData1 = 0;
};
using KalderNvramTests = std::array<KalderNvramTest, kKalderTestCount>;

// The five thresholds, in NVRAM order.
enum KalderThreshold {
    ThresholdGp,            // 0x2068
    ThresholdHdDeskew,      // 0x2069
    ThresholdHdSetupHold0,  // 0x206A
    ThresholdHdSetupHold1,  // 0x206B
    ThresholdDp,            // 0x2268
    kKalderThresholdCount,
};
using KalderThresholds = std::array<UINT, kKalderThresholdCount>;  // mV

// Board types as the tool numbers them (the main program's KalderType differs).
enum KalderBoardType {
    BoardNotIdentified = 0,
    BoardOstraCal1 = 1,
    BoardOstraCal2 = 2,
    Board188204000 = 3,
};

struct KalderCommTiming {
    DWORD pauseMs = 100;
    DWORD answerWaitMs = 500;
    // From the tool's profile file, each value falling back to its default when out of range.
    static KalderCommTiming FromProfile();
};

// How the link speaks to the person at the tool, so that it needs no windows of its own: its
// boxes (`message`), and what is to be done before the program ends because no board answered
// (`beforeEndWithoutBoard`). The tool installs the application's at start-up (its boxes, its
// recent files written); without them a box goes through plat::ShowMessageBox.
struct KalderCommReporting {
    void (*message)(const char* text, UINT style) = nullptr;
    void (*beforeEndWithoutBoard)() = nullptr;
};
void SetKalderCommReporting(const KalderCommReporting& reporting);

class CKalderComm {
public:
    using Progress = std::function<void()>;

    static constexpr UINT kVersionRegister = 0x8020;
    static constexpr UINT kControlRegister = 0x8000;
    static constexpr int kMaxThresholdMv = 900;
    static constexpr int kThresholdStepMv = 10;

    // Searches COM 0 to 6 and identifies the board. Without a board it shows "Unable to connect to
    // OSTRACAL, exiting..." and ends the program with exit code -1 (which a Linux parent sees
    // as 255); the recent-file list is written first.
    CKalderComm();
    virtual ~CKalderComm();
    CKalderComm(const CKalderComm&) = delete;
    CKalderComm& operator=(const CKalderComm&) = delete;

    int BoardType() const { return m_boardType; }
    CString Name() const { return m_name; }
    // mV that threshold code 0 stands for: 390 on the third model, else 500. The link's own,
    // so each board gets its own whatever was connected before.
    int ThresholdOffset() const { return m_boardType == Board188204000 ? 390 : 500; }
    // Whether the tool knows this board type with these version bits (4 to 6 of 0x8020).
    static bool IsSupportedVersion(int boardType, BYTE version);

    // Command steps.
    // Up to 10 CRs until the boot monitor's prompt shows. `quiet` (the search): no message, and
    // each CR only its pause, since the port may have no board.
    BOOL GetPrompt(BOOL quiet);
    void SetAddress(UINT address);
    void Examine();
    BOOL GetValue(BYTE& value);
    // FALSE, with its message, when the board did not show the next byte.
    BOOL PutValue(BYTE value);
    void Flush();
    BOOL ReadRegister(UINT address, BYTE& value);
    BOOL WriteRegister(UINT address, BYTE value);

    // Sequences; `step` is called after each byte.
    // The test's image into the live registers (17 steps).
    BOOL WriteTestRegisters(const KalderTest& test, BYTE boardVersion, const Progress& step);
    // Tests first to last into their NVRAM entries (12 steps each). A burn that stops names in
    // its message the last byte written (its field, test, entry and address).
    BOOL BurnTests(const KalderTest* tests, int first, int last, const Progress& step);
    // Tests first to last from NVRAM into `out`; false, with `out` untouched, when any byte
    // could not be read.
    BOOL ReadTests(int first, int last, KalderNvramTests& out, const Progress& step);
    // mV; false, with `out` untouched, at the first failure.
    BOOL ReadThresholds(KalderThresholds& out);
    BOOL WriteThresholds(const KalderThresholds& millivolts);
    // Routes the signal of one threshold to the board's output for measuring it.
    BOOL SetUpThresholdMeasurement(KalderThreshold threshold);
    static UINT ThresholdAddress(KalderThreshold threshold);

private:
    BOOL Search();
    void Identify();
    BOOL WriteLatches(BYTE a000, BYTE a001, BYTE a002);
    BOOL ReadLatches(BYTE& a000, BYTE& a001);
    enum class AnswerState { None, Answered, Unexpected };

    void Send(const char* text);
    void SendByte(BYTE value);
    void Pause(DWORD ms) const;
    static const char* NewText(const char* latest, const char* before);
    // Waits, up to `waitMs` (0: only a look at what has come), for new text that `accept` takes:
    // the answer of the command just sent. It becomes the taken text. False when nothing came,
    // or only text it refuses.
    bool CollectAnswer(bool (*accept)(const char*), DWORD waitMs);
    void ReportMissingAnswer() const;
    BOOL PutBytes(std::initializer_list<BYTE> bytes, const Progress& step);
    BOOL PutDacs(int32_t a, int32_t b, const Progress& step);
    BOOL BeginBlock(UINT address);
    // Block 0, 1 or 2 of the NVRAM entries of tests first to last.
    BOOL BurnBlock(int block, const KalderTest* tests, int first, int last, const Progress& step);
    void Message(UINT stringId) const;

    std::unique_ptr<CKalderTTYDevice> m_device;
    std::array<char, 1024> m_receive{};  // the text taken last, as the device showed it
    std::string m_answer;                // the new part of it: the last command's answer
    AnswerState m_answerState = AnswerState::None;
    std::array<char, 512> m_send{};
    std::string m_messageTail;  // added to every message while a burn runs: how far it got
    CString m_name = "OstraCal";
    int m_boardType = BoardNotIdentified;
    KalderCommTiming m_timing;
};
