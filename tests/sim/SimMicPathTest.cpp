// The bench's MIC path without a program: a module on MIC 0 with a stimulus the test sets in the
// world. The node the multimeter reads follows the routed channel's input-resistance code (the
// current digital image, the stored one after *RST; Tarn's trial and saved codes), and the older
// generations' calibration steps pass only in their order with the node measured.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "sim/core/BenchContext.h"
#include "sim/core/Scenario.h"
#include "sim/module/SimModule.h"

namespace {

// DAC0 A at 4.5 V (225 mV on the paddle board) routed to MIC 0 channel 0 (enable bit 0, select 0)
// or to the reference resistor, channel 35 (enable bit 1, select 1); the multimeter on the
// module input.
constexpr uint32_t kChannel0 = 0x000001;
constexpr uint32_t kReference = 0x100002;

class SimMicPathTest : public ::testing::Test {
protected:
    void Start(const std::string& module) {
        sim::Scenario scenario;
        std::string error;
        ASSERT_TRUE(scenario.Parse("[module.0]\nwidth = 34\n" + module +
                                       "[cabling.0]\nmodule = module.0\nsection.0 = mic 0\n",
                                   error))
            << error;
        m_context = std::make_unique<sim::BenchContext>(std::move(scenario), sim::BenchDirs{});
        m_context->world().SetStimulusSource([this] { return m_stimulus; });
        m_module = std::make_unique<sim::SimModule>(*m_context, "module.0", "VXI0::3::INSTR");
        ASSERT_TRUE(m_context->scenario().Problems().empty());
    }
    void Drive(double dacVolts, uint32_t routing) {
        m_stimulus.dac[0] = static_cast<uint16_t>(std::lround((dacVolts + 5.0) / 2442e-6));
        m_stimulus.routing = routing;
        m_stimulus.dmmMux = 3;
    }
    std::string Send(const std::string& message) {
        std::string reply;
        m_module->OnMessage(message, reply);
        return reply;
    }
    // Receiver 1's digital image with input 15 (probe channel 0) at `code`, every other at 15.
    static std::string Image(const char* command, int code) {
        std::string bytes("\0\0\0\x01", 4);
        for (int entry = 0; entry < 17; ++entry) {
            // The block's first entry is input 15 on the wire (PROBE:DIG); the store takes the
            // natural order, where input 15 comes sixteenth.
            const bool first = std::string(command) == "PROBE:DIG" ? entry == 0 : entry == 15;
            bytes += std::string(1, char(first ? code : 15)) + "\x3F\x3F";
        }
        return std::string(command) + " #255" + bytes;
    }
    double MeterMillivolts() const { return m_context->world().MeterVolts() * 1000.0; }

    std::unique_ptr<sim::BenchContext> m_context;
    std::unique_ptr<sim::SimModule> m_module;
    sim::SimStimulus m_stimulus;
};

TEST_F(SimMicPathTest, TheMeterReadsTheRoutedChannelsNodeAsItsCodeSetsIt) {
    Start("ir_error = 0.05\n");
    Drive(4.5, kReference);
    const double paddle = MeterMillivolts();
    EXPECT_NEAR(paddle, 225.0, 0.1);
    Drive(4.5, kChannel0);
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.05, 0.01);
    // Five codes lower the node by 5 %; *RST brings the default image back, until one is stored.
    Send(Image("PROBE:DIG", 10));
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.00, 0.01);
    Send("*RST");
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.05, 0.01);
    Send(Image("CAL:EXT:DIG:STORE", 12));
    Send("*RST");
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.02, 0.01);
}

TEST_F(SimMicPathTest, ATarnChannelTakesItsTrialCodeThenItsSavedOne) {
    Start("model_code = 0x5AA\nir_error = 0.05\n");
    Drive(4.5, kChannel0);
    const double paddle = sim::SimWorld::PaddleVolts(m_stimulus) * 1000.0;
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.05, 0.01);
    Send("CAL:EXT:INP:USE \"PROBE1\",1");  // a group loads no channel
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.05, 0.01);
    Send("CAL:EXT:INP:USE \"A2[0]\",2");
    EXPECT_NEAR(MeterMillivolts(), paddle * 0.99, 0.01);
    Send("CAL:EXT:INP:SAV \"A2[0]\",3,1.012");
    Send("CAL:EXT:INP:USE \"A2[0]\",6");
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.11, 0.01);
    Send("*RST");
    EXPECT_NEAR(MeterMillivolts(), paddle * 1.02, 0.01);
}

TEST_F(SimMicPathTest, TheCalibrationStepsPassOnlyInOrderWithTheNodeMeasured) {
    Start("gain_error = 0.03\noffset_mv = 40\n");
    auto step = [&](double dac, uint32_t routing, long microvolts, int type) {
        Drive(dac, routing);
        return Send("CAL:EXT:CHAN:THRESHOLD? 0, 0, " + std::to_string(microvolts) + ", " +
                    std::to_string(type));
    };
    Drive(4.0, kChannel0);
    const long node = std::lround(m_context->world().MeterVolts() * 1e6);
    struct Case {
        const char* what;
        double dac;
        uint32_t routing;
        long microvolts;
        int type;
        const char* reply;
    };
    const Case cases[] = {
        {"a step out of its order", 4.0, kChannel0, node, 5, "32768\n"},
        {"a node 0.6 mV off", 4.0, kChannel0, node + 600, 1, "32768\n"},
        {"a measured step on a channel not routed", 0.0, kReference, 0, 1, "32768\n"},
        {"a type that is none of the seven", 0.0, 0, 0, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(step(c.dac, c.routing, c.microvolts, c.type), c.reply) << c.what;

    // The seven steps in order: each passes with its trim (gain 3 %: 0x80 + 30; offset 40 mV:
    // 0x80 + 40), and the last stores the channel's correction.
    EXPECT_EQ(step(0.0, kChannel0, 61, 1), "158\n");
    EXPECT_EQ(step(4.0, kChannel0, node + 400, 5), "158\n");
    EXPECT_EQ(step(4.0, kChannel0, node, 3), "158\n");
    EXPECT_EQ(step(0.0, 0, 0, 7), "158\n");
    EXPECT_EQ(step(0.0, 0, 0, 6), "168\n");
    EXPECT_EQ(step(0.0, 0, 0, 4), "168\n");
    EXPECT_FALSE(m_module->Comparator().HasCorrection({0, 0}));
    EXPECT_EQ(step(0.0, 0, 0, 8), "168\n");
    EXPECT_TRUE(m_module->Comparator().HasCorrection({0, 0}));
    // Corrected, the channel trips at its programmed threshold.
    Send("SYST:CONF:THR \"ALL\",2.000");
    EXPECT_NEAR(m_module->Comparator().EffectiveThreshold({0, 0}), 2.0, 0.002);
}

}  // namespace
