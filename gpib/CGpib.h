#pragma once
// One device on GPIB board 0, and the search that finds an instrument on the bus by its identity.
// Failures are soft: an operation returns 0 and leaves a readable error text, and the device goes
// off line for good (a new object must be made).

#include "app/core/CStopwatch.h"
#include "platform/os/CString.h"
#include "platform/os/TranscriptFile.h"
#include "platform/os/WinTypes.h"

class CGpib {
public:
    static constexpr int kBufferSize = 512;

    // Opens and clears the device; check Connected() afterwards.
    CGpib(int primary, int secondary, int timeout, int eoi, int eos);
    virtual ~CGpib();
    CGpib(const CGpib&) = delete;
    CGpib& operator=(const CGpib&) = delete;

    int Connected() const { return m_ud >= 0 ? 1 : 0; }

    // Logs and sends a NUL-terminated command.
    int Write(const char* command);
    int Write(const BYTE* bytes, int count);
    // One complete reply, terminators kept.
    int Read(CString& text);
    // Records the failure (when `context` is given) and takes the device off line.
    void Cleanup(const char* context);
    CString GetErrorMessage() const { return m_errorMessage; }

    static void FormatStatusValues(CString& text);
    // Finds the listener whose identity contains `identity`: at `primary` alone, or on every
    // address when `primary` is below 0. On success the addresses are stored and 1 returned,
    // and `reply` (when given) receives the instrument's whole answer to *IDN?, its line end cut.
    static int FindInstrument(const char* identity, int& primary, int& secondary, CString& error,
                              CString* reply = nullptr);

    void LogOpen(const char* fileName);
    void LogClose();
    void LogMsg(const char* text);
    int LogEnable() const { return m_logEnable; }
    void LogEnable(int enable) { m_logEnable = enable; }

    CStopwatch m_stopwatch;

protected:
    // Records a failure that leaves the device on line (the instrument answered, but not with
    // what the caller can use).
    void SetErrorMessage(const CString& text) { m_errorMessage = text; }

private:
    int m_ud = -1;
    CString m_errorMessage;
    char m_gpibBuf[kBufferSize] = {};
    plat::TranscriptFile m_logFile;
    int m_logEnable = 0;

    // Devices of this process that are connected now; the search leaves the board on line
    // while any of them is.
    static int s_connectedDevices;
};
