// The technician's hands on a running bench: re-cabling and faults set and cleared while the
// modules answer over the frame server, the refusals (each with its reason, changing nothing),
// the state, the control channel's line protocol and bounds, and a process of another user.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/LocalSocket.h"
#include "sim/fixture/SimFixture.h"
#include "sim/frame/SimFrameComponent.h"
#include "sim/frame/SimMessageSplitter.h"
#include "sim/module/SimModule.h"
#include "sim/meters/SimMetersComponent.h"
#include "tests/support/ScopedBench.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/Wait.h"

namespace {

using sim::SimControlAnswer;
using sim::SimMessageSplitter;

// module.0 in slot 3 answers as VXI0::3::INSTR and has a cabling section; module.1 has none, so
// that a command can create it. fault.keep waits for a query that no test sends and serves only as
// an existing fault to list, collide with and clear. There is deliberately a [dmm] but no [scope],
// which one of the refusals relies on.
const char* const kScenario = R"([frame.0]
[module.0]
slot = 3
[cabling.0]
module = module.0
section.0 = probe QX-41 B041001
[module.1]
slot = 5
model_code = 0x5AA
width = 68
[fault.keep]
target = module
module = module.1
match = NOSUCH?
reply = none
[fixture]
pacing = no
[dmm]
)";

// A session to one module over the frame server's wire, spoken by hand.
class ModuleSession {
public:
    // Takes the port number from the platform setting the bench wrote, the digits after the colon,
    // and connects on the loopback address. The setting must be there: with an empty address
    // std::stoi throws.
    ModuleSession(sim::Bench& bench, const std::string& resource) {
        const std::string address =
            bench.context().config().Ini(sim::BenchConfig::kPlatformIni, "Frame", "Local").value_or("");
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The watchdog: no read here waits longer.
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(address.find(':') + 1))));
        // The opening exchange is plain text lines; after the OK line the same connection carries
        // binary frames. A failure at any step only leaves Open() false, which each test asserts
        // before its first query.
        m_open = ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                 Send("OPEN " + resource + "\n") && Line().starts_with("OK ");
    }
    ~ModuleSession() { ::close(m_fd); }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    bool Open() const { return m_open; }

    // The reply to a query: its frame's kind ('D' data, 'S' a status) and data. The module's
    // session confirms each write first ('W'), which is skipped.
    std::string Query(const std::string& query, char* kind = nullptr) {
        if (!Send(SimMessageSplitter::Frame('D', true, query)))
            return "(not sent)";
        for (;;) {
            // A frame is a six-byte header, whose last four bytes are the data length, and then
            // the data: the reply "0\n" is 6 + 2 = 8 bytes. The first size check must come first,
            // because Length() reads the header bytes.
            while (m_received.size() < 6 || m_received.size() < 6 + Length()) {
                if (!Receive())
                    return "(no reply)";
            }
            const char frameKind = m_received[0];
            std::string data = m_received.substr(6, Length());
            // Only this frame is removed; bytes of the following one, received in the same chunk,
            // stay for the next turn or the next query.
            m_received.erase(0, 6 + data.size());
            if (frameKind == 'W')
                continue;
            // Written only when a reply is returned, so after "(not sent)" or "(no reply)" the
            // caller's variable keeps its old value.
            if (kind)
                *kind = frameKind;
            return data;
        }
    }

private:
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would end the
    // test program. A partial send counts as a failure too.
    bool Send(const std::string& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // False means closed, failed or ten seconds without data; the callers give up on it, so no
    // loop here runs on for ever.
    bool Receive() {
        char chunk[4096];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        m_received.append(chunk, static_cast<size_t>(got));
        return true;
    }
    // Returns one line without its newline and leaves the rest in the buffer. On failure the
    // result is empty, which cannot pass for an OK line.
    std::string Line() {
        while (m_received.find('\n') == std::string::npos) {
            if (!Receive())
                return {};
        }
        std::string line = m_received.substr(0, m_received.find('\n'));
        m_received.erase(0, line.size() + 1);
        return line;
    }
    // Reads the big-endian length at bytes 2 to 5, so 00 00 01 02 gives 258. The cast keeps bytes
    // of 0x80 and above from being sign-extended. At least six bytes must have been received.
    size_t Length() const {
        size_t length = 0;
        for (size_t i = 2; i < 6; ++i)
            length = (length << 8) | static_cast<unsigned char>(m_received[i]);
        return length;
    }

    int m_fd = -1;
    bool m_open = false;
    // Bytes received but not yet used. Line() and Query() share it, so frame bytes that arrive
    // together with the opening line are not lost.
    std::string m_received;
};

// Gives each test a freshly started bench, so cabling and faults changed by one test do not reach
// the next. Commands go straight to the bench's control object, while a ModuleSession sees their
// effect from outside, over the frame server; the control socket has tests of its own.
class BenchControlTest : public testing::Test {
protected:
    void SetUp() override {
        m_bench = std::make_unique<testsupport::ScopedBench>(kScenario);
        ASSERT_TRUE(m_bench->Started());
    }

    sim::Bench& Bench() { return m_bench->bench(); }
    SimControlAnswer Command(const std::string& line) { return Bench().control().Command(line); }
    std::vector<std::string> Lines() const { return m_bench->context().transcript().Lines(); }
    // Matches a whole transcript line, not a part of one, so the wording in the tests must be
    // exact.
    bool Recorded(const std::string& line) const {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The path as the bench hands it to the programs it serves, through their environment.
    std::string SocketPath() { return Bench().Environment().at("OSTRA_BENCH_CONTROL"); }

    std::unique_ptr<testsupport::ScopedBench> m_bench;
};

// Turns the lines of a state answer back into scenario text. That the scenario parser accepts it
// is part of what the tests check: the state can be read like a scenario file.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(BenchControlTest, ACableMovedWhileTheBenchRunsReachesTheModuleAndTheTranscript) {
    ModuleSession session(Bench(), "VXI0::3::INSTR");
    ASSERT_TRUE(session.Open());
    // Read before the move, to show that the later reply changed because of the command and not
    // from the start.
    EXPECT_EQ(session.Query("SYST:CONF:PROB:HEAD? 0"), "1,1,QX-41,B041001,,,,0,0,0,0,0,0,0\n");

    SimControlAnswer pulled = Command("cable module.0 section 0 = none");
    EXPECT_TRUE(pulled.ok) << pulled.text;
    EXPECT_EQ(pulled.Wire(), "OK module.0 section 0 = none (was probe QX-41 B041001)\n");
    EXPECT_EQ(session.Query("SYST:CONF:PROB:HEAD? 0"), "0\n");
    // The move lies between the two queries, as it happened.
    std::vector<std::string> lines = Lines();
    // Splits the transcript at the line recording the move: the same query must stand once before
    // it and once after it. Had the move been recorded late or early, one side would count two and
    // the other none.
    auto moved = std::find(lines.begin(), lines.end(),
                           "VXI0::3::INSTR - cabling: section 0 = none (was probe QX-41 B041001)");
    ASSERT_NE(moved, lines.end());
    EXPECT_EQ(std::count(lines.begin(), moved, "VXI0::3::INSTR < SYST:CONF:PROB:HEAD? 0"), 1);
    EXPECT_EQ(std::count(moved, lines.end(), "VXI0::3::INSTR < SYST:CONF:PROB:HEAD? 0"), 1);

    // A test fixture plugged in, then a key of its own; another plug takes that key with it.
    EXPECT_TRUE(Command("cable module.0 section.1 = fixture QX4X").ok);
    // The key can be written with a space or a dot before the section number; the state gives it
    // back as cal_status.1.
    EXPECT_TRUE(Command("cable module.0 cal_status 1 = 1").ok);
    EXPECT_EQ(session.Query("SYST:CONF:PROB:HEAD? 1"), "10,1,DKQX4X,,,,2024-01-15,1,120,0.75\n");
    sim::Scenario state;
    std::string error;
    ASSERT_TRUE(state.Parse(Joined(Command("state").lines), error)) << error;
    EXPECT_EQ(state.Text("cabling.0", "section.0"), "none");
    EXPECT_EQ(state.Text("cabling.0", "cal_status.1"), "1");
    EXPECT_TRUE(Command("cable module.0 section 1 = mic 2").ok);
    // Parsed again into the same object, which must drop the earlier content: the check that
    // cal_status.1 is gone depends on it.
    ASSERT_TRUE(state.Parse(Joined(Command("state").lines), error)) << error;
    EXPECT_EQ(state.Text("cabling.0", "section.1"), "mic 2");
    EXPECT_FALSE(state.Has("cabling.0", "cal_status.1"));
    EXPECT_EQ(session.Query("SYST:CONF:PROB:HEAD? 1"), "1,1,MIC,MIC2,,,,0,0,0,0,0,0,0\n");

    // A merge cable on the module's right connector: the left end of a merged set.
    EXPECT_EQ(session.Query("SYST:CONF:WELD:RES?"), "NONE\n");
    // The command names the connector that holds the cable, while the module reports its place in
    // the set, so "right" is answered with LEFT.
    EXPECT_EQ(Command("cable module.0 weld = right").text, "module.0 weld = right (was none)");
    EXPECT_EQ(session.Query("SYST:CONF:WELD:RES?"), "LEFT\n");
    EXPECT_TRUE(Recorded("VXI0::3::INSTR - merge cables: weld = right (was none)"));
    ASSERT_TRUE(state.Parse(Joined(Command("state").lines), error)) << error;
    EXPECT_EQ(state.Text("module.0", "weld"), "right");

    // A module without a [cabling.N] gets one.
    EXPECT_TRUE(Command("cable module.1 section 1 = probe QX-61").ok);
    ASSERT_TRUE(state.Parse(Joined(Command("state").lines), error)) << error;
    // The new section is named after the whole module name, cabling.module.1, and its module key
    // ties it to the module.
    EXPECT_EQ(state.Text("cabling.module.1", "module"), "module.1");
    EXPECT_EQ(state.Text("cabling.module.1", "section.1"), "probe QX-61");
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

TEST_F(BenchControlTest, ARefusedCommandNamesItsReasonAndChangesNothing) {
    struct Case {
        const char* command;
        const char* reason;
    };
    // Runs from unknown words and malformed lines through unknown names and values to things that
    // are settled when the bench starts. No case succeeds, so fault.f never comes into being and
    // each case meets the same bench. The fault set on "keep" is well formed by itself and fails
    // only because that name already has another target.
    const Case cases[] = {
        {"frobnicate",
         "unknown command 'frobnicate'; the bench knows cable, pic, fault set, fault clear, state"},
        {"", "an empty command"},
        {"state now", "state takes no arguments"},
        {"cable module.0 section 0 = none\x01", "a command is one line of printable text"},
        {"cable module.0 section 0", "cable needs the form: cable <module> section <K> = <connector>"},
        {"cable module.0 section x = none", "'x' is no probe section number"},
        {"cable module.0 section 0 =", "cable needs a value after '='"},
        {"cable module.0 section 0 = \"probe", "a quoted value must end with a quote"},
        {"cable module.9 section 0 = none",
         "no module 'module.9'; the bench's modules are module.0, module.1"},
        {"cable module.1 section 2 = none", "module.1 has probe sections 0 to 1, no section 2"},
        {"cable module.0 section 0 = prob QX-41", "'prob QX-41' is none of none, mic <n>, probe <model>"},
        {"cable module.0 section 0 = mic 7", "[cabling.0] section.0: the MIC cable is 0 to 3"},
        {"cable module.0 colour 0 = red", "[cabling.0] colour.0: no key of [cabling.N]"},
        {"cable module.0 weld = sideways", "'sideways' is none of none, left, right, both"},
        {"cable module.9 weld = both", "no module 'module.9'"},
        {"fault", "fault needs set or clear"},
        {"fault set f", "fault set needs a name and its keys"},
        {"fault set f kind stuck", "'kind stuck': expected key = value"},
        {"fault set f kind = a; kind = b", "key 'kind' given twice"},
        {"fault set f target = module; # kind = reply", "'# kind = reply': expected key = value"},
        {"fault set f kind = silent", "[fault.f] target: missing"},
        {"fault set f target = robot; kind = x", "[fault.f] target: 'robot' is none of"},
        {"fault set f target = module; module = module.0; kind = stuck; colour = red",
         "[fault.f] colour: no key of a fault with target = module"},
        {"fault set f target = dmm; kind = absent; match = x",
         "[fault.f] match: no key of a fault with target = dmm"},
        {"fault set f target = module; module = module.7; kind = reply",
         "[fault.f] module: 'module.7' names no [module.N]"},
        {"fault set f target = module; module = module.0; kind = wobble",
         "kind: 'wobble' is none of reply, long"},
        {"fault set f target = module; module = module.0; kind = stuck; channel = Z9[0]",
         "[fault.f] needs channel = <a channel of the module>"},
        {"fault set f target = module; module = module.0; kind = reply; after = -1",
         "[fault.f] after: -1 is outside 0..1000000"},
        {"fault set f target = frame; kind = refuse", "refuses connections from its start only"},
        {"fault set f target = frame; kind = silent; host = far", "[fault.f] host: 'far' has no [frame.N]"},
        {"fault set f target = frame; kind = silent; resource = VXI0::9::INSTR",
         "resource: 'VXI0::9::INSTR' is no resource of host 'local'"},
        {"fault set f target = fixture; kind = missing-image",
         "the image is installed when the bench starts only"},
        {"fault set f target = fixture; kind = extra; bytes = \"\"", "[fault.f] bytes must not be empty"},
        {"fault set f target = gpib; kind = no_library",
         "the driver library is named when the bench starts only"},
        {"fault set f target = dmm; kind = loud", "[fault.f] kind 'loud' is not a fault of dmm"},
        {"fault set f target = scope; kind = silent", "[fault.f] target scope: the bench has no [scope]"},
        {"fault set keep target = frame; kind = silent",
         "[fault.keep] has target = module; clear it before setting a fault of another target"},
        {"fault clear", "fault clear needs the fault's name"},
        {"fault clear nothing", "no fault fault.nothing; the bench has fault.keep"},
    };
    // The whole state as text, taken once; comparing it after each refusal also catches a command
    // that was applied in part before it failed.
    const std::string before = Command("state").Wire();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const SimControlAnswer answer = Command(c.command);
        EXPECT_FALSE(answer.ok);
        // The reason need only be contained in the answer, so a case can give just the telling
        // part of a longer message.
        EXPECT_NE(answer.text.find(c.reason), std::string::npos) << answer.text;
        EXPECT_EQ(answer.Wire().rfind("ERR ", 0), 0u);
        EXPECT_EQ(Command("state").Wire(), before);
    }
    // Each refusal is a bench error, with the command it refused.
    const std::vector<std::string> errors = m_bench->context().transcript().Errors();
    // One error for each case and no more: the state commands between them succeed and must add
    // none.
    EXPECT_EQ(errors.size(), std::size(cases));
    ASSERT_FALSE(errors.empty());
    // The first case of the table, checked in full to fix the form: the refused command in quotes,
    // then the reason.
    EXPECT_EQ(errors.front(),
              "control: refused \"frobnicate\": unknown command 'frobnicate'; the bench knows "
              "cable, pic, fault set, fault clear, state");
}

TEST_F(BenchControlTest, FaultsSetAndClearedWhileTheBenchRunsActFromThen) {
    ModuleSession session(Bench(), "VXI0::3::INSTR");
    ASSERT_TRUE(session.Open());
    // The reply of a module without a fault, compared again after each fault is cleared.
    const std::string identity = "Vantrel,OstraM230,B000000,FVER:5.6.14\n";
    ASSERT_EQ(session.Query("*IDN?"), identity);

    // A module's reply, after one that passes; set anew, its count starts again.
    const std::string idn =
        "fault set idn target = module; module = module.0; match = *IDN?; reply = garbled; after = 1";
    // With after = 1 the first matching query passes and the second is garbled.
    SimControlAnswer set = Command(idn);
    ASSERT_TRUE(set.ok) << set.text;
    EXPECT_EQ(set.text,
              "fault.idn set: target = module; module = module.0; match = *IDN?; reply = garbled; after = 1");
    EXPECT_EQ(session.Query("*IDN?"), identity);
    EXPECT_EQ(session.Query("*IDN?"), "garbled\n");
    // The same command again replaces the fault. If the old count went on, the very next query
    // would come back garbled instead of passing.
    ASSERT_TRUE(Command(idn).ok);
    EXPECT_EQ(session.Query("*IDN?"), identity);
    EXPECT_EQ(session.Query("*IDN?"), "garbled\n");
    ASSERT_TRUE(Command("fault clear idn").ok);
    EXPECT_EQ(session.Query("*IDN?"), identity);
    EXPECT_TRUE(
        Recorded("control - fault.idn set: target = module; module = module.0; match = *IDN?; reply = "
                 "garbled; after = 1"));
    EXPECT_TRUE(Recorded("control - fault.idn cleared"));

    // The frame server's: the reply becomes a status; a quoted value keeps its bytes.
    ASSERT_TRUE(
        Command(
            "fault set status target = frame; kind = status; resource = VXI0::3::INSTR; match = \"*IDN?\"")
            .ok);
    // Needed because a status frame has data as well, here the four bytes of the status value;
    // only the frame's kind tells it from a reply.
    char kind = 0;
    EXPECT_EQ(session.Query("*IDN?", &kind), SimMessageSplitter::BigEndian32(0xBFFF003E));
    EXPECT_EQ(kind, 'S');
    // The name may be given with or without the "fault." prefix; the fault idn was cleared without
    // it.
    ASSERT_TRUE(Command("fault clear fault.status").ok);
    EXPECT_EQ(session.Query("*IDN?", &kind), identity);
    EXPECT_EQ(kind, 'D');

    // A channel's comparator error (and an input-resistance error) set and cleared live: the
    // channel's trip point moves, and comes back with the module's own.
    sim::SimFrameHost& host = *Bench().Component<sim::SimFrameComponent>()->Host("local");
    // Looks into the module itself, since no query used here shows the offset. The start value of
    // -1 would expose a callback that never ran, and the cast to a reference throws if the device
    // is not a module.
    auto offsetOfC00 = [&host] {
        double offset = -1;
        host.WithDevice("VXI0::3::INSTR", [&](sim::SimMessageDevice& device) {
            offset = dynamic_cast<sim::SimModule&>(device).Comparator().OffsetError({0, 0});
        });
        return offset;
    };
    EXPECT_EQ(offsetOfC00(), 0.0);
    ASSERT_TRUE(
        Command("fault set off target = module; module = module.0; kind = comparator; channel = C0[0]; "
                "offset_mv = 60")
            .ok);
    // offset_mv is in millivolts and the comparator's error in volts, so 60 becomes 0.060.
    EXPECT_DOUBLE_EQ(offsetOfC00(), 0.060);
    ASSERT_TRUE(Command("fault clear off").ok);
    EXPECT_EQ(offsetOfC00(), 0.0);
    EXPECT_TRUE(
        Command("fault set ir target = module; module = module.0; kind = input_resistance; channel = C0[0]; "
                "ir_error = 0.3")
            .ok);
    ASSERT_TRUE(Command("fault clear ir").ok);

    // The fixture board's and the multimeter's.
    sim::SimFixtureBoard& board = *Bench().Component<sim::SimFixture>()->Board();
    // A carriage return normally draws an answer from the board; with the fault set it returns
    // nothing. The second call after clearing shows that the board was only muted.
    ASSERT_TRUE(Command("fault set quiet target = fixture; kind = silent").ok);
    EXPECT_TRUE(board.Receive('\r').empty());
    ASSERT_TRUE(Command("fault clear quiet").ok);
    EXPECT_FALSE(board.Receive('\r').empty());
    sim::SimMetersComponent& meters = *Bench().Component<sim::SimMetersComponent>();
    // Asks for the multimeter's presence inside the bus's Locked call and carries the result out
    // through a local variable.
    auto dmmListens = [&meters] {
        bool present = false;
        meters.Bus()->Locked([&] { present = meters.Dmm()->Present(); });
        return present;
    };
    ASSERT_TRUE(Command("fault set gone target = dmm; kind = absent").ok);
    EXPECT_FALSE(dmmListens());
    ASSERT_TRUE(Command("fault clear gone").ok);
    EXPECT_TRUE(dmmListens());

    // A fault of the scenario goes as well.
    ASSERT_TRUE(Command("fault clear keep").ok);
    // The faults set above were each cleared, so with keep gone none is left; the one cabling
    // section is the scenario's own.
    EXPECT_EQ(Command("state").text, "1 cabling section(s), 0 fault(s)");
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// Moving a probe while the program reads its header: every reply is one of the two headers.
TEST_F(BenchControlTest, ACableMovedWhileTheModuleAnswersGivesOneHeaderOrTheOther) {
    ModuleSession session(Bench(), "VXI0::3::INSTR");
    ASSERT_TRUE(session.Open());
    std::atomic<bool> done{false};
    // Even turns unplug the probe and odd turns plug it in again, so the 40 moves end with the
    // probe plugged in, as at the start.
    std::thread hands([&] {
        for (int i = 0; i < 40; ++i)
            Command(i % 2 ? "cable module.0 section 0 = probe QX-41 B041001"
                          : "cable module.0 section 0 = none");
        done = true;
    });
    int replies = 0;
    // The second condition makes sure that at least one reply is checked even if all the moves are
    // over before the first query.
    while (!done || replies == 0) {
        const std::string header = session.Query("SYST:CONF:PROB:HEAD? 0");
        ++replies;
        // Leaves the loop instead of returning from the test: the thread must still be joined
        // below, as destroying a joinable std::thread ends the program.
        if (header != "0\n" && header != "1,1,QX-41,B041001,,,,0,0,0,0,0,0,0\n") {
            ADD_FAILURE() << header;
            break;
        }
    }
    hands.join();
    EXPECT_TRUE(m_bench->context().transcript().Errors().empty());
}

// A client of the channel, by hand.
class ChannelClient {
public:
    // A failed connection leaves the descriptor negative, which Connected() reports.
    explicit ChannelClient(const std::string& path) {
        std::string error;
        m_fd = plat::ConnectLocalSocket(path, error);
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~ChannelClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ChannelClient(const ChannelClient&) = delete;
    ChannelClient& operator=(const ChannelClient&) = delete;

    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::string& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything until the channel closes the connection (or the watchdog ends the wait).
    std::string UntilClosed() {
        // A close, an error and the ten-second limit all end the loop alike, so callers judge by
        // the text received.
        std::string all;
        char chunk[4096];
        for (ssize_t got; (got = ::recv(m_fd, chunk, sizeof chunk, 0)) > 0;)
            all.append(chunk, static_cast<size_t>(got));
        return all;
    }
    // The lines up to the `count`-th status line.
    std::string Answers(int count) {
        // Reads one byte at a time so that nothing after the last wanted status line is taken from
        // the socket; a later Answers or UntilClosed call still finds it there.
        std::string all;
        int statuses = 0;
        char c = 0;
        std::string line;
        while (statuses < count && ::recv(m_fd, &c, 1, 0) == 1) {
            all += c;
            line += c;
            if (c != '\n')
                continue;
            // Lines beginning with neither OK nor ERR are the body of an answer, such as the
            // state's scenario text, which comes ahead of its status line. They are returned but
            // not counted.
            statuses += line.starts_with("OK") || line.starts_with("ERR") ? 1 : 0;
            line.clear();
        }
        return all;
    }

private:
    int m_fd = -1;
};

TEST_F(BenchControlTest, TheChannelInThePrivateDirectoryAnswersEachLineAndClosesAnOverlongOne) {
    const std::string path = SocketPath();
    EXPECT_EQ(path, m_bench->dir() + "/control.sock");
    struct stat info {};
    // The mode is checked in full: 0700 gives the owner everything and group and others nothing.
    ASSERT_EQ(::stat(m_bench->dir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ChannelClient client(path);
    ASSERT_TRUE(client.Connected());
    // Three requests in one send, the first ended by CR LF: the channel has to split them, drop
    // the CR, answer in order and go on after the ERR of the second.
    ASSERT_TRUE(client.Send("cable module.0 section 0 = none\r\nfrob\nstate\n"));
    EXPECT_EQ(client.Answers(3),
              "OK module.0 section 0 = none (was probe QX-41 B041001)\n"
              "ERR unknown command 'frob'; the bench knows cable, pic, fault set, fault clear, state\n"
              "[cabling.0]\nmodule = module.0\nsection.0 = none\n"
              "[fault.keep]\ntarget = module\nmodule = module.1\nmatch = NOSUCH?\nreply = none\n"
              "OK 1 cabling section(s), 1 fault(s)\n");
    // The line is 6 + 2000 bytes and its newline, well beyond the limit of 1024. Unlike an unknown
    // command, this ends the connection, so the client can read until the close.
    ASSERT_TRUE(client.Send("state " + std::string(2000, 'x') + "\n"));
    EXPECT_EQ(client.UntilClosed(), "ERR a request line longer than 1024 bytes: connection closed\n");
    EXPECT_TRUE(Recorded("control ! a request line longer than 1024 bytes: connection closed"));

    // The platform's client, as the script's statement and ostra-bench control use it.
    std::string answer;
    std::string error;
    EXPECT_TRUE(plat::LocalRequest(
        path, "state", [](std::string_view line) { return line.starts_with("OK"); }, {}, answer, error))
        << error;
    // The answer holds the state's text as well; the last "OK" in it starts the status line.
    EXPECT_EQ(answer.substr(answer.rfind("OK")), "OK 1 cabling section(s), 1 fault(s)\n");
}

TEST_F(BenchControlTest, TheChannelServesAFewConnectionsAtOnceAndClosesIdleOnes) {
    // A channel of its own with smaller bounds, on the same hands.
    sim::SimControlServer server(Bench().control(), m_bench->context().transcript());
    // Two connections and 300 ms keep the test short. The limits are set before Start, so they
    // hold from the first connection.
    sim::SimControlLimits limits;
    limits.maxConnections = 2;
    limits.idleMs = 300;
    server.SetLimits(limits);
    std::string error;
    ASSERT_TRUE(server.Start(m_bench->dir() + "/small.sock", error)) << error;
    ChannelClient first(server.Path());
    ChannelClient second(server.Path());
    ASSERT_TRUE(first.Connected() && second.Connected());
    // Waiting for this answer proves that the first connection is being served before the third
    // arrives. The third must come within the 300 ms, while the other two still count as open.
    ASSERT_TRUE(first.Send("state\n"));
    EXPECT_EQ(first.Answers(1).substr(0, 11), "[cabling.0]");
    ChannelClient third(server.Path());
    EXPECT_EQ(third.UntilClosed(),
              "ERR connection refused: 2 control connections are open, the most the bench serves\n");
    // The one that never sent a line is told; the one that had its answer is only closed.
    EXPECT_EQ(second.UntilClosed(), "ERR no complete request line within 300 ms: connection closed\n");
    EXPECT_EQ(first.UntilClosed(), "");
    EXPECT_TRUE(
        Recorded("control ! connection refused: 2 control connections are open, the most the bench serves"));
    EXPECT_TRUE(Recorded("control ! no complete request line within 300 ms: connection closed"));
    // Stopping also removes the socket file, so no dead name stays behind in the directory.
    server.Stop();
    EXPECT_FALSE(std::filesystem::exists(m_bench->dir() + "/small.sock"));
}

// ostra-bench control as the user "nobody" (the tests run as root; as another user they skip):
// the private directory keeps it from the socket; where the directory and the socket let it in,
// the bench refuses it.
TEST_F(BenchControlTest, AProcessOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    // Where the system has no user of this name, the number 65534 stands in for both user and
    // group.
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    testsupport::TempDir outputs("ostra-control-nobody");
    ::chmod(outputs.Path().c_str(), 0777);
    const std::string errorsPath = outputs.File("stderr.txt");
    // Everything the child needs is ready before it forks: it only drops to nobody and runs the
    // program.
    auto runAsNobody = [&] {
        // The strings are built before the fork because the child may have been copied while
        // another thread held the heap's lock; allocating memory there could then hang.
        std::string program = OSTRA_BENCH_PROGRAM;
        std::string command = "control";
        std::string dir = m_bench->dir();
        std::string state = "state";
        char* argv[] = {program.data(), command.data(), dir.data(), state.data(), nullptr};
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The order matters: the error file is opened and the groups are changed while the
            // child is still root, and the user comes last, since after setuid it could do none of
            // this. Truncating the file leaves only the messages of the latest run. Exit codes 97
            // and 96 tell a failed preparation and a failed exec from the program's own 1 and 2.
            const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (errors < 0 || ::dup2(errors, 2) < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
                ::setuid(uid) != 0)
                ::_exit(97);
            ::execv(argv[0], argv);
            ::_exit(96);
        }
        // Gives -1 both when the child is not done within the limit and when a signal ended it.
        const auto status = testsupport::WaitForExit(pid, std::chrono::seconds(60));
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    };

    // The private directory is the user's alone: the socket cannot be reached.
    EXPECT_EQ(runAsNobody(), 2);
    // The program ends with 2 when it cannot reach the bench and with 1, further down, when the
    // bench answers with a refusal.
    EXPECT_NE(testsupport::ReadFile(errorsPath).find("Permission denied"), std::string::npos)
        << testsupport::ReadFile(errorsPath);

    // Let in by the directory and the socket, the process reaches the bench, which refuses it.
    std::string base = testing::TempDir();
    // Trailing slashes would make the base longer than the directory names it is compared with,
    // and the walk below would stop one level early.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // Goes from the bench's directory up to the base, without the base itself: for /tmp/a/b under
    // /tmp it changes /tmp/a/b and then /tmp/a. Mode 0711 lets others pass through a directory but
    // not list it.
    for (std::string dir = m_bench->dir(); dir.size() > base.size() && dir.starts_with(base);
         dir = dir.substr(0, dir.rfind('/')))
        ::chmod(dir.c_str(), 0711);
    // Connecting to a local socket needs write permission on its file, so the open directories
    // alone would not be enough.
    ASSERT_EQ(::chmod(SocketPath().c_str(), 0666), 0);
    EXPECT_EQ(runAsNobody(), 1);
    const std::string refused = testsupport::ReadFile(errorsPath);
    // The bench runs as the test's user, which is root here, hence user 0.
    EXPECT_NE(refused.find(" is not the bench's user 0"), std::string::npos) << refused;
    const std::vector<std::string> errors = m_bench->context().transcript().Errors();
    // Only the second run may leave an error: the first was stopped by the directory and never
    // reached the bench.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("control: connection refused: user " + std::to_string(uid) + " (process ", 0),
              0u)
        << errors[0];
    // The bench's own user is still served.
    EXPECT_TRUE(Command("state").ok);
}

// The probe on the fixture's PIC moves between its connectors, as the Probe+PIC pages ask.
TEST(BenchControlPic, TheProbeOnThePicMovesBetweenItsConnectors) {
    // A bench of its own, because the common scenario has no [pic] section.
    testsupport::ScopedBench bench("[fixture]\ncom = 1\n[pic]\nprobe = QX-43\n");
    ASSERT_TRUE(bench.Started());
    sim::SimControl& control = bench.bench().control();
    sim::SimFixtureBoard& board = *bench.bench().Component<sim::SimFixture>()->Board();
    EXPECT_EQ(board.PicConnector(), 0);
    SimControlAnswer moved = control.Command("pic connector = 2");
    EXPECT_TRUE(moved.ok) << moved.text;
    EXPECT_EQ(moved.text, "pic connector = 2 (was 0)");
    EXPECT_EQ(board.PicConnector(), 2);
    EXPECT_TRUE(control.Command("pic connector = none").ok);
    // None is an empty optional and not a number, which keeps it apart from connector 0, where the
    // probe started.
    EXPECT_EQ(board.PicConnector(), std::nullopt);
    const std::vector<std::string> lines = bench.context().transcript().Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "fixture - pic: connector 2 on the PIC"), lines.end());
    // Connectors count from 0, so 4 is the first number past the end of a probe with four.
    const struct {
        const char* command;
        const char* reason;
    } refused[] = {
        {"pic connector = 4", "the probe has 4 connector(s)"},
        {"pic connector = x", "'x' is no PIC connector (a number, or none)"},
        {"pic plug = 1", "pic needs the form: pic connector = <K> | none"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.command);
        const SimControlAnswer answer = control.Command(r.command);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, r.reason);
    }
    // The refusals left the probe unplugged, as the last accepted command had put it.
    EXPECT_EQ(board.PicConnector(), std::nullopt);
}

}  // namespace
