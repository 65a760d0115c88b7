#pragma once
// One serial port on termios, with the blocking behaviour and time-outs of the system's COM ports.
//
// Open is exclusive: O_NOCTTY, an advisory lock on the device (flock, which also holds against a
// second program running as root) and TIOCEXCL. The device must be a character device that is a
// terminal; anything else fails to open.
//
// Time-outs are kept in milliseconds and enforced with poll(); termios' own VMIN/VTIME (tenths of
// a second) are not used. A read ends when the line has been idle for the interval time-out after
// at least one byte, when the buffer is full, or when the total time-out has passed; so one read
// normally returns one burst of characters from the peer. A read that ends by a time-out is not
// an error: it returns the bytes it has (maybe none).
//
// CancelIo makes a Read blocked in another thread return at once; the serial device's reader uses
// it in place of cancelling overlapped I/O when it is told to end. Writes are not cancelled: they
// are bounded by their own time-out, and a request queued just before shutdown still goes out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "platform/os/WinTypes.h"

namespace plat {

enum class SerialParity { None, Odd, Even };

// The line state of an open port. Modem lines (DTR, RTS) are set separately.
struct SerialLineState {
    DWORD baud = 9600;
    int dataBits = 8;  // 5 to 8
    SerialParity parity = SerialParity::None;
    int stopBits = 1;           // 1 or 2
    bool parityCheck = false;   // check received parity (has no effect while parity is none)
    bool hardwareFlow = false;  // RTS/CTS
    bool xonXoffOut = false;    // honour XON/XOFF from the peer
    bool xonXoffIn = false;     // send XON/XOFF to the peer
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
};

// All in milliseconds. A read's total is readTotalPerByteMs × bytes requested + readTotalConstantMs;
// a total of 0 (both parts 0) means no total limit, an interval of 0 no interval limit.
struct SerialTimeouts {
    DWORD readIntervalMs = 0;
    DWORD readTotalPerByteMs = 0;
    DWORD readTotalConstantMs = 0;
    DWORD writeTotalPerByteMs = 0;
    DWORD writeTotalConstantMs = 0;
};

struct [[nodiscard]] SerialStatus {
    bool ok = true;
    std::string error;
    // Set when the system refused the user access to the device (its permissions): unlike a
    // missing or busy port, the user can mend this.
    bool permissionDenied = false;
    // Set when another program holds the port (its exclusive use, or its lock).
    bool inUse = false;

    explicit operator bool() const { return ok; }
    static SerialStatus Success() { return {}; }
    static SerialStatus Failure(std::string text) { return {false, std::move(text)}; }
};

// The name of the group that owns the device at `devicePath` (who may open it besides its owner);
// empty when it cannot be determined.
std::string DeviceGroupName(const std::string& devicePath);

// The result of a Read or Write: the bytes moved (also when it failed part way), and whether it
// failed (line error, hang-up, write time-out) or was cancelled.
struct [[nodiscard]] SerialTransfer {
    size_t count = 0;
    bool ok = true;
    bool cancelled = false;
    std::string error;
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device that "COM<comNumber>" names (see ComPortMap.h); fails for a number
    // without a device, a device in use, a device that is not a terminal, or one the user may
    // not open (permissionDenied).
    SerialStatus Open(int comNumber);
    SerialStatus OpenPath(const std::string& devicePath);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& DevicePath() const { return m_path; }

    SerialStatus GetLineState(SerialLineState& state) const;
    SerialStatus SetLineState(const SerialLineState& state);
    SerialStatus SetTimeouts(const SerialTimeouts& timeouts);
    SerialTimeouts Timeouts() const;
    // Asserts or clears DTR and RTS. A device without modem lines (a pseudo-terminal) accepts
    // this as done: there is nothing to hold.
    SerialStatus SetModemLines(bool dtr, bool rts);

    SerialTransfer Read(std::span<uint8_t> buffer);
    // The same read, telling `arrived` the count of bytes in `buffer` each time more have come,
    // so that a reader can hand out bytes before the read ends.
    using ReadProgress = std::function<void(size_t received)>;
    SerialTransfer Read(std::span<uint8_t> buffer, const ReadProgress& arrived);
    SerialTransfer Write(std::span<const uint8_t> data);
    // Discards what the driver has received and no Read has taken yet. Not while a Read runs.
    void PurgeInput();

    // From any thread: the current and every later Read return at once, cancelled, until
    // ResetCancel.
    void CancelIo();
    void ResetCancel();

private:
    int m_fd = -1;
    int m_cancelFd = -1;  // eventfd, readable while cancelled
    std::string m_path;

    mutable std::mutex m_timeoutsLock;
    SerialTimeouts m_timeouts;
};

// Maps a baud rate to termios' speed constant; false for a rate termios does not offer.
bool SerialBaudToSpeed(DWORD baud, unsigned int& speed);
// The baud rate of a termios speed constant, 0 when unknown.
DWORD SerialSpeedToBaud(unsigned int speed);

}  // namespace plat
