// Weld connectors, weld mode, the weld calibration commands and the merged-deskew commands of a
// module. The weld operations do not run the stopwatch; the merged-deskew ones do.
#include "module/CAcqModule.h"

#include "app/core/GblAppSwError.h"
#include "app/core/GblHelpers.h"
#include "module/CMergeGroup.h"

namespace {

// Both formats use %ld, so callers cast their arguments to long.
constexpr const char* JM_DRV_LYRE_WELD_CMD = "SYST:CONF:WELD:MOD %ld,%ld";
constexpr const char* JM_DRV_TARN_WELD_TEST_QRY = "TEST:RES:NUMB? %ld";
// Added to the position to form the test number: position 1 asks for test 1201.
constexpr long kTarnWeldTestBase = 1200;

// In each row exactly one of the two numbers is 1. WeldCalGroups hands out a pointer to this
// table, so it must keep static storage.
constexpr WeldCalGroupRoles weldCalGroups[] = {
    {JM_DRV_WCAL_BIN, 0, 1}, {JM_DRV_WCAL_CS, 0, 1},   {JM_DRV_WCAL_PCG, 1, 0},
    {JM_DRV_WCAL_CGV, 0, 1}, {JM_DRV_WCAL_EVLO, 1, 0}, {JM_DRV_WCAL_EVHI, 1, 0},
};

// Any value other than WeldCalLeft is sent as RIGHT.
const char* PositionName(WeldCalPosition position) {
    return position == WeldCalLeft ? "LEFT" : "RIGHT";
}

// Fields of the master's final block status that a slave takes over in its stop command.
constexpr int kBlockStatusFields = 29;
// Zero-based indexes into the block status. The highest, 19, is below kBlockStatusFields, so the
// size check in MergeDeskewStopAcq covers them all; their order here is the order in the slave's
// command.
constexpr int kForwardedFields[] = {6, 7, 8, 9, 18, 19};

struct WeldConnectorCode {
    char code;
    int left;
    int right;
};
constexpr WeldConnectorCode kWeldConnectorCodes[] = {
    {'B', 1, 1}, {'L', 0, 1}, {'M', 0, 1}, {'R', 1, 0}, {'S', 1, 0},
};

}  // namespace

// Only the first character of the reply is looked up. Both outputs are cleared first, so an empty
// reply or a letter missing from the table reports no connector on either side.
void CAcqModule::GetLeftRightWeldConnectors(int& left, int& right) {
    left = 0;
    right = 0;
    Write("SYST:CONF:WELD:RES?");
    CString reply;
    Read(reply);
    if (reply.IsEmpty())
        return;
    for (const WeldConnectorCode& entry : kWeldConnectorCodes) {
        if (reply[0] == entry.code) {
            left = entry.left;
            right = entry.right;
            return;
        }
    }
}

void CAcqModule::EnableWeldMode(LONG position, LONG numCards) {
    CString command;
    command.Format(JM_DRV_LYRE_WELD_CMD, static_cast<long>(position), static_cast<long>(numCards));
    Write(command);
}

void CAcqModule::DisableWeldMode() {
    // Position 0 with 0 cards is the setting that switches weld mode off.
    EnableWeldMode(0, 0);
}

BOOL CAcqModule::TestTarnWeldSuccess(int position) {
    CString command;
    command.Format(JM_DRV_TARN_WELD_TEST_QRY, static_cast<long>(position) + kTarnWeldTestBase);
    Write(command);
    CString reply;
    Read(reply);
    CStringArray words;
    int start = 0;
    // Tokenize makes start negative only on the call after the last word, so the last word is
    // still added.
    for (CString word = reply.Tokenize(" ", start); start >= 0; word = reply.Tokenize(" ", start))
        words.Add(word);
    // The quotes are left on the reply, so the second word carries the closing one: "1201 PASS" in
    // quotes splits into "1201 with its opening quote and PASS with its closing quote. Any other
    // number of words, an empty reply included, counts as failure.
    return words.GetSize() == 2 && words[1] == "PASS\"";
}

void CAcqModule::BeginWeldCal() {
    Write("CAL:WELD:INIT");
}

void CAcqModule::EndWeldCal() {
    Write("CAL:WELD:FIN");
}

// Gives the caller a borrowed pointer to the constant table and returns its row count. A null
// argument yields 0 and nothing is written.
int CAcqModule::WeldCalGroups(const WeldCalGroupRoles** groups) const {
    if (!groups)
        return 0;
    *groups = weldCalGroups;
    return static_cast<int>(sizeof weldCalGroups / sizeof weldCalGroups[0]);
}

LONG CAcqModule::DoWeldCalStep(int step, WeldCalPosition position, const char* groupName) {
    CString command;
    command.Format("CAL:WELD:STEP? %ld,%s,%s", static_cast<long>(step), PositionName(position), groupName);
    Write(command);
    LONG value = 0;
    Read(value);
    return value;
}

void CAcqModule::SendWeldSCPVValue(LONG value, WeldCalPosition position, const char* groupName) {
    CString command;
    command.Format("CAL:WELD:SCPV %ld,%s,%s", static_cast<long>(value), PositionName(position), groupName);
    Write(command);
}

void CAcqModule::MergeDeskewClearDelay() {
    SendCommand("CAL:WELD:EXT:ALIG");
}

LONG CAcqModule::MergeDeskewDelay() {
    m_stopwatch.StartStopwatch();
    Write("CAL:WELD:EXT:ALIG?");
    LONG delay = 0;
    Read(delay);
    m_stopwatch.StopStopwatch();
    return delay;
}

LONG CAcqModule::MergeDeskewDelay(int probe, int startOffset, const char* channelGroup) {
    m_stopwatch.StartStopwatch();
    CString command;
    // A null group leaves the third argument out altogether instead of sending an empty one: probe
    // 1 and offset 0 send "1, 0", and with group A2 the quoted name follows.
    if (channelGroup)
        command.Format("CAL:WELD:EXT:ALIG? %d, %d, \"%s\"", probe, startOffset, channelGroup);
    else
        command.Format("CAL:WELD:EXT:ALIG? %d, %d", probe, startOffset);
    Write(command);
    LONG reply = 0;
    Read(reply);
    m_stopwatch.StopStopwatch();
    return reply;
}

void CAcqModule::MergeDeskewSave(int position, int delay, int dateTime) {
    CString command;
    command.Format("CAL:WELD:EXT:ALIG:CUST %d, %d, %d", position, delay, dateTime);
    SendCommand(command);
}

void CAcqModule::MergeDeskewSave(BOOL factory, const DWORD* delays, int count) {
    // The blank at the end of each literal separates the command from its first value; delays 5
    // and 7 end it with "5,7". Values are written unsigned, as DWORD is.
    CString command = factory ? "CAL:WELD:EXT:ALIG:FACT " : "CAL:WELD:EXT:ALIG:CUST ";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            command += ",";
        command.AppendFormat("%u", static_cast<unsigned>(delays[i]));
    }
    SendCommand(command);
}

// This overload only asks: it stores nothing, and returns 1 when the module answers with a number
// other than 0.
BOOL CAcqModule::MergeDeskewSave() {
    m_stopwatch.StartStopwatch();
    Write("CAL:WELD:EXT:ALIG:CUST?");
    CString reply;
    Read(reply);
    StripQuotes(reply);
    LONG present = NumberStringToLong(reply);
    m_stopwatch.StopStopwatch();
    return present != 0 ? 1 : 0;
}

// Must be called on the group's master, as the loops address the slaves from index 1 up. With
// three modules the order is master, slave 1, slave 2 for the first commands, then STAR:EXT to
// slave 2, slave 1 and last the master. A group of one gets only the clock setting and the final
// STAR:EXT.
void CAcqModule::MergeDeskewStartAcq(const CMergeGroup& group) {
    m_stopwatch.StartStopwatch();
    Write("SOUR:CLOC 20e-9");
    int n = group.NumMergeableModules();
    if (n > 1) {
        LONG done = 0;
        Write("STAR:MAST;*OPC?");
        // Reading the *OPC? answer holds the sequence until this module is done, so no slave is
        // addressed before the master is ready. The value itself is not used.
        Read(done);
        for (int k = 1; k < n; ++k) {
            CAcqModule* slave = group.MergeModule(k);
            slave->Write("STAR:SLAV;*OPC?");
            slave->Read(done);
        }
        for (int k = n - 1; k >= 1; --k) {
            CAcqModule* slave = group.MergeModule(k);
            slave->Write("STAR:EXT;*OPC?");
            slave->Read(done);
        }
    }
    // Sent without *OPC?, so there is no answer to read, and the master starts after every slave
    // has confirmed.
    Write("STAR:EXT");
    m_stopwatch.StopStopwatch();
}

// The master's block status is handed to every slave. Each forwarded field must be a number and
// is sent as the module's own formatting of it, so a reply can never add a command of its own.
void CAcqModule::MergeDeskewStopAcq(const CMergeGroup& group) {
    m_stopwatch.StartStopwatch();
    // The master is stopped before its status is queried, since the slaves need the final block
    // and not a running one.
    Write("CLE");
    int n = group.NumMergeableModules();
    for (int k = 1; k < n; ++k) {
        Write("STAT:FIN:BLOC?");
        CString reply;
        Read(reply);
        CStringArray fields;
        GblCStringToArray(reply, ',', fields);
        // The count must match exactly before any field is indexed; a shorter reply would put the
        // forwarded indexes out of range.
        if (fields.GetSize() != kBlockStatusFields)
            GBL_APP_SW_ERROR("CAcqModule::GetAcqPacket: wrong number of response sub-strings.");
        CString command = "CLE ";
        for (size_t i = 0; i < sizeof kForwardedFields / sizeof kForwardedFields[0]; ++i) {
            const CString& field = fields[kForwardedFields[i]];
            LONG value = NumberStringToLong(field);
            if (i > 0)
                command += ",";
            CString trimmed = field;
            trimmed.TrimLeft();
            // The sign in the text picks the format, because a LONG cannot hold unsigned values
            // above 2147483647 as they are. A value held as -1 goes out as -1 if the field had a
            // minus, and as 4294967295 if it had none.
            if (!trimmed.IsEmpty() && trimmed[0] == '-')
                command.AppendFormat("%d", static_cast<int>(value));
            else
                command.AppendFormat("%u", static_cast<unsigned>(value));
        }
        group.MergeModule(k)->Write(command);
    }
    m_stopwatch.StopStopwatch();
}

// The merged counterpart of the deskew channel data: every merged-deskew command is the deskew
// command with WELD after CAL, and so is this one.
void CAcqModule::GetChannelMergeDeskewData(int probe, int channel, std::vector<LONG>& values) {
    // Uses the same read as the plain deskew data, so the values arrive in the same form and
    // replace what the vector held.
    ReadChannelData("CAL:WELD:EXT:ALIG:CHAN? \"%s\"", probe, channel, values);
}
