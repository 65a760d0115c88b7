#pragma once
// One instrument on the bench's GPIB bus. The bus hands it every complete message (the bytes up
// to the one sent with EOI) and reads its replies back in pieces as the controller asks for them.
// Every member is called with the bus's lock held, so a device needs no lock of its own.
//
// Bounded, as an instrument's buffers are: it keeps kMaxUnreadReplies replies nobody has read
// (a later one is dropped, and the bus says so as a bench error) and the latest kReceivedKept
// commands for the tests' look at them.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace sim {

class SimGpibDevice {
public:
    // `secondary` is 0 for none, else the bus form 0x60 + n.
    SimGpibDevice(int primary, int secondary) : m_primary(primary), m_secondary(secondary) {}
    virtual ~SimGpibDevice() = default;

    int Primary() const { return m_primary; }
    int Secondary() const { return m_secondary; }
    // An absent device is on the bus but does not listen (a fault the bench can clear).
    bool Present() const { return m_present; }
    void SetPresent(bool present) { m_present = present; }

    // A complete message from the controller.
    void Receive(const std::string& message);
    // Selected device clear: pending input and output are dropped.
    virtual void Clear();

    bool HasOutput() const { return !m_output.empty(); }
    // Takes up to `max` bytes of the oldest reply; `end` is set when its last byte went.
    std::string TakeOutput(size_t max, bool& end);
    // The commands received, in order, each as sent (for tests and the bench transcript): the
    // latest kReceivedKept.
    std::vector<std::string> Received() const { return {m_received.begin(), m_received.end()}; }
    // Why replies were dropped since the last call ("" when none were), for the bus to report.
    std::string TakeDroppedNote();

    static constexpr size_t kMaxUnreadReplies = 256;
    static constexpr size_t kReceivedKept = 10000;

protected:
    // One program message unit, without its leading colon and trailing white space.
    virtual void Command(const std::string& command) = 0;
    // Queues one reply message; it ends with the byte sent with EOI.
    void Respond(const std::string& text);

private:
    int m_primary;
    int m_secondary;
    bool m_present = true;
    std::deque<std::string> m_output;
    size_t m_outputOffset = 0;
    size_t m_dropped = 0;  // replies dropped since the last note
    std::deque<std::string> m_received;
};

// Upper-case header of a command ("MEAS:VOLT:DC?") and the rest after the first blank.
void SplitCommand(const std::string& command, std::string& header, std::string& arguments);

}  // namespace sim
