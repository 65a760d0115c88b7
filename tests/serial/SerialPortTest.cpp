/*
 * Drives the serial port over a pseudo-terminal pair: the port opens the slave side and the test
 * plays the peer through the master side. The fixture opens the pair, then the port, then sets
 * line state and timeouts, so a test starts with a working 19200 baud line. Reads are judged by
 * how they end: silence after a burst, a full buffer, the total timeout, a cancel or a hang-up.
 * The tests without the fixture cover paths and COM numbers that must not open.
 */
#include "platform/serial/SerialPort.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "sim/fixture/SimPty.h"
#include "tests/support/ConfigSandbox.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

namespace {

using testsupport::ConfigSandbox;
using testsupport::TempDir;
using testsupport::WriteFile;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The first three values govern reading: 20 ms of silence ends a burst, and the total limit is 10
// ms per requested byte plus 100 ms. For ReadChunk's default of 1024 bytes that is 10340 ms, so
// there a burst ends by silence long before the total.
constexpr plat::SerialTimeouts kFixtureTimeouts = {20, 10, 100, 10, 100};

class SerialPortOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_pty.Open(error)) << error;
        ASSERT_TRUE(m_port.OpenPath(m_pty.SlavePath())) << "open";
        plat::SerialLineState state;
        state.baud = 19200;
        ASSERT_TRUE(m_port.SetLineState(state));
        ASSERT_TRUE(m_port.SetTimeouts(kFixtureTimeouts));
    }

    // Bytes written to the master side arrive at the port as if received from the line.
    void PeerWrite(const std::string& bytes) {
        ASSERT_EQ(::write(m_pty.MasterFd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // One Read call, cut to the bytes that came. A timeout counts as success with a short or empty
    // result, so only a real failure trips the check here.
    std::string ReadChunk(size_t size = 1024) {
        std::string buffer(size, '\0');
        plat::SerialTransfer got =
            m_port.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer.data()), size));
        EXPECT_TRUE(got.ok) << got.error;
        buffer.resize(got.count);
        return buffer;
    }

    sim::SimPty m_pty;
    plat::SerialPort m_port;
};

TEST_F(SerialPortOnPty, OpenIsExclusiveUntilClosed) {
    plat::SerialPort second;
    plat::SerialStatus refused = second.OpenPath(m_pty.SlavePath());
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("in use"), std::string::npos) << refused.error;

    m_port.Close();
    EXPECT_TRUE(second.OpenPath(m_pty.SlavePath()));
}

// A regular file, a character device that is no terminal and a missing path must each leave the
// port closed.
TEST(SerialPort, RefusesWhatIsNotATerminal) {
    TempDir dir;
    WriteFile(dir.File("plain"), "x");
    for (const std::string& path : {dir.File("plain"), std::string("/dev/null"), dir.File("missing")}) {
        SCOPED_TRACE(path);
        plat::SerialPort port;
        EXPECT_FALSE(port.OpenPath(path));
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST(SerialPort, ComNumberWithoutDeviceFailsToOpen) {
    ConfigSandbox sandbox;
    sandbox.WriteIni("OstraPlatform.ini", "[Serial]\nCOM5 = none\n");
    plat::SerialPort port;
    // COM5 is removed by its entry and COM0 has no device by default, so both fail before there is
    // any path to open.
    EXPECT_FALSE(port.Open(5));
    EXPECT_FALSE(port.Open(0));
}

TEST_F(SerialPortOnPty, LineSettingsAreRaw8N1WithoutFlowControl) {
    plat::SerialLineState state;
    // Differs from the 19200 set by the fixture, so reading 2400 back proves that the second call
    // took effect.
    state.baud = 2400;
    state.parityCheck = true;
    ASSERT_TRUE(m_port.SetLineState(state));
    ASSERT_TRUE(m_port.SetModemLines(true, true));  // a pseudo-terminal has no modem lines

    plat::SerialLineState back;
    ASSERT_TRUE(m_port.GetLineState(back));
    EXPECT_EQ(back.baud, 2400u);
    EXPECT_EQ(back.dataBits, 8);
    EXPECT_EQ(back.parity, plat::SerialParity::None);
    EXPECT_EQ(back.stopBits, 1);
    EXPECT_TRUE(back.parityCheck);
    EXPECT_FALSE(back.hardwareFlow);
    EXPECT_FALSE(back.xonXoffOut);
    EXPECT_FALSE(back.xonXoffIn);

    // What the other side of the line sees: no echo, no line editing, no translation.
    EXPECT_EQ(m_pty.LineBaud(), 2400u);
    termios tio{};
    // Terminal settings belong to the device and not to the descriptor, so a second descriptor
    // sees what the port has set. O_NOCTTY keeps the pseudo-terminal from becoming the controlling
    // terminal of the test process.
    int fd = ::open(m_pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // With VMIN and VTIME both zero the kernel's read returns at once with what is there, so the
    // waiting has to be done by the port's own timeouts.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST_F(SerialPortOnPty, UnsupportedBaudRateIsRefused) {
    plat::SerialLineState state;
    state.baud = 12345;
    EXPECT_FALSE(m_port.SetLineState(state));
}

TEST_F(SerialPortOnPty, OneReadIsOneBurstEndedBy20msOfSilence) {
    auto peer = std::async(std::launch::async, [this] {
        PeerWrite("abc");
        std::this_thread::sleep_for(5ms);  // well inside the interval: same burst
        PeerWrite("def");
        std::this_thread::sleep_for(80ms);  // a gap: a new burst
        PeerWrite("ghi");
    });
    EXPECT_EQ(ReadChunk(), "abcdef");
    EXPECT_EQ(ReadChunk(), "ghi");
    peer.get();
}

TEST_F(SerialPortOnPty, ReadEndsWhenTheBufferIsFull) {
    PeerWrite("0123456789");
    // A full buffer ends the read without waiting for silence; the six bytes left over must still
    // be there for the next read.
    EXPECT_EQ(ReadChunk(4), "0123");
    EXPECT_EQ(ReadChunk(), "456789");
}

TEST_F(SerialPortOnPty, SilentLineEndsTheReadAfterItsTotalTimeout) {
    // 10 ms per byte of 4 bytes plus 100 ms.
    auto start = Clock::now();
    // The total is 4 * 10 + 100 = 140 ms; the check below allows 5 ms less for timer rounding.
    EXPECT_EQ(ReadChunk(4), "");
    EXPECT_GE(Clock::now() - start, 135ms);
}

TEST_F(SerialPortOnPty, CancelIoEndsABlockedReadAtOnce) {
    ASSERT_TRUE(m_port.SetTimeouts({20, 0, 0, 0, 0}));  // no total: would wait for ever
    auto reader = std::async(std::launch::async, [this] {
        uint8_t buffer[16];
        return m_port.Read(buffer);
    });
    // Gives the reader time to block. The wait is longer than the 20 ms interval, which must not
    // end a read that has received nothing yet.
    std::this_thread::sleep_for(30ms);
    m_port.CancelIo();
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    plat::SerialTransfer got = reader.get();
    EXPECT_TRUE(got.cancelled);
    EXPECT_FALSE(got.ok);

    // A cancelled port stays open: after the reset and with the usual timeouts it reads again.
    m_port.ResetCancel();
    ASSERT_TRUE(m_port.SetTimeouts(kFixtureTimeouts));
    PeerWrite("x");
    EXPECT_EQ(ReadChunk(), "x");
}

TEST_F(SerialPortOnPty, WriteReachesThePeer) {
    const std::string text(511, 'w');
    plat::SerialTransfer sent =
        m_port.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(sent.ok) << sent.error;
    EXPECT_EQ(sent.count, text.size());
    std::string received;
    (void)testsupport::WaitUntil([&] {
        // The bytes may arrive in several pieces, so they are gathered until the full length is
        // there; a read that brings nothing is simply tried again.
        char buffer[1024];
        const ssize_t n = ::read(m_pty.MasterFd(), buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, size_t(n));
        return received.size() >= text.size();
    });
    EXPECT_EQ(received, text);
}

TEST_F(SerialPortOnPty, HungUpLineFailsTheReadInsteadOfSpinning) {
    // Closing the master hangs up the slave. The read must report this as a failure, neither as an
    // empty success, which a caller would repeat for ever, nor as a cancel.
    m_pty.Close();
    uint8_t buffer[16];
    plat::SerialTransfer got = m_port.Read(buffer);
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.cancelled);
}

}  // namespace
