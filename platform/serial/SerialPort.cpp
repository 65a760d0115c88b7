/*
 * Drives a terminal device as a serial port: OpenPath claims the device for this program,
 * SetLineState puts it in raw mode, and Read and Write move bytes through a non-blocking
 * descriptor while poll keeps the time-outs. An open port also holds an eventfd, which CancelIo
 * makes readable to end a waiting Read and which stays readable until ResetCancel; only Read
 * watches it. A transfer copies the time-outs once at its start, so a change by SetTimeouts
 * applies from the next transfer on.
 */
#include "platform/serial/SerialPort.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/serial/ComPortMap.h"

namespace plat {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string ErrnoText(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

struct BaudEntry {
    DWORD baud;
    speed_t speed;
};

constexpr BaudEntry kBaudTable[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Milliseconds left until `deadline`, never negative, rounded up so that a poll does not wake
// just before the deadline and spin.
int MillisecondsUntil(SteadyClock::time_point deadline) {
    auto left = deadline - SteadyClock::now();
    if (left <= SteadyClock::duration::zero())
        return 0;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    // 1500 microseconds left give 2 ms, exactly 1000 give 1.
    return static_cast<int>((us + 999) / 1000);
}

// A transfer's total time-out: `perByteMs` for each byte plus `constantMs`; none when both are 0.
class TransferDeadline {
public:
    // The end is fixed here from the size asked for and is not moved as bytes arrive: 10 ms per
    // byte plus 100 ms for 20 bytes is 300 ms from now.
    TransferDeadline(DWORD perByteMs, DWORD constantMs, size_t bytes)
        : m_limited(perByteMs != 0 || constantMs != 0),
          m_at(SteadyClock::now() + std::chrono::milliseconds(uint64_t(perByteMs) * bytes + constantMs)) {}

    // For poll: the milliseconds left, -1 when there is no total time-out.
    int PollMs() const { return m_limited ? MillisecondsUntil(m_at) : -1; }

private:
    bool m_limited;
    SteadyClock::time_point m_at;
};

// The transfer so far, marked failed with `error`; the bytes it moved still count.
SerialTransfer Failed(SerialTransfer transfer, std::string error) {
    transfer.ok = false;
    transfer.error = std::move(error);
    return transfer;
}

tcflag_t DataBitsFlag(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    // SetLineState has refused anything outside 5 to 8 before it calls this, so only 8 gets here.
    default:
        return CS8;
    }
}

int DataBitsOf(tcflag_t cflag) {
    // The size is a field of several bits, so it is masked out and compared whole; testing single
    // bits would confuse the sizes.
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

}  // namespace

// Only exact rates match, nothing is rounded to a neighbour; on false `speed` is left as it was.
bool SerialBaudToSpeed(DWORD baud, unsigned int& speed) {
    for (const BaudEntry& entry : kBaudTable) {
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

DWORD SerialSpeedToBaud(unsigned int speed) {
    for (const BaudEntry& entry : kBaudTable) {
        if (entry.speed == speed)
            return entry.baud;
    }
    // 0 stands for a speed outside the table. SetLineState refuses it, so such a state read by
    // GetLineState cannot be written back unchanged.
    return 0;
}

std::string DeviceGroupName(const std::string& devicePath) {
    struct stat info {};
    if (::stat(devicePath.c_str(), &info) != 0)
        return {};
    // The strings of `entry` are stored in this buffer, so the name is copied into the result
    // before the buffer goes. A group record too large for it gives the empty name.
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->gr_name)
        return {};
    return found->gr_name;
}

SerialPort::~SerialPort() {
    Close();
}

SerialStatus SerialPort::Open(int comNumber) {
    std::string path = ComDevicePath(comNumber);
    if (path.empty())
        return SerialStatus::Failure("COM" + std::to_string(comNumber) + " has no device");
    return OpenPath(path);
}

SerialStatus SerialPort::OpenPath(const std::string& devicePath) {
    if (IsOpen())
        return SerialStatus::Failure("port already open");
    // O_NONBLOCK: opening must not wait for carrier, and every transfer waits in poll().
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because building the message may change errno.
        const int error = errno;
        SerialStatus status = SerialStatus::Failure(ErrnoText(devicePath.c_str(), error));
        status.permissionDenied = error == EACCES || error == EPERM;
        // A terminal in exclusive use refuses every other opener but root with EBUSY.
        status.inUse = error == EBUSY;
        return status;
    }

    // Ends a failed open. Closing the descriptor also releases the flock when it was already
    // taken.
    auto fail = [&](std::string text) {
        ::close(fd);
        return SerialStatus::Failure(devicePath + ": " + text);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return fail("not a character device");
    // A character device need not be a terminal: /dev/null passes the test above and is stopped
    // here.
    if (!::isatty(fd))
        return fail("not a terminal");
    // The flock is advisory and stops only programs that take it too, but that includes those run
    // by root, which TIOCEXCL lets through. LOCK_NB gives the answer at once instead of waiting
    // for the holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before fail() closes the descriptor, which could change errno.
        const bool held = errno == EWOULDBLOCK;
        SerialStatus status = fail(held ? "in use by another program" : std::strerror(errno));
        status.inUse = held;
        return status;
    }
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail(ErrnoText("TIOCEXCL", errno));

    // Non-blocking, so that ResetCancel returns at once when no cancel is pending.
    int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (cancelFd < 0) {
        ::ioctl(fd, TIOCNXCL);
        return fail(ErrnoText("eventfd", errno));
    }
    // A port starts with empty queues, whatever the previous user left in them.
    ::tcflush(fd, TCIOFLUSH);
    // The members are set only when no step can fail any more, so a failed open leaves the object
    // closed.
    m_fd = fd;
    m_cancelFd = cancelFd;
    m_path = devicePath;
    return SerialStatus::Success();
}

// May be called repeatedly: each descriptor is tested and then set to -1, so a second call closes
// nothing.
void SerialPort::Close() {
    if (m_fd >= 0) {
        // Exclusive mode outlives this descriptor when someone else keeps the terminal open
        // (a pseudo-terminal's owner does), so it is given back explicitly.
        ::ioctl(m_fd, TIOCNXCL);
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_cancelFd >= 0) {
        ::close(m_cancelFd);
        m_cancelFd = -1;
    }
    m_path.clear();
}

SerialStatus SerialPort::GetLineState(SerialLineState& state) const {
    if (!IsOpen())
        return SerialStatus::Failure("port not open");
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return SerialStatus::Failure(ErrnoText("tcgetattr", errno));
    // Only the output speed is reported; SetLineState sets both directions alike.
    state.baud = SerialSpeedToBaud(::cfgetospeed(&tio));
    state.dataBits = DataBitsOf(tio.c_cflag);
    // PARENB is tested first because PARODD has no meaning without it: a leftover PARODD alone
    // still reads as None.
    state.parity = !(tio.c_cflag & PARENB)  ? SerialParity::None
                   : (tio.c_cflag & PARODD) ? SerialParity::Odd
                                            : SerialParity::Even;
    state.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    state.parityCheck = (tio.c_iflag & INPCK) != 0;
    state.hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    state.xonXoffOut = (tio.c_iflag & IXON) != 0;
    state.xonXoffIn = (tio.c_iflag & IXOFF) != 0;
    state.xonChar = tio.c_cc[VSTART];
    state.xoffChar = tio.c_cc[VSTOP];
    return SerialStatus::Success();
}

// The values are checked before the device is touched, so an unsupported state leaves the line as
// it was.
SerialStatus SerialPort::SetLineState(const SerialLineState& state) {
    if (!IsOpen())
        return SerialStatus::Failure("port not open");
    speed_t speed = 0;
    if (!SerialBaudToSpeed(state.baud, speed))
        return SerialStatus::Failure("unsupported baud rate " + std::to_string(state.baud));
    if (state.dataBits < 5 || state.dataBits > 8 || state.stopBits < 1 || state.stopBits > 2)
        return SerialStatus::Failure("unsupported character format");

    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return SerialStatus::Failure(ErrnoText("tcgetattr", errno));
    // Raw bytes both ways: no line editing, echo, signals or character translation.
    ::cfmakeraw(&tio);
    // Cleared before anything is set, since cfmakeraw leaves CS8 behind and or-ing CS7 onto it
    // would still mean 8 bits.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a device that does not drive it still works; CREAD turns
    // the receiver on.
    tio.c_cflag |= CLOCAL | CREAD | DataBitsFlag(state.dataBits);
    if (state.parity != SerialParity::None)
        tio.c_cflag |= PARENB | (state.parity == SerialParity::Odd ? PARODD : 0);
    if (state.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (state.hardwareFlow)
        tio.c_cflag |= CRTSCTS;
    // cfmakeraw does not clear INPCK, IXOFF or IXANY, so an earlier user's settings would
    // otherwise stay in force.
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (state.parityCheck)
        tio.c_iflag |= INPCK;
    if (state.xonXoffOut)
        tio.c_iflag |= IXON;
    if (state.xonXoffIn)
        tio.c_iflag |= IXOFF;
    // Stored even with flow control off, so that GetLineState gives back what was set.
    tio.c_cc[VSTART] = state.xonChar;
    tio.c_cc[VSTOP] = state.xoffChar;
    // Reads never block in the driver; poll() keeps the time-outs.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return SerialStatus::Failure(ErrnoText("tcsetattr", errno));
    return SerialStatus::Success();
}

SerialStatus SerialPort::SetTimeouts(const SerialTimeouts& timeouts) {
    if (!IsOpen())
        return SerialStatus::Failure("port not open");
    // Another thread may be starting a transfer; the lock keeps it from copying a half-changed
    // set.
    std::lock_guard<std::mutex> lock(m_timeoutsLock);
    m_timeouts = timeouts;
    return SerialStatus::Success();
}

SerialTimeouts SerialPort::Timeouts() const {
    std::lock_guard<std::mutex> lock(m_timeoutsLock);
    return m_timeouts;
}

SerialStatus SerialPort::SetModemLines(bool dtr, bool rts) {
    if (!IsOpen())
        return SerialStatus::Failure("port not open");
    // The two masks are complementary: dtr true and rts false set DTR and clear RTS. A mask of 0
    // needs no request and is skipped below.
    int set = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int clear = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    for (auto [request, bits] : {std::pair{TIOCMBIS, set}, std::pair{TIOCMBIC, clear}}) {
        if (bits == 0)
            continue;
        if (::ioctl(m_fd, request, &bits) == 0)
            continue;
        // A pseudo-terminal has no modem lines; the kernel refuses the request with one of these.
        if (errno == ENOTTY || errno == EINVAL)
            return SerialStatus::Success();
        return SerialStatus::Failure(ErrnoText("modem lines", errno));
    }
    return SerialStatus::Success();
}

SerialTransfer SerialPort::Read(std::span<uint8_t> buffer) {
    return Read(buffer, nullptr);
}

// Returns when the buffer is full, a time-out ends the wait, or the transfer fails. `count` holds
// the bytes received in each case, and an empty buffer returns at once.
SerialTransfer SerialPort::Read(std::span<uint8_t> buffer, const ReadProgress& arrived) {
    SerialTransfer result;
    if (!IsOpen())
        return Failed(result, "port not open");
    const SerialTimeouts t = Timeouts();
    const TransferDeadline deadline(t.readTotalPerByteMs, t.readTotalConstantMs, buffer.size());
    while (result.count < buffer.size()) {
        int waitMs = deadline.PollMs();
        // The interval counts only after the first byte; until then the total time-out alone
        // applies, or no limit at all. With 250 ms of the total left and an interval of 50, the
        // wait is 50 ms; with 20 left it is 20.
        if (result.count > 0 && t.readIntervalMs != 0)
            waitMs = waitMs < 0 ? int(t.readIntervalMs) : std::min(waitMs, int(t.readIntervalMs));
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Failed(result, ErrnoText("poll", errno));
        }
        // Looked at before the data, so a cancel wins even when bytes are waiting. It is not
        // consumed here: later reads fail the same way until ResetCancel.
        if (fds[1].revents & POLLIN) {
            result.cancelled = true;
            return Failed(result, "cancelled");
        }
        // A time-out is not marked as a failure; the caller sees it by a count below the buffer's
        // size, possibly 0.
        if (ready == 0)
            return result;  // interval or total time-out
        // Tested before POLLHUP, so bytes that arrived before a hang-up are still delivered.
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(m_fd, buffer.data() + result.count, buffer.size() - result.count);
            if (n > 0) {
                result.count += size_t(n);
                // Called on the reading thread with the running total, not the new bytes: pieces
                // of 3 and 5 bytes report 3, then 8. The next poll waits until it returns.
                if (arrived)
                    arrived(result.count);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return Failed(result, n == 0 ? "line hung up" : ErrnoText("read", errno));
        }
        return Failed(result, (fds[0].revents & POLLHUP) ? "line hung up" : "line error");
    }
    return result;
}

// Each round writes first and waits only when the driver takes nothing. Success means that the
// driver has accepted the bytes, not that they have left the line.
SerialTransfer SerialPort::Write(std::span<const uint8_t> data) {
    SerialTransfer result;
    if (!IsOpen())
        return Failed(result, "port not open");
    const SerialTimeouts t = Timeouts();
    const TransferDeadline deadline(t.writeTotalPerByteMs, t.writeTotalConstantMs, data.size());
    while (result.count < data.size()) {
        ssize_t n = ::write(m_fd, data.data() + result.count, data.size() - result.count);
        if (n > 0) {
            result.count += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Failed(result, ErrnoText("write", errno));
        int waitMs = deadline.PollMs();
        // Unlike in Read, running out of time is a failure here. The test follows a write attempt,
        // so a poll that lasts to the deadline is still followed by one last try.
        if (waitMs == 0)
            return Failed(result, "write time-out");
        pollfd out{m_fd, POLLOUT, 0};
        // The returned events are not examined: after a time-out or a line error the next write
        // shows what happened.
        if (::poll(&out, 1, waitMs) < 0 && errno != EINTR)
            return Failed(result, ErrnoText("poll", errno));
    }
    return result;
}

void SerialPort::PurgeInput() {
    if (IsOpen())
        ::tcflush(m_fd, TCIFLUSH);
}

void SerialPort::CancelIo() {
    if (m_cancelFd < 0)
        return;
    // The value is added to the eventfd's counter, so a cancel sent before a Read begins is kept
    // and ends that Read.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_cancelFd, &one, sizeof one);
}

void SerialPort::ResetCancel() {
    if (m_cancelFd < 0)
        return;
    uint64_t value = 0;
    // One read takes the whole counter back to 0, however many cancels were added. With none
    // pending it fails at once, which is harmless.
    [[maybe_unused]] ssize_t n = ::read(m_cancelFd, &value, sizeof value);
}

}  // namespace plat
