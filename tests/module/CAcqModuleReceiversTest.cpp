// The probe-receiver images and the bytes of the blocks that carry them, against the scripted
// VISA library.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/CAcqModule.h"
#include "module/ProbeReceiverImages.h"
#include "tests/fakes/FakeVisa.h"
#include "tests/module/ModuleTestSupport.h"

using testing::ExitedWithCode;

namespace {

// The receiver images are global arrays indexed by device. The static setters of CAcqModule change
// only the image, and an instance method such as AmDigSetup or AmAnaSetup then sends it as one
// binary block. Because the images outlive a module and a test, a test that checks image bytes
// first initializes the device it uses.
class CAcqModuleReceiversTest : public moduletest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        FakeVisa::Reset();
        m_module = std::make_unique<CAcqModule>("VXI0::3::INSTR", InstOstraM2xx);
    }
    void TearDown() override {
        // The module goes first, while the base fixture's surroundings still exist.
        m_module.reset();
        TempDirTest::TearDown();
    }
    // The last block written: its header text and its bytes.
    static std::string LastWrite() { return FakeVisa::Written().back(); }
    // The values are ints so that bytes above 0x7F can be listed without casts. Zero bytes are
    // ordinary content here, so the result must be handled by its length and not as a C string.
    static std::string Bytes(std::initializer_list<int> values) {
        std::string out;
        for (int v : values)
            out += static_cast<char>(v);
        return out;
    }

    std::unique_ptr<CAcqModule> m_module;
};

TEST_F(CAcqModuleReceiversTest, ADefaultDigitalImage) {
    m_module->AmDigRegInit(6);
    // The block header gives the number of length digits and then the length: 2 digits, 55 bytes.
    // That is 4 bytes of device number, high byte first, plus 17 inputs of 3 bytes each.
    std::string expected = "PROBE:DIG #255" + Bytes({0, 0, 0, 6});
    for (int i = 0; i < 17; ++i)
        expected += Bytes({0x0F, 0x3F, 0x3F});
    EXPECT_EQ(LastWrite(), expected);
}

TEST_F(CAcqModuleReceiversTest, DigitalEntriesGoHighInputFirstAndAreStoredInTheirOwnOrder) {
    m_module->AmDigRegInit(9);
    // Each input gets a different first byte, its index plus one, so the position of every entry
    // in the block can be told apart. Nothing is sent until AmDigSetup.
    for (int input = 0; input < 17; ++input)
        CAcqModule::SetAmInputRes(9, input, static_cast<BYTE>(input + 1));
    m_module->AmDigSetup(9);
    std::string expected = "PROBE:DIG #255" + Bytes({0, 0, 0, 9});
    // Input 16 goes out between 8 and 7, not first, so the order is not a plain countdown. The
    // store command below carries the same 55 bytes with the inputs in ascending order.
    for (int input : {15, 14, 13, 12, 11, 10, 9, 8, 16, 7, 6, 5, 4, 3, 2, 1, 0})
        expected += Bytes({input + 1, 0x3F, 0x3F});
    EXPECT_EQ(LastWrite(), expected);

    m_module->StorePrbRcvrDigitalRegVals(9);
    expected = "CAL:EXT:DIG:STORE #255" + Bytes({0, 0, 0, 9});
    for (int input = 0; input < 17; ++input)
        expected += Bytes({input + 1, 0x3F, 0x3F});
    EXPECT_EQ(LastWrite(), expected);
}

TEST_F(CAcqModuleReceiversTest, AnAnalogImageRoutesOneInputToOneOutput) {
    m_module->AmDeviceInit(3);
    // The default: nothing routed, every gain and offset code 0x3F, no output enabled.
    EXPECT_EQ(LastWrite(), "PROBE:ANAL #229" + Bytes({0, 0, 0, 3}) + std::string(8, '\0') +
                               std::string(4, '\x3F') + '\0' + std::string(4, '\x3F') + std::string(8, '\0'));

    // Routing writes two places in the image: the input's routing byte receives the output number
    // with a select bit, and the output's offset byte receives the enable bit 0x80.
    CAcqModule::Setup1AnOut(3, 12, 2);
    CAcqModule::SetAmOutputGain(3, 2, 0x21);
    CAcqModule::SetAmOutputOffset(3, 2, 0x11);  // keeps the enable bit
    // Output 0 has no route, so its offset byte stays a plain 0x05, while output 2's becomes 0x80
    // | 0x11.
    CAcqModule::SetAmOutputOffset(3, 0, 0x05);
    m_module->AmAnaSetup(3);
    // Image bytes 15..8, 23, 24, 21, 22, 16, 19, 20, 17, 18, 7..0: input 12 is the fourth byte,
    // output 2's gain (21) and offset (22) the 11th and 12th, output 0's (17, 18) the 16th and
    // 17th.
    std::string expected = "PROBE:ANAL #229" + Bytes({0, 0, 0, 3});
    expected += Bytes({0, 0, 0, 0x08 | 2, 0, 0, 0, 0});
    // The codes go out as gain and offset pairs for outputs 3 and 2, then the routing byte of
    // input 16, then the pairs for outputs 1 and 0.
    expected += Bytes({0x3F, 0x3F, 0x21, 0x80 | 0x11, 0, 0x3F, 0x3F, 0x3F, 0x05});
    expected += Bytes({0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(LastWrite(), expected);

    // A further stage selects with bit 2; a new route disables the chip's other outputs first.
    m_module->AmDeviceInit(9);
    // Two routes in a row on one device: the second must also clear the routing byte of input 16,
    // or two inputs would stay selected.
    CAcqModule::Setup1AnOut(9, 16, 1);
    CAcqModule::Setup1AnOut(9, 0, 3);
    EXPECT_EQ(amAnaData[9].inputRouting[16], 0);
    EXPECT_EQ(amAnaData[9].inputRouting[0], 0x04 | 3);
    // Output codes are stored as gain and offset pairs, so the offset of output n is at 2 * n + 1:
    // index 3 for output 1, index 7 for output 3.
    EXPECT_EQ(amAnaData[9].outputCodes[3], 0x3F);         // output 1 no longer enabled
    EXPECT_EQ(amAnaData[9].outputCodes[7], 0x80 | 0x3F);  // output 3 is
    m_module->DisableAllOutputs();
    EXPECT_EQ(amAnaData[9].inputRouting[0], 0);
    EXPECT_EQ(amAnaData[9].outputCodes[7], 0x3F);
    // The prefix is 15 characters of command and length plus the 4 device bytes. Devices are sent
    // in ascending order, so the last block belongs to device 10.
    EXPECT_EQ(LastWrite().substr(0, 19), "PROBE:ANAL #229" + Bytes({0, 0, 0, 10}));
}

TEST_F(CAcqModuleReceiversTest, ResetFrontEndSendsEveryDeviceBothImages) {
    size_t before = FakeVisa::Written().size();
    m_module->ResetFrontEnd();
    std::vector<std::string> sent(FakeVisa::Written().begin() + static_cast<long>(before),
                                  FakeVisa::Written().end());
    // Eleven devices with two blocks each. The assertion stops the test here, since the loop below
    // indexes the list by 2 * device and 2 * device + 1.
    ASSERT_EQ(sent.size(), 22u);
    for (int device = 0; device < 11; ++device) {
        SCOPED_TRACE(device);
        EXPECT_EQ(sent[size_t(2 * device)].substr(0, 19), "PROBE:ANAL #229" + Bytes({0, 0, 0, device}));
        EXPECT_EQ(sent[size_t(2 * device + 1)].substr(0, 18), "PROBE:DIG #255" + Bytes({0, 0, 0, device}));
    }
}

TEST_F(CAcqModuleReceiversTest, AnalogCalibrationStores) {
    std::vector<BYTE> values(CAcqModule::kAnalogStoreBytes);
    // The product wraps at 256, so the block holds every byte value, zero included. A payload cut
    // at a zero byte or sent in another order would not match.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<BYTE>(i * 7);
    const std::string bytes(values.begin(), values.end());
    // The position in this list is the store kind, 0 to 3. All four take a block of the same size,
    // 1088 bytes, whose length needs four digits in the header.
    const char* commands[] = {"CAL:EXT:STORE:AGDAC", "CAL:EXT:STORE:AODAC", "CAL:EXT:STORE:AGRANGE",
                              "CAL:EXT:STORE:AORANGE"};
    for (int kind = 0; kind < 4; ++kind) {
        m_module->StorePrbRcvrAnalogValues(kind, values.data());
        EXPECT_EQ(LastWrite(), std::string(commands[kind]) + " #41088" + bytes);
    }
    EXPECT_EXIT(m_module->StorePrbRcvrAnalogValues(4, values.data()), ExitedWithCode(1),
                "CAcqModule::StorePrbRcvrAnalogValues: no store kind 4\\.");
}

TEST_F(CAcqModuleReceiversTest, EveryIndexIsBounded) {
    EXPECT_EQ(CAcqModule::GetAmInputNum(0, 0), 3);
    EXPECT_EQ(CAcqModule::GetAmInputNum(9, 3), 12);
    EXPECT_EQ(CAcqModule::GetAmInputNum(4, 1), 8);
    // Device 10 is a valid receiver device, as the reset sequence shows, but the connection table
    // has rows for devices 0 to 9 only. The limit here is therefore one lower than for the routing
    // functions, which refuse 11.
    EXPECT_EXIT(CAcqModule::GetAmInputNum(10, 0), ExitedWithCode(1),
                "CAcqModule::GetAmInputNum: no connection row for device 10\\.");
    EXPECT_EXIT(CAcqModule::GetAmInputNum(2, 4), ExitedWithCode(1),
                "CAcqModule::GetAmInputNum: no analog output 4\\.");
    EXPECT_EXIT(CAcqModule::Setup1AnOut(11, 0, 0), ExitedWithCode(1),
                "CAcqModule::Setup1AnOut: no receiver device 11\\.");
    EXPECT_EXIT(CAcqModule::Setup1AnOut(0, 17, 0), ExitedWithCode(1),
                "CAcqModule::Setup1AnOut: no receiver input 17\\.");
    EXPECT_EXIT(CAcqModule::SetAmInputRes(-1, 0, 0), ExitedWithCode(1),
                "CAcqModule::SetAmInputRes: no receiver device -1\\.");
    EXPECT_EXIT(m_module->AmAnaSetup(11), ExitedWithCode(1),
                "CAcqModule::AmAnaSetup: no receiver device 11\\.");
}

}  // namespace
