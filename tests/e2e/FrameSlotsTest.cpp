// The program against a frame server other local clients crowd: idle connections without the
// bench's token hold their whole share and more, yet the program gets its slots at once; a page
// that waits for a person longer than the idle limit keeps the program's sessions; and a program
// the server refuses shows why. OSTRACAL's own entry, in process, on the bench at its time scale.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "platform/visa/VisaConfig.h"
#include "tests/harness/WizardRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

const std::vector<std::string> kUnattended = {"Manufacturing", "AutoVerify", "NoWait", "NoWarmupCheck",
                                              "Timebase"};

// A connection to the local frame server that sends `request` (nothing when empty) and then stays
// silent; closed with the object.
class IdleClient {
public:
    IdleClient(int port, const std::string& request) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && !request.empty())
            (void)!::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    ~IdleClient() { ::close(m_fd); }
    IdleClient(const IdleClient&) = delete;
    IdleClient& operator=(const IdleClient&) = delete;

private:
    int m_fd = -1;
};

int LocalFramePort() {
    const std::string local = plat::ReadPlatformString("Frame", "Local");
    return std::stoi(local.substr(local.rfind(':') + 1));
}

class FrameSlotsTest : public testsupport::TestDirectoryTest {
protected:
    void StartBench(const std::string& extra = {}) {
        harness::WizardRun run;
        run.scenario = testsupport::ReadFile(std::string(OSTRA_SCENARIO_DIR) + "/timebase.scenario") + extra;
        m_bench = std::make_unique<harness::InProcessBench>(run, Dir());
        ASSERT_EQ(m_bench->Error(), "");
    }
    std::unique_ptr<harness::InProcessBench> m_bench;
};

TEST_F(FrameSlotsTest, ACrowdOfIdleConnectionsWithoutTheTokenLeavesTheProgramItsSlots) {
    StartBench();
    const int port = LocalFramePort();
    std::vector<std::unique_ptr<IdleClient>> crowd;
    // Frame sessions that say nothing after HELLO, and connections that say nothing at all:
    // more than the server has slots.
    for (int i = 0; i < 64; ++i)
        crowd.push_back(std::make_unique<IdleClient>(port, "HELLO 8\n"));
    for (int i = 0; i < 16; ++i)
        crowd.push_back(std::make_unique<IdleClient>(port, ""));
    harness::WizardRun run;
    run.words = kUnattended;
    const auto started = std::chrono::steady_clock::now();
    const harness::WizardRunResult result = m_bench->Run(run);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_FALSE(result.sections.empty());
    EXPECT_EQ(result.sections[0].status, "Pass");
}

// The instruction page waits for the technician longer than the idle limit: the program's frame
// session and module sessions, silent all that time, are its own and stay.
TEST_F(FrameSlotsTest, AnInstructionPageWaitingLongerThanTheIdleLimitKeepsTheSessions) {
    StartBench("[visa]\nidle_limit_ms = 300\n");
    harness::WizardRun run;
    run.words = {"Manufacturing", "NoWarmupCheck", "Timebase"};
    run.script = R"(timeout 60
wait window 102
click 1001
wait window "Verification"
next
wait window 133
sleep 1000
next
wait window 134
wait idle
expect text 1011 "Pass"
cancel
wait box "Are you sure you want to cancel?"
answer Yes
wait gone "Verification"
click 1
wait exit
)";
    const harness::WizardRunResult result = m_bench->Run(run);
    EXPECT_EQ(result.scriptError, "");
    EXPECT_EQ(result.exitCode, 0);
    for (const std::string& error : result.benchErrors)
        EXPECT_EQ(error.find("idle"), std::string::npos) << error;
}

// A program whose token is not the bench's is refused at once, and its status dialog says why;
// the technician cancels.
TEST_F(FrameSlotsTest, AProgramTheServerRefusesShowsTheReason) {
    StartBench();
    const std::string ini = m_bench->Bench().dir() + "/windows/OstraPlatform.ini";
    const std::string text = testsupport::ReadFile(ini);
    ASSERT_TRUE(testsupport::WriteFile(
        ini, std::regex_replace(text, std::regex("Token=[0-9a-f]+"), "Token=0123456789abcdef")));
    harness::WizardRun run;
    run.words = kUnattended;
    run.script = R"(timeout 30
wait window 30020
expect contains 30022 "the frame server refused the connection: the token is not this bench's"
click 2
wait exit
)";
    const harness::WizardRunResult result = m_bench->Run(run);
    EXPECT_EQ(result.scriptError, "");
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.sections.empty());
}

}  // namespace
