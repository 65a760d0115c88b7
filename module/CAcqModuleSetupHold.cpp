// The acquisition set-up for set-up and hold: a trigger state machine that walks sixteen word
// recognizers on an external clock, and the clocking of one or two clock edges. Clause texts are
// sent exactly as the module's state machine language has them, inner blanks included (several
// carry two blanks after ELSEIF).
#include "module/CAcqModule.h"

#include "module/ModuleFamilies.h"

namespace {

constexpr const char* kStateMachineStart[] = {
    "TSM:CLE",
    "TSM:STOR:INIT ON",
    "TSM:POST 100",
    // These two the module takes in lower case.
    "tsm:ctim2:mode cacc",
    "tsm:ctim1:mode cacc",
};

constexpr const char* kStateZeroClauses[] = {
    "TSM:STAT0:CLA \"ELSEIF  STER0 * !STER1 THEN NS1\"",
    "TSM:STAT0:CLA \"ELSEIF !STER0 *  STER1 THEN NS2\"",
    "TSM:STAT0:CLA \"ELSEIF !STER0 * !STER1 THEN SSMPL, MT\"",
};

constexpr const char* kStateFifteenClauses[] = {
    "TSM:STAT15:CLA \"ELSEIF  STER0 THEN CM1INC, CM2INC, NS2\"",
    "TSM:STAT15:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"",
};

constexpr const char* kClockingStart[] = {
    "TSM:STOR:VIOL OFF",
    "SOUR:CLOC:MOD EXT",
    "SYST:CONF:CURR:SPE 450",
    "CSM:CLE:STAT0",
};

constexpr const char* kTwoEdgeClockGroups[] = {
    "CSM:RES:CGCD;:CSM:CGCD0 FLCV0",
    "CSM:RES:CGCD:CGR;:CSM:CGCD0:CGR FLCV0",
    "CSM:RES:CGCD:CGR:MOD;:CSM:RES:CGCD:CGR:COUN;:CSM:CGCD0:CGR:MOD COUN;:CSM:CGCD0:CGR:COUN 2;",
    "CSM:LOG0 \"ALL\"",
};

// Every channel on clock A, the listed groups on clock B.
constexpr const char kTwoEdgeChannelClocks[] =
    "SYST:CONF:CHAN:CLOC WB0,A,\"ALL\";CLOC FLCV1,B,\"D3[0:7]\";CLOC FLCV1,B,\"D2[0:7]\";"
    "CLOC FLCV1,B,\"D1[0:7]\";CLOC FLCV1,B,\"D0[0:7]\";CLOC FLCV1,B,\"C3[0:7]\";CLOC FLCV1,B,\"C2[0:7]\";"
    "CLOC FLCV1,B,\"E1[0:7]\";CLOC FLCV1,B,\"E0[0:7]\";CLOC FLCV1,B,\"QL[0]\";CLOC FLCV1,B,\"QL[2]\"";

const char* Edge(BOOL rising) {
    return rising ? "RIS" : "FALL";
}

}  // namespace

void CAcqModule::WriteSequence(const char* const* commands, size_t count) {
    for (size_t i = 0; i < count; ++i)
        Write(commands[i]);
}

void CAcqModule::WriteChannelAlignment() {
    CString command;
    command.Format("SYST:CONF:ALIG \"ALL\",%d", FamilyOf(m_instType).channelAlignment);
    Write(command);
}

// State 0 waits for word 1 or 2; states 1 to 14 step on through words 3 to 16; state 15 counts
// a full round and starts again at state 2. A sample that matches no expected word is stored and
// triggers.
void CAcqModule::LoadCommonSetupAndHold() {
    WriteSequence(kStateMachineStart);
    Write("TSM:STAT0:STER0 \"WR1\"");
    Write("TSM:STAT0:STER1 \"WR2\"");
    CString command;
    for (int state = 1; state <= 14; ++state) {
        command.Format("TSM:STAT%d:STER0 \"WR%d\"", state, state + 2);
        Write(command);
    }
    Write("TSM:STAT15:STER0 \"WR2\"");
    WriteSequence(kStateZeroClauses);
    for (int state = 1; state <= 14; ++state) {
        command.Format("TSM:STAT%d:CLA \"ELSEIF  STER0 THEN NS%d\"", state, state + 1);
        Write(command);
        command.Format("TSM:STAT%d:CLA \"ELSEIF !STER0 THEN SSMPL, MT\"", state);
        Write(command);
    }
    WriteSequence(kStateFifteenClauses);
    Write("SOUR:CLOC:MOD EXT");
}

void CAcqModule::LoadTwoEdgeSHClocking(int clockA, int clockB, BOOL aRising, BOOL bRising) {
    WriteSequence(kClockingStart);
    Write("CSM:STAT0:CLA \"ORIF CSM0 THEN LOG0\"");
    Write("CSM:RES:QMUX;:CSM:QMUX0 CGV");
    CString command;
    command.Format("CSM:CLE:FLED;:SOUR:FLCV0:EDET%d %s;:SOUR:FLCV1:EDET%d %s", clockA, Edge(aRising), clockB,
                   Edge(bRising));
    Write(command);
    WriteSequence(kTwoEdgeClockGroups);
    WriteChannelAlignment();
    Write(kTwoEdgeChannelClocks);
}

void CAcqModule::LoadOneEdgeSHClocking(int clock, BOOL rising) {
    WriteSequence(kClockingStart);
    Write("CSM:STAT0:BACK \"LOG0\"");
    Write("CSM:CLE:QCR");
    CString command;
    command.Format("CSM:CLE:FLED;:SOUR:FLCV0:EDET%d %s", clock, Edge(rising));
    Write(command);
    Write("CSM:LOG0 \"ALL\"");
    WriteChannelAlignment();
}
