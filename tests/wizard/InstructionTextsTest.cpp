// The instruction texts of the string table against their catalogue: each text's beginning, its
// placeholders (exactly these, no others) and the open step number it ends in; the texts quoted
// whole, word for word; and the joins that complete an open step.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "resources/OstracalStrings.h"
#include "resources/ResourceIds.h"

namespace {

// Checks the wording the string table returns for a list of instruction ids, first by shape, then
// whole, then joined. The catalogue rows drive a loop that tests how each text starts, what it
// holds in angle brackets and how it ends. A smaller table carries complete texts for exact
// comparison, and the last test concatenates texts to see that their step numbers run on. The
// tests share only constant tables and the Text helper, so they can run in any order. An id listed
// in both tables has to agree with both, so a change of wording may need two edits here.
struct CatalogueRow {
    // Looks the text up and also names the row in the failure trace, next to the symbol the string
    // table gives for it.
    UINT id;
    // Compared from the first character, with case, spaces and punctuation. It may stop in the
    // middle of a sentence, as the IDS_INSTRUCTIONS_TIMING row does after "fixture's", because
    // nothing is checked about what follows it.
    const char* begins;
    // Names with their angle brackets, in any order, since they are compared as a set. An empty
    // list is a claim too: the text must then hold no placeholder at all.
    std::vector<std::string> placeholders;
    // A value n means the text stops right after "n. ", trailing space included, so that another
    // text can be appended to finish the step. Zero can stand for "complete" because no row ends
    // in a step numbered 0.
    int openStep;  // 0 when the text is complete
};

// clang-format off
const std::vector<CatalogueRow>& Catalogue() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and repeated calls see the same rows. Two of the rows, IDS_INSTRUCTIONS_ANALOG_OUTPUTS
    // and IDS_INSTRUCTIONS_CLICK_NEXT, begin without a step number because they are appended to a
    // text that already ends in one. The first of them ends in an open step 5 itself, so it fits
    // after a text that ends in an open step 4.
    static const std::vector<CatalogueRow> rows = {
        {IDS_INSTRUCTIONS_MIC, "--- <KALDERNAME> Fixture Setup ---", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_CERTIFY, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<SECTION>", "<GPPROBENUMBER>"}, 4},
        {IDS_INSTRUCTIONS_PIC, "--- <KALDERNAME> Fixture Setup ---", {"<KALDERNAME>", "<GPPROBENUMBER>"}, 0},
        {IDS_INSTRUCTIONS_TIMING, "1. Connect a probe from <SECTION> on the Ostra module to the <KALDERNAME> fixture's", {"<SECTION>", "<KALDERNAME>", "<GPPROBENUMBER>"}, 3},
        {IDS_INSTRUCTIONS_DP_SH, "1. Connect <SECTION> on the module to the <KALDERNAME> fixture's  <DPPROBENUMBER> Setup", {"<SECTION>", "<KALDERNAME>", "<DPPROBENUMBER>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_B5X_FIRST, "1. Connect all probes to the Logic Analyzer.", {"<SECTION>", "<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_GAIN_OFFSET, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<SECTION>", "<GPPROBENUMBER>"}, 4},
        {IDS_INSTRUCTIONS_TIMING_ADJ_MFG_FIRST, "1. Connect a probe from <SECTION> on the module to the <KALDERNAME> fixture's appropriate", {"<SECTION>", "<KALDERNAME>", "<GPPROBENUMBER>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_MFG_NEXT, "1. Leave probes connected to the <KALDERNAME> fixture, and move only the module end.", {"<KALDERNAME>", "<SECTION>", "<MASTERREFCHAN>"}, 0},
        {IDS_INSTRUCTIONS_MERGED_DESKEW, "1. Connect a probe from <MASTERREFCHAN> on the <MASTERSLOTS> module to the fixture's", {"<MASTERREFCHAN>", "<MASTERSLOTS>", "<SLAVESLOTS>", "<SLAVEREFCHAN>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_SAVE, "1. Click \"Next>\"", {}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_FIRST, "1. Connect all probes to the module.", {"<SECTION>", "<KALDERNAME>", "<GPPROBENUMBER>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_NEXT, "1. For best deskew, leave all probes connected to the module, and move probes only at the", {"<KALDERNAME>", "<SECTION>", "<GPPROBENUMBER>", "<MASTERREFCHAN>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_B5X, "1. Connect probes from <SECTION> on the Ostra to the <KALDERNAME> fixture's appropriate", {"<SECTION>", "<KALDERNAME>", "<HDPROBENUMBER>", "<GPPROBENUMBER>"}, 0},
        {IDS_INSTRUCTIONS_MIC_CONCISE, "1. Connect the OSTRACAL BNC cables to the Ostra Analog Output connectors.", {}, 0},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_B5X, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<SECTION>", "<GPPROBENUMBER>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_MFG_B5X_NEXT, "1. Leave probe heads connected to the <KALDERNAME> fixture. Change probe placement only", {"<KALDERNAME>", "<SECTION>", "<MASTERREFCHAN>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_B5X_NEXT, "1. For best deskew, leave all probes connected to the Ostra, and move probes only at the", {"<KALDERNAME>", "<SECTION>", "<GPPROBENUMBER>", "<MASTERREFCHAN>"}, 0},
        {IDS_INSTRUCTIONS_PIC_QX32_FIRST, "--- <KALDERNAME> Fixture Setup ---", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_PIC_QX32_NEXT, "1. Leave the probe head connected to J121 or J131 on the <KALDERNAME> fixture.", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_1, "1. Connect the module end of a QX-32 probe that contains a clock channel to the module", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_2, "1. Connect the module end of a QX-32 probe that contains a clock channel to the module", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_3, "1. Connect the module end of a QX-32 probe that contains a clock channel to the module", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_4, "1. Connect the module end of a QX-32 probe that contains a clock channel to the module", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_ADJ_QX32_NEXT, "1. Leave all probe heads and module end connectors in their current positions.", {}, 0},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX32_CLOCK, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<SECTION>"}, 4},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX32_OTHER, "1. Leave the probe head connected to J121 or J131 on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<SECTION>"}, 3},
        {IDS_INSTRUCTIONS_TIMING_QX32_CLOCK, "1. Select the module end of the QX-32 probe that contains a clock or qualifier channel", {"<SECTION>", "<KALDERNAME>"}, 3},
        {IDS_INSTRUCTIONS_TIMING_QX32_OTHER, "1. Select the module end of the QX-32 probe that does NOT contain a clock or qualifier", {"<SECTION>"}, 3},
        {IDS_INSTRUCTIONS_MIC_NO_ANALOG, "--- <KALDERNAME> Fixture Setup ---", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_ANALOG_OUTPUTS, "Connect a QX-91 cable from each Analog Output BNC on the Ostra module to the", {"<KALDERNAME>"}, 5},
        {IDS_INSTRUCTIONS_CLICK_NEXT, "Click \"Next >\"", {}, 0},
        {IDS_INSTRUCTIONS_SCOPE, "Connect a 285-6032-00 BNC-to-BNC cable from each Ostra Module analog output to the", {}, 4},
        {IDS_INSTRUCTIONS_PIC_QX43_1, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_PIC_QX43_2, "1. Disconnect the probe from the PIC and connect it to C3-CK3 on the Logic Analyzer", {}, 0},
        {IDS_INSTRUCTIONS_PIC_QX43_3, "1. Disconnect the probe from the PIC and connect it to A1-CK1 on the Logic Analyzer", {}, 0},
        {IDS_INSTRUCTIONS_PIC_QX43_4, "1. Disconnect the probe from the PIC and connect it to A3 on the Logic Analyzer module.", {}, 0},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX43, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>"}, 4},
        {IDS_INSTRUCTIONS_LEAVE_CABLES, "1. Leave ALL cables attached as previously instructed.", {}, 2},
        {IDS_INSTRUCTIONS_TIMING_QX43, "1. Connect the QX-43 probe head to J610 [DATA] of the DESKEW & MIN PULSE section on the", {"<KALDERNAME>"}, 3},
        {IDS_INSTRUCTIONS_PIC_LNK2X_MASTER, "--- <KALDERNAME> Fixture Setup ---", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_PIC_LNK2X_SLAVE, "1. Leave the input end of the SYSLNK2X cable connected to the MIC.", {}, 0},
        {IDS_INSTRUCTIONS_PIC_LNK3X, "--- <KALDERNAME> Fixture Setup ---", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_PIC_LNK4X_MASTER, "--- <KALDERNAME> Fixture Setup ---", {"<KALDERNAME>"}, 0},
        {IDS_INSTRUCTIONS_PIC_LNK4X_SLAVE1, "1. Leave the input end of the SYSLNK4X cable connected to the MIC.", {}, 0},
        {IDS_INSTRUCTIONS_PIC_LNK4X_SLAVE2, "1. Leave the input end of the SYSLNK4X cable connected to the MIC.", {}, 0},
        {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE, "1. Connect the MFG_DESKEW_FIXT to the Ostra module <SECTION> probe input.", {"<SECTION>"}, 3},
        {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE, "1. Connect the MFG_DESKEW_FIXT to Ostra probe position <SECTION_CONCISE>.", {"<SECTION_CONCISE>"}, 3},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_CONCISE, "1. Connect the OSTRACAL BNC cables to the Ostra Analog Output connectors.", {"<SECTION_CONCISE>"}, 3},
        {IDS_INSTRUCTIONS_SCOPE_CONCISE, "Connect the OSCILLOSCOPE BNC cables to the Ostra Analog Output connectors.", {}, 4},
        {IDS_INSTRUCTIONS_TIMING_TARN_MFG_FIXTURE_CONCISE2, "1. Connect the MFG_DESKEW_FIXT to Ostra Probe position <SECTION_CONCISE>.", {"<SECTION_CONCISE>"}, 2},
        {IDS_INSTRUCTIONS_MERGED_TARN_MFG_MASTER, "1. Connect the MFG_DESKEW_FIXT to the <MASTERSLOTS> module <SECTION> probe input.", {"<MASTERSLOTS>", "<SECTION>"}, 3},
        {IDS_INSTRUCTIONS_MERGED_TARN_MFG_SLAVE, "1. Connect the MFG_DESKEW_FIXT to the <SLAVESLOTS> module <SECTION> probe input.", {"<SLAVESLOTS>", "<SECTION>", "<MASTERSLOTS>"}, 3},
        {IDS_INSTRUCTIONS_MERGED_TARN_CUST_MASTER, "1. On the <SECTION> connector of the <MASTERSLOTS> module, connect the module end of the", {"<SECTION>", "<MASTERSLOTS>"}, 5},
        {IDS_INSTRUCTIONS_MERGED_TARN_CUST_SLAVE, "1. On the <SECTION> connector of the <SLAVESLOTS> module, connect the module end of the", {"<SECTION>", "<SLAVESLOTS>", "<MASTERSLOTS>"}, 5},
        {IDS_INSTRUCTIONS_RESTORE_DEFAULTS, "WARNING: This procedure will remove all Deskew and Merged Deskew calibration data from", {}, 0},
        {IDS_INSTRUCTIONS_PIC_DUAL, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>", "<PADDLEBOARDNAME>"}, 0},
        {IDS_INSTRUCTIONS_PIC_HCD, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>", "<PADDLEBOARDNAME>"}, 0},
        {IDS_INSTRUCTIONS_TIMING_TARN_CUST_FIXTURE, "1. Connect to the <SECTION> module socket, the module end of the same probe as will be", {"<SECTION>"}, 5},
        {IDS_INSTRUCTIONS_PIC_QX42_FIRST, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>"}, 0},
        {IDS_INSTRUCTIONS_PIC_QX42_NEXT, "1. Swap the two module ends of the probe.", {}, 0},
        {IDS_INSTRUCTIONS_TIMING_QX41DBL_PAIR, "1. Connect the <PROBENAME> probe head to J610 [DATA] of the DESKEW & MIN PULSE section on", {"<PROBENAME>", "<KALDERNAME>", "<SECTION>", "<SECTIONPLUSONE>"}, 3},
        {IDS_INSTRUCTIONS_TIMING_QX41DBL_B, "1. Connect the <PROBENAME> probe head to J610 [DATA] of the DESKEW & MIN PULSE section on", {"<PROBENAME>", "<KALDERNAME>", "<SECTION>"}, 3},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX42_FIRST, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>"}, 4},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX42_NEXT, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>"}, 4},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX41DBL_PAIR, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>", "<SECTION>", "<SECTIONPLUSONE>"}, 3},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX41DBL_B, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>", "<SECTION>"}, 3},
        {IDS_INSTRUCTIONS_GAIN_OFFSET_QX42DBL, "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.", {"<KALDERNAME>", "<PROBENAME>"}, 4},
        {IDS_INSTRUCTIONS_TIMING_QX42DBL, "1. Connect the <PROBENAME> probe head to J610 [DATA] of the DESKEW & MIN PULSE section on", {"<PROBENAME>", "<KALDERNAME>"}, 4},
        {IDS_INSTRUCTIONS_TIMING_QX42_PAIR, "1. Connect the <PROBENAME> probe head to J610 [DATA] of the DESKEW & MIN PULSE section on", {"<PROBENAME>", "<KALDERNAME>", "<SECTION>", "<SECTIONPLUSONE>"}, 3},
        {IDS_INSTRUCTIONS_TIMING_QX42_SECOND, "1. Connect the <PROBENAME> probe head to J610 [DATA] of the DESKEW & MIN PULSE section on", {"<PROBENAME>", "<KALDERNAME>", "<SECTION>"}, 3},
    };
    return rows;
}

// Pairs an id with its entire expected text. This catches a change in the middle of a text, which
// a catalogue row does not see as long as the beginning, the set of placeholders and the ending
// stay the same.
struct FullText {
    UINT id;
    const char* text;
};

// The adjacent literals of an entry form one string, so the "\n\n" at the end of a piece is the
// empty line between two steps and must stay. Double spaces and spaces before a line break count
// as well. Entries that end in an open step keep the space after the dot: IDS_INSTRUCTIONS_CERTIFY
// ends in "4. ", IDS_INSTRUCTIONS_MERGED_TARN_CUST_MASTER in "5. " and
// IDS_INSTRUCTIONS_TIMING_QX41DBL_PAIR in "3. ", the same numbers as in their catalogue rows.
const FullText kFullTexts[] = {
    {IDS_INSTRUCTIONS_MIC,
     "--- <KALDERNAME> Fixture Setup ---\n1. Check that all ribbon cables are connected properly between the MICs and the <KALDERNAME> fixture.  (If the ribbon cables need to be connected, you must power down the fixture, but first exit the OSTRACAL application.)\n\n"
     "2. Connect a black MCX-to-MCX cable from the CS connector on each MIC to any CS connector on the fixture.\n\n"
     "3. Connect a black MCX-to-MCX cable from the TV connector on each MIC to any TV connector on the fixture.\n\n"
     "4. Connect the DMM leads to the DMM test point on the fixture.\n\n"
     "5. Connect a QX-91 cable from each Analog Output BNC on the Ostra module to the corresponding Module Analog Output on the <KALDERNAME> fixture.\n\n"
     "--- Ostra Module Setup ---\n1. Connect MIC0, MIC1, MIC2, and MIC3 from the fixture to the Ostra module probe connectors containing section C2, A0, A2, and E2 respectively.\n\n"
     "2. Click \"Next >\"."},
    {IDS_INSTRUCTIONS_CERTIFY,
     "1. Connect the DMM leads to the DMM test point on the <KALDERNAME> fixture.\n\n"
     "2. Connect a probe from <SECTION> on the Ostra module to the appropriate GAIN & OFFSET section on the fixture based on probe type.\n\n"
     "3. For <GPPROBENUMBER> probes, connect clock/qual channels to the square pins marked \"SNGL\". Be sure to align the ground markings on all channels.\nFor QX-32 probes on a OSTRACAL2 fixture, connect the probe head to J121.  When certifying module sections containing either CK1 or CK3, use the QX-32 module end connector that contains a clock/qual channel.  For certifying module sections not containing CK1 or CK3, use the other QX-32 module end connector.  \n\n"
     "4. "},
    {IDS_INSTRUCTIONS_DP_SH,
     "1. Connect <SECTION> on the module to the <KALDERNAME> fixture's  <DPPROBENUMBER> Setup and Hold data pins.\n\n"
     "2. Connect all clock/qual channels from all probes to the fixture's S/H CK and Q pins.\n\n"
     "3. Click \"Next>\"."},
    {IDS_INSTRUCTIONS_MERGED_DESKEW,
     "1. Connect a probe from <MASTERREFCHAN> on the <MASTERSLOTS> module to the fixture's appropriate DESKEW REF connector based on probe type.\n\n"
     "(For QX-32, QX-43, or QX-52 probes, use the deskew DATA and REF connectors labeled QX-31, QX-41, or QX-51, respectively.)\n\n"
     "2. Connect another probe from <SLAVESLOTS> <SLAVEREFCHAN> to any remaining deskew DATA connector(s) in the same section on the fixture.\n\n"
     "3. If using QX-43 probes, also connect each probe's A3 connector to the corresponding section on the modules.\n\n"
     "4. Click \"Next>\"."},
    {IDS_INSTRUCTIONS_MERGED_TARN_CUST_MASTER,
     "1. On the <SECTION> connector of the <MASTERSLOTS> module, connect the module end of the same probe as will be attached there for the intended acquisition application.\n\n"
     "2. Connect the probe input to a CUST_DESKEW_FIXT appropriate for this type of probe.\n\n"
     "3. Connect the deskew fixture to any other module socket on the <MASTERSLOTS> module and connect the deskew fixture clock cable to the <MASTERSLOTS> module CAL OUT connector.\n\n"
     "4. If this probe has more than one module end connector, attach all others to any available powered module socket.\n\n"
     "5. "},
    {IDS_INSTRUCTIONS_RESTORE_DEFAULTS,
     "WARNING: This procedure will remove all Deskew and Merged Deskew calibration data from this module and return the module to its Factory Default Deskew settings.\n\n"
     "This is appropriate if the Deskew or Merged Deskew procedure were previously run, but the module will now be used with a different set of probes or in a different merge configuration.\n\n"
     "This procedure should be run on each module that was part of the merge configuration that was previously Merged Deskewed.\n\n"
     "It is not necessary to run this procedure prior to re-running Deskew or Merged Deskew for a new set of probes or a different merge configuration.\n\n"
     "If you don't want to restore the Factory Default settings to this module, press the \"Back\" button, otherwise, click \"Next\" to proceed.\n\n"},
    {IDS_INSTRUCTIONS_TIMING_QX41DBL_PAIR,
     "1. Connect the <PROBENAME> probe head to J610 [DATA] of the DESKEW & MIN PULSE section on the <KALDERNAME> fixture.\n\n"
     "2. Connect module connector A of the probe to the module at the <SECTION> socket and module connector B of the probe at the <SECTIONPLUSONE> socket.\n\n"
     "3. "},
};
// clang-format on

std::string Text(UINT id) {
    // Constructing a std::string from a null pointer is undefined, so a null result becomes an
    // empty string. The tests then report a missing text as an ordinary failure instead of
    // crashing.
    const char* text = ostra::OstracalStrings::Text(id);
    return text ? text : "";
}

// One test walks the whole catalogue. The EXPECT checks let the loop go on and collect failures
// from several rows, while a failed ASSERT leaves the test at once and the rows after it stay
// unchecked.
TEST(InstructionTextsTest, EveryCatalogueTextBeginsCarriesItsPlaceholdersAndEndsAsListed) {
    // The loop below cannot notice a row that is gone, so the count is fixed here. Adding or
    // removing a catalogue row means changing this number too.
    EXPECT_EQ(Catalogue().size(), 71u);
    for (const CatalogueRow& row : Catalogue()) {
        // Adds the id and its symbol to each failure reported until the end of this pass through
        // the loop. Without it the messages would not tell which row failed.
        SCOPED_TRACE(testing::Message() << row.id << " " << ostra::OstracalStrings::Symbol(row.id));
        const std::string text = Text(row.id);
        // Stops here because an empty text would only produce misleading follow-up failures in the
        // checks below.
        ASSERT_FALSE(text.empty());
        // With a start position of 0, rfind can match only at index 0, so this is a prefix test
        // that does not search the rest of the text. It yields 0 for a match and npos otherwise.
        EXPECT_EQ(text.rfind(row.begins, 0), 0u) << text.substr(0, 90);

        // A set, because a text may repeat a placeholder: IDS_INSTRUCTIONS_MIC contains
        // <KALDERNAME> three times, and that counts as one entry.
        std::set<std::string> found;
        // Only capitals and underscores are accepted between the brackets, so a placeholder with a
        // digit or a small letter would go unnoticed. The closing bracket keeps <SECTION> from
        // matching inside <SECTIONPLUSONE>. The regex needs a name because the iterator keeps a
        // pointer to it for the whole loop.
        const std::regex placeholder("<[A-Z_]+>");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
             it != std::sregex_iterator(); ++it)
            found.insert(it->str());
        // Equality works in both directions: a listed placeholder that the text lacks fails, and
        // so does one in the text that the row does not list.
        EXPECT_EQ(found, std::set<std::string>(row.placeholders.begin(), row.placeholders.end()));

        // Holds iterators into text rather than copies, so text must stay alive and unchanged
        // while the captured number is read below.
        std::smatch open;
        // Looks for digits, a dot and one space at the very end. For IDS_INSTRUCTIONS_CERTIFY,
        // which ends in "\n\n4. ", group 1 captures "4". A text that ends in "Click \"Next>\"."
        // does not match, and neither does IDS_INSTRUCTIONS_RESTORE_DEFAULTS, which ends in an
        // empty line without a number.
        const bool endsOpen = std::regex_search(text, open, std::regex(R"((\d+)\. $)"));
        if (row.openStep == 0) {
            // The failure message shows the last 12 characters. The size test matters because the
            // subtraction is unsigned: for a text of 5 characters it would wrap to a huge position
            // and substr would throw.
            EXPECT_FALSE(endsOpen) << "ends in \"" << text.substr(text.size() > 12 ? text.size() - 12 : 0)
                                   << "\"";
        } else {
            // Has to be an ASSERT: without a match, group 1 is an empty string and std::stoi would
            // throw on it.
            ASSERT_TRUE(endsOpen);
            // Compared as a number, so 4 in the row stands for the captured "4".
            EXPECT_EQ(std::stoi(open[1].str()), row.openStep);
            // The open step follows an empty line, like every other step.
            EXPECT_NE(text.rfind("\n\n" + open[1].str() + ". "), std::string::npos);
        }
    }
}

TEST(InstructionTextsTest, TheQuotedTextsStandWordForWord) {
    // Text returns a std::string, so the comparison goes by characters and not by pointer. A
    // missing text arrives as an empty string and fails against its entry, and the loop still goes
    // on to the remaining ones.
    for (const FullText& full : kFullTexts)
        EXPECT_EQ(Text(full.id), full.text) << full.id;
}

TEST(InstructionTextsTest, JoinedTextsCompleteTheirOpenSteps) {
    // The texts are joined with nothing between them, so the spaces, empty lines and numbers must
    // come from the texts themselves. The first ends in "4. ", the second supplies the wording of
    // step 4 and ends in "5. ", and the third supplies step 5.
    const std::string certify = Text(IDS_INSTRUCTIONS_CERTIFY) + Text(IDS_INSTRUCTIONS_ANALOG_OUTPUTS) +
                                Text(IDS_INSTRUCTIONS_CLICK_NEXT);
    // The searched string spans the first seam: the number comes from one text and the words from
    // the next, so a missing or doubled space at the join would fail.
    EXPECT_NE(certify.find("\n\n4. Connect a QX-91 cable from each Analog Output BNC"), std::string::npos);
    // Spans the second seam and also requires that nothing follows the closing full stop.
    EXPECT_TRUE(certify.ends_with("\n\n5. Click \"Next >\"."));
    // Without the analog outputs (an OstraM1x module) step 4 asks for Next.
    const std::string m1x = Text(IDS_INSTRUCTIONS_CERTIFY) + Text(IDS_INSTRUCTIONS_CLICK_NEXT);
    // The same closing text now lands on step 4 instead of 5, which works only because it carries
    // no number of its own.
    EXPECT_TRUE(m1x.ends_with("\n\n4. Click \"Next >\"."));
    const std::string leave = Text(IDS_INSTRUCTIONS_LEAVE_CABLES) + Text(IDS_INSTRUCTIONS_CLICK_NEXT);
    // Both parts are short, so the joined result is compared whole. This fixes the empty line
    // before step 2 and the full stop after the quotation mark as well.
    EXPECT_EQ(leave, "1. Leave ALL cables attached as previously instructed.\n\n2. Click \"Next >\".");
}

}  // namespace
