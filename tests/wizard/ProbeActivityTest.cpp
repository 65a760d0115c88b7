// The activity monitor's parts without instruments: which channel each lamp of a row shows, the
// value a channel shows (toggling over its level), a lamp drawn again only when its value changes,
// and the scroller's ranges and clamping.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/Display.h"
#include "resources/bitmaps/OstracalBitmaps.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "resources/dialogs/ProbeActivity.h"
#include "wizard/CcdScrolledWnd.h"
#include "wizard/ProbeActivityChildDialog.h"
#include "wizard/ProbeActivityPage.h"

namespace {

TEST(ProbeActivityTest, EachLampOfARowShowsItsChannelAndBit) {
    // Row k is half k mod 2 of probe section k / 2.
    struct Row {
        int row;
        int section;
        int half;
    } rows[] = {{0, 0, 0}, {1, 0, 1}, {6, 3, 0}, {7, 3, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(ProbeActivityChildDialog::ProbeSection(r.row), r.section) << r.row;
        EXPECT_EQ(ProbeActivityChildDialog::Half(r.row), r.half) << r.row;
    }
    // Half 0 shows channels 15 to 8, 7 to 0 and 33; half 1 channels 31 to 24, 23 to 16 and 32;
    // bit b of a sub-section shows the channel with b = channel mod 8.
    struct Lamp {
        int half;
        int bit;
        int sect1;
        int sect2;
    } lamps[] = {{0, 0, 8, 0}, {0, 7, 15, 7}, {1, 0, 24, 16}, {1, 7, 31, 23}, {0, 3, 11, 3}};
    for (const Lamp& l : lamps) {
        SCOPED_TRACE(testing::Message() << "half " << l.half << ", bit " << l.bit);
        EXPECT_EQ(ProbeActivityChildDialog::Sect1Channel(l.half, l.bit), l.sect1);
        EXPECT_EQ(ProbeActivityChildDialog::Sect2Channel(l.half, l.bit), l.sect2);
        EXPECT_EQ(l.sect1 % 8, l.bit);
    }
    EXPECT_EQ(ProbeActivityChildDialog::ClkQualChannel(0), 33);
    EXPECT_EQ(ProbeActivityChildDialog::ClkQualChannel(1), 32);
    // Bit 0 is the rightmost lamp of each sub-section.
    EXPECT_EQ(ostra::Sect1LampId(0), 1096);
    EXPECT_EQ(ostra::Sect1LampId(7), 1089);
    EXPECT_EQ(ostra::Sect2LampId(0), 1104);
    EXPECT_EQ(ostra::Sect2LampId(7), 1097);
}

TEST(ProbeActivityTest, AToggleShowsTheArrowWhateverItsLevel) {
    struct Case {
        int activity;
        int level;
        ChannelActivityValue value;
        UINT bitmap;
    } cases[] = {
        {0, 0, ChannelActivityLow, ostra::IDB_LAMP_LOW},
        {0, 1, ChannelActivityHigh, ostra::IDB_LAMP_HIGH},
        {1, 0, ChannelActivityActive, ostra::IDB_LAMP_ACTIVE},
        {1, 1, ChannelActivityActive, ostra::IDB_LAMP_ACTIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "activity " << c.activity << ", level " << c.level);
        EXPECT_EQ(ProbeActivityChildDialog::ValueOf(c.activity, c.level), c.value);
        EXPECT_EQ(ProbeActivityChildDialog::BitmapOf(c.value), c.bitmap);
    }
}

// The monitor opens beside the wizard, never over it while the screen has room.
TEST(ProbeActivityTest, TheMonitorOpensBesideTheWizard) {
    const CSize monitor(500, 220);
    const CRect fallback(100, 100, 600, 320);
    struct Case {
        const char* what;
        CRect wizard;
        CRect screen;
        CRect place;
    } cases[] = {
        {"right", CRect(100, 300, 580, 700), CRect(0, 0, 1920, 1080), CRect(592, 300, 1092, 520)},
        {"left", CRect(1300, 300, 1780, 700), CRect(0, 0, 1920, 1080), CRect(788, 300, 1288, 520)},
        {"below", CRect(400, 300, 880, 700), CRect(0, 0, 1280, 1024), CRect(400, 740, 900, 960)},
        {"above", CRect(400, 500, 880, 900), CRect(0, 0, 1280, 1024), CRect(400, 240, 900, 460)},
        {"kept on the screen", CRect(100, 900, 580, 1000), CRect(0, 0, 1920, 1080),
         CRect(592, 860, 1092, 1080)},
        {"no room", CRect(0, 0, 1280, 1024), CRect(0, 0, 1280, 1024), fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProbeActivityPage::BesidePlace(c.wizard, monitor, c.screen, fallback), c.place);
    }
}

// Counts what each window tells the display about its drawing.
class PaintCountingDisplay : public plat::Display {
public:
    PaintCountingDisplay() { plat::SetDisplay(this); }
    ~PaintCountingDisplay() override { plat::SetDisplay(nullptr); }
    plat::DialogUnitMetrics Metrics() override { return {}; }
    void WindowCreated(const plat::WindowState&) override {}
    void WindowChanged(const plat::WindowState& state, unsigned changed) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (changed & plat::ChangePaint)
            ++m_paints[state.id];
    }
    void WindowDestroyed(plat::WindowId) override {}
    void ShowMessageBox(const plat::MessageBoxRequest&) override {}
    void MessageBoxClosed(unsigned long long) override {}
    void ShowFileDialog(const plat::FileDialogRequest&) override {}
    void FileDialogClosed(unsigned long long) override {}
    void SetWaitCursor(bool) override {}
    void Beep(UINT) override {}
    int Paints(plat::WindowId id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paints[id];
    }

private:
    std::mutex m_mutex;
    std::map<plat::WindowId, int> m_paints;
};

TEST(ProbeActivityTest, ALampIsDrawnAgainOnlyWhenItsValueChanges) {
    PaintCountingDisplay display;
    ostra::OstracalDialogs::Register();
    ostra::OstracalBitmaps::Register();
    {
        CWnd box;
        ASSERT_TRUE(box.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 400, 40), nullptr, 0));
        ProbeActivityChildDialog row(nullptr, 0, &box);
        ASSERT_TRUE(row.Create());
        CWnd* lamp = row.GetDlgItem(ostra::Sect2LampId(3));
        ASSERT_NE(lamp, nullptr);
        const plat::WindowId id = plat::ToWindowId(lamp->GetSafeHwnd());
        const auto shown = [&] { return plat::LastBitmapId(lamp->Snapshot().paint); };
        // Every lamp starts as toggling, drawn at once as a poll draws it.
        EXPECT_EQ(lamp->Snapshot().bitmaps[0], ostra::IDB_LAMP_ACTIVE);
        row.Sect2Level(3, ChannelActivityHigh);
        EXPECT_EQ(shown(), ostra::IDB_LAMP_HIGH);
        const int afterChange = display.Paints(id);
        EXPECT_GT(afterChange, 0);
        row.Sect2Level(3, ChannelActivityHigh);
        row.Sect2Level(3, ChannelActivityHigh);
        EXPECT_EQ(display.Paints(id), afterChange);
        row.Sect2Level(3, ChannelActivityActive);
        EXPECT_EQ(shown(), ostra::IDB_LAMP_ACTIVE);
        EXPECT_GT(display.Paints(id), afterChange);
        // Other lamps and bits beyond the row are left alone.
        row.Sect2Level(8, ChannelActivityLow);
        row.Sect1Level(-1, ChannelActivityLow);
        EXPECT_EQ(plat::LastBitmapId(row.GetDlgItem(ostra::Sect1LampId(3))->Snapshot().paint), 0u);
        row.ClkQualLevel(ChannelActivityLow);
        EXPECT_EQ(plat::LastBitmapId(row.GetDlgItem(ostra::IDC_ACTIVITY_CLKQUAL_LAMP)->Snapshot().paint),
                  ostra::IDB_LAMP_LOW);
    }
    plat::SetBitmapLookup(nullptr);
}

TEST(ProbeActivityTest, ScrollRequestsStayWithinTheRange) {
    constexpr int kLine = 19;
    constexpr int kPage = 100;
    constexpr int kMax = 128;
    struct Case {
        int from;
        UINT code;
        int thumb;
        int to;
    } cases[] = {
        {0, SB_LINEDOWN, 0, 19},    {19, SB_LINEUP, 0, 0},      {5, SB_LINEUP, 0, 0},
        {120, SB_LINEDOWN, 0, 128}, {0, SB_PAGEDOWN, 0, 100},   {100, SB_PAGEDOWN, 0, 128},
        {50, SB_PAGEUP, 0, 0},      {0, SB_THUMBTRACK, 77, 77}, {0, SB_THUMBPOSITION, 500, 128},
        {60, SB_TOP, 0, 0},         {60, SB_BOTTOM, 0, 128},    {60, SB_ENDSCROLL, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", code " << c.code);
        EXPECT_EQ(CcdScrolledWnd::ScrolledPosition(c.from, c.code, c.thumb, kLine, kPage, kMax), c.to);
    }
    // Nothing to scroll: every request stays at the top.
    EXPECT_EQ(CcdScrolledWnd::ScrolledPosition(0, SB_PAGEDOWN, 0, kLine, kPage, 0), 0);
    EXPECT_EQ(CcdScrolledWnd::DefaultLine(100), 10);
    EXPECT_EQ(CcdScrolledWnd::DefaultLine(101), 11);
    EXPECT_EQ(CcdScrolledWnd::DefaultLine(0), 1);
}

// A box of 100 pixels holding twelve rows of 19: the bar shows, the range is what lies below the
// box, and scrolling moves the rows by the position's change.
TEST(ProbeActivityTest, TheScrollerMovesItsChildrenAndShowsItsBarOnlyWhenTheyOutgrowIt) {
    PaintCountingDisplay display;
    CWnd window;
    ASSERT_TRUE(window.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CcdScrolledWnd scroller;
    ASSERT_TRUE(scroller.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL,
                                CRect(10, 10, 210, 110), &window, 1072));
    // Before its sizes are given, the client area is page and total, the line a tenth of the page.
    EXPECT_EQ(scroller.PageSize(), CSize(200, 100));
    EXPECT_EQ(scroller.TotalSize(), CSize(200, 100));
    EXPECT_EQ(scroller.LineSize(), CSize(20, 10));
    std::vector<std::unique_ptr<CWnd>> rows;
    for (int i = 0; i < 12; ++i) {
        rows.push_back(std::make_unique<CWnd>());
        ASSERT_TRUE(rows.back()->Create(nullptr, "", WS_CHILD | WS_VISIBLE,
                                        CRect(0, i * 19, 190, (i + 1) * 19), &scroller, 0));
    }
    const auto top = [&](int i) { return rows[static_cast<size_t>(i)]->Snapshot().rect.top; };
    scroller.SetScrollSizes(CSize(0, 12 * 19), CSize(0, 19));
    EXPECT_EQ(scroller.ScrollRangeMax(), CSize(0, 128));
    EXPECT_EQ(scroller.LineSize(), CSize(20, 19));
    plat::WindowState bar = scroller.Snapshot();
    EXPECT_TRUE(bar.vscroll.shown);
    EXPECT_EQ(bar.vscroll.pos, 0);

    scroller.OnVScroll(SB_LINEDOWN, 0, nullptr);
    EXPECT_EQ(scroller.ScrollPosition().y, 19);
    EXPECT_EQ(top(0), -19);
    EXPECT_EQ(top(1), 0);
    scroller.OnVScroll(SB_THUMBPOSITION, 1000, nullptr);
    EXPECT_EQ(scroller.ScrollPosition().y, 128);
    EXPECT_EQ(top(0), -128);
    EXPECT_EQ(scroller.Snapshot().vscroll.pos, 128);
    scroller.OnVScroll(SB_PAGEUP, 0, nullptr);
    EXPECT_EQ(scroller.ScrollPosition().y, 28);
    EXPECT_EQ(top(11), 11 * 19 - 28);

    // Rows that fit: the bar goes, and a position beyond the new range comes back with the rows.
    scroller.SetScrollSizes(CSize(0, 4 * 19));
    EXPECT_FALSE(scroller.Snapshot().vscroll.shown);
    EXPECT_EQ(scroller.ScrollRangeMax(), CSize(0, 0));
    EXPECT_EQ(scroller.ScrollPosition().y, 0);
    EXPECT_EQ(top(0), 0);
    scroller.OnVScroll(SB_LINEDOWN, 0, nullptr);
    EXPECT_EQ(scroller.ScrollPosition().y, 0);
    EXPECT_EQ(top(0), 0);
}

}  // namespace
