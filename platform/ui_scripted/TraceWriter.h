#pragma once
// The trace: one JSON object per line, written and flushed as things happen.
//   {"event":"window","caption":"OSTRACAL","template":129,"window":3,"kind":"dialog"}
//   {"event":"hidden","caption":"OSTRACAL","template":129,"window":3}
//   {"event":"text","window":"OSTRACAL","id":1011,"text":"Pass"}
//   {"event":"box","text":"...","caption":"OSTRACAL","buttons":"OKCancel","icon":"exclamation",
//    "systemModal":false,"answer":"OK"}
//   {"event":"save-as","name":"results.txt","answer":"/tmp/out.txt"}   (answer null: cancelled)
//   {"event":"closed","caption":"...","template":129,"window":3}
//   {"event":"beep"}
//   {"event":"error","line":12,"message":"..."}
//   {"event":"exit","code":0}
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/os/CString.h"

namespace plat::scripted {

class TraceWriter {
public:
    TraceWriter() = default;
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool Open(const char* path, std::string& error);
    bool IsOpen() const;
    // Writes one line: the members given as already-encoded "key":value pairs. The first line
    // that cannot be written is reported on standard error; nothing is written after it.
    void Write(const std::string& members);
    // A line of this trace could not be written.
    bool Failed() const;
    // Until this trace is closed, a process ended through plat::ExitProcessNow (the fatal path)
    // still gets its {"event":"exit","code":N} line here. One trace at a time: the last wins.
    void WriteExitOnProcessExit();
    // False when the trace is not whole: a line, or the last of them at the close, was not
    // written (and reported).
    bool Close();

    static std::string Quote(const CString& text);

private:
    void FailLocked(int error);
    void CloseLocked();
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_failed = false;
};

}  // namespace plat::scripted
