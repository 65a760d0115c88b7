#pragma once
// The records of the weld calibration that runs across each merged pair of modules.
#include "platform/os/WinTypes.h"

class CAcqModule;

// The side of a module's weld connector; sent as "LEFT" or "RIGHT" (any non-zero value is
// right).
enum WeldCalPosition : int32_t { WeldCalLeft = 0, WeldCalRight = 1 };

// Which module of a pair is asked first in one calibration group: with roleA 0 module A is
// asked first and module B receives the computed value; with 1 the roles swap. roleB always
// holds the complement and is not consulted.
struct WeldCalGroupRoles {
    const char* groupName;
    int roleA;
    int roleB;
};

inline constexpr const char* JM_DRV_WCAL_BIN = "BIN";
inline constexpr const char* JM_DRV_WCAL_CS = "CS";
inline constexpr const char* JM_DRV_WCAL_PCG = "PCG";
inline constexpr const char* JM_DRV_WCAL_CGV = "CGV";
inline constexpr const char* JM_DRV_WCAL_EVLO = "EVLO";
inline constexpr const char* JM_DRV_WCAL_EVHI = "EVHI";

struct JmWeldCalPair {
    CAcqModule* pModA = nullptr;
    WeldCalPosition posA = WeldCalLeft;
    CAcqModule* pModB = nullptr;
    WeldCalPosition posB = WeldCalLeft;
    LONG step13Value = 0;  // first-queried module, step 13
    LONG step8Value = 0;   // second-queried module, step 8
    LONG step9Value = 0;   // second-queried module, step 9
    LONG step14Value = 0;  // first-queried module, step 14
    LONG scpv = 0;         // the value sent back to the second-queried module
};
