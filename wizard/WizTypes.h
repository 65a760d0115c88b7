#pragma once
// The enums that the main dialog, the wizard and the procedures share. The numeric values are
// fixed: they index string resources, arrays and the command line's procedure options.

// The task; a bit value. The name is item log2(value) of IDS_OPER_MODE_NAMES.
enum OperMode {
    ModeVerification = 1,
    ModeAdjustment = 2,
    ModeCertification = 4,
};

// The kind of user; a bit value.
enum UserType {
    UserCustomer = 1,
    UserManufacturing = 2,
    UserProbeVendor = 4,
};

// The name is the item of IDS_STATUS_NAMES; StatusNone has none.
enum StatusType {
    StatusPass = 0,
    StatusFail = 1,
    StatusNotRun = 2,
    StatusAborted = 3,
    StatusReady = 4,
    StatusRunning = 5,
    StatusError = 6,
    StatusNone = 7,
};

// The procedures, named like their command-line options. The display name is the item of
// IDS_PROC_TYPE_NAMES.
enum ProcType {
    InputResistance = 0,
    DigitalGainAndOffsetCharacterization = 1,
    AnalogGainAndOffsetCharacterization = 2,
    DigitalGainAndOffset = 3,
    AnalogGainAndOffset = 4,
    CertifyThresholds = 5,
    ProbeGainAndOffset = 6,
    Thresholds = 7,
    AnalogDCLevels = 8,
    ThreshCharacterization = 9,
    AnalogCharacterization = 10,
    Deskew = 11,
    PulseWidth = 12,
    Timebase = 13,
    AnalogMux = 14,
    SetupAndHold = 15,
    MergeDeskew = 16,
    RestoreDefaults = 17,
    ProcNone = 18,
};
constexpr int kNumProcTypes = 18;

// The connection set-ups; the name is the item of IDS_SETUP_TYPE_NAMES.
enum SetupType {
    SetupProbePIC = 0,
    SetupModuleMIC = 1,
    SetupCertification = 2,
    SetupModuleProbeGO = 3,
    SetupModuleProbeTiming = 4,
    SetupSetupHold = 5,
    SetupMergedDeskew = 6,
    SetupRestoreDefaults = 7,
};

enum LoopType {
    LoopSingleShot = 0,
    LoopForCount = 1,
    LoopUntilFail = 2,
    LoopContinuous = 3,
};

enum PauseScopeType {
    PauseScopeNever = 0,
    PauseScopeOnFail = 1,
    PauseScopeAlways = 2,
};
