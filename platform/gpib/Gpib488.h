#pragma once
// The NI-488.2 functions the system uses, bound at run time from the GPIB driver's shared library
// on the first call of any of them. Nothing here is linked against the driver: the program runs,
// and reports an ordinary bus error, on a machine without one.
//
// Configuration: "OstraPlatform.ini" in the Windows-directory stand-in, section [GPIB]:
//   Library = <soname or absolute path>   the driver library; default "libgpib.so.0", the
//             library of the Linux GPIB driver package. A soname is found on the system's library
//             path; a path must be absolute: a library is never taken from the current directory.
//
// When the library cannot be loaded, or lacks a status variable or the function called, the call
// is not made and the status reads ERR with iberr EDVR and the system error code in ibcntl.
// Used from one thread at a time; the status describes the most recent call of the process.
#include <string>

namespace plat {

using Addr4882_t = unsigned short;

// ibsta bits.
constexpr int ERR = 0x8000;
constexpr int TIMO = 0x4000;
constexpr int END = 0x2000;
constexpr int SRQI = 0x1000;
constexpr int RQS = 0x0800;
constexpr int CMPL = 0x0100;
constexpr int LOK = 0x0080;
constexpr int REM = 0x0040;
constexpr int CIC = 0x0020;
constexpr int ATN = 0x0010;
constexpr int TACS = 0x0008;
constexpr int LACS = 0x0004;

// iberr codes.
constexpr int EDVR = 0;
constexpr int ECIC = 1;
constexpr int ENOL = 2;
constexpr int EADR = 3;
constexpr int EARG = 4;
constexpr int ESAC = 5;
constexpr int EABO = 6;
constexpr int ENEB = 7;
constexpr int EDMA = 8;
constexpr int EOIP = 10;
constexpr int ECAP = 11;
constexpr int EFSO = 12;
constexpr int EBUS = 14;
constexpr int ESTB = 15;
constexpr int ESRQ = 16;
constexpr int ETAB = 20;

// Time-out code for 10 seconds, and the end of an address list.
constexpr int T10s = 13;
constexpr Addr4882_t NOADDR = 0xFFFF;

// Status of the most recent call.
extern int ibsta;
extern int iberr;
extern int ibcnt;
extern long ibcntl;

void SendIFC(int board);
void FindLstn(int board, const Addr4882_t* padList, Addr4882_t* resultList, int limit);
int ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
int ibclr(int ud);
int ibwrt(int ud, const void* buffer, long count);
int ibrd(int ud, void* buffer, long count);
int ibonl(int ud, int onl);

// Why the library could not be bound (empty while it is bound or not yet tried).
std::string GpibBindingError();
// Releases the library; the next call binds again and re-reads the configuration.
void GpibUnbind();

}  // namespace plat
