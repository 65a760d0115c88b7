#pragma once
// The NI-488.2 status bits, error codes and time-out codes as the bench's bus and its driver
// library speak them. The bench keeps its own copy of these numbers on purpose: sharing the
// program's would let a wrong value there pass every test, the bench agreeing with it.
#include <cstdint>

namespace sim::gpib {

using Addr4882 = uint16_t;

// ibsta bits.
inline constexpr int ERR = 0x8000;
inline constexpr int TIMO = 0x4000;
inline constexpr int END = 0x2000;
inline constexpr int CMPL = 0x0100;
inline constexpr int CIC = 0x0020;

// iberr codes.
inline constexpr int EDVR = 0;
inline constexpr int ECIC = 1;
inline constexpr int ENOL = 2;
inline constexpr int EARG = 4;
inline constexpr int EABO = 6;
inline constexpr int ENEB = 7;
inline constexpr int ETAB = 20;

// The end of an address list.
inline constexpr Addr4882 NOADDR = 0xFFFF;

// Time-out codes 0 to 17 in milliseconds. Code 0 means none; on a bench it still ends some day,
// so a dead peer cannot hang a test.
inline constexpr int kTimeoutCodes = 18;
inline constexpr int kTimeoutMs[kTimeoutCodes] = {
    1000000, 1, 1, 1, 1, 1, 3, 10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000};

}  // namespace sim::gpib
