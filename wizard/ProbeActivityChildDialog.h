#pragma once
// One row of the probe activity monitor: half of one probe section, as the clock or qualifier
// channel's lamp and two lamps of eight for its two sub-sections, each with its name ("QL3",
// "E3(7-0)", "E2(7-0)"). Row k shows half k mod 2 of probe section k / 2, so row 0 is section 0's
// first half. A lamp is drawn again only when its value changed.
#include "platform/ui/CDialog.h"
#include "wizard/CutBitmapButton.h"

class CAcqModule;

// What a lamp shows: a channel steadily low, steadily high, or toggling.
enum ChannelActivityValue {
    ChannelActivityLow = 0,
    ChannelActivityHigh = 1,
    ChannelActivityActive = 2,
};

class ProbeActivityChildDialog : public CDialog {
public:
    static constexpr int kBits = 8;

    // The window is made by Create(), as a child of `parent`.
    ProbeActivityChildDialog(CAcqModule* module, int rowIndex, CWnd* parent);
    using CDialog::Create;
    BOOL Create();

    BOOL OnInitDialog() override;
    // A lamp shows `value`: bit 0 to 7 of the first or second sub-section, or the clock or
    // qualifier channel.
    void Sect1Level(int bit, ChannelActivityValue value);
    void Sect2Level(int bit, ChannelActivityValue value);
    void ClkQualLevel(ChannelActivityValue value);

    int RowIndex() const { return m_rowIndex; }

    // Which probe section and half a row shows, and which channel of the section (0 to 31 data,
    // 32 and 33 clock or qualifier) each lamp of a half shows: half 0 shows channels 15 to 8, 7 to
    // 0 and 33; half 1 channels 31 to 24, 23 to 16 and 32.
    static int ProbeSection(int rowIndex) { return rowIndex / 2; }
    static int Half(int rowIndex) { return rowIndex % 2; }
    static int Sect1Channel(int half, int bit) { return (half ? 24 : 8) + bit; }
    static int Sect2Channel(int half, int bit) { return (half ? 16 : 0) + bit; }
    static int ClkQualChannel(int half) { return half ? 32 : 33; }
    // A toggling channel shows as active whatever its level.
    static ChannelActivityValue ValueOf(int activity, int level);
    static UINT BitmapOf(ChannelActivityValue value);

private:
    void ShowLamp(CutBitmapButton& lamp, ChannelActivityValue& shown, ChannelActivityValue value);
    void InitializeLabels();

    CutBitmapButton m_sect1Lamps[kBits];
    CutBitmapButton m_sect2Lamps[kBits];
    CutBitmapButton m_clkQualLamp;
    CAcqModule* m_module;
    int m_rowIndex;
    ChannelActivityValue m_sect1State[kBits];
    ChannelActivityValue m_sect2State[kBits];
    ChannelActivityValue m_clkQualState = ChannelActivityActive;
    CString m_sect1Label;
    CString m_sect2Label;
    CString m_clkQualLabel;
};
