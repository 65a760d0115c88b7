#pragma once
// A binary file, and the archive that writes and reads a document: 32-bit integers little-endian
// and raw bytes. A short read or a failed write marks the archive failed (no exceptions); the
// document reports it.
#include <cstdio>

#include "platform/os/CString.h"
#include "platform/ui/UiTypes.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
        shareDenyWrite = 0x20,
    };
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();

    BOOL Open(const char* path, UINT flags, CString* error = nullptr);
    void Close();
    UINT Read(void* buffer, UINT count);
    BOOL Write(const void* buffer, UINT count);
    unsigned long long GetLength() const;
    BOOL Flush();
    bool IsOpen() const { return m_file != nullptr; }
    CString GetFilePath() const { return m_path; }

private:
    std::FILE* m_file = nullptr;
    CString m_path;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    CArchive(CFile* file, UINT mode);

    BOOL IsStoring() const { return m_mode == store; }
    BOOL IsLoading() const { return m_mode == load; }
    CArchive& operator<<(int32_t value);
    CArchive& operator<<(uint32_t value);
    CArchive& operator>>(int32_t& value);
    CArchive& operator>>(uint32_t& value);
    void Write(const void* buffer, UINT count);
    // Returns the bytes read; fewer than asked marks the archive failed.
    UINT Read(void* buffer, UINT count);
    void Flush();
    void Close();
    CFile* GetFile() const { return m_file; }
    bool Failed() const { return m_failed; }

private:
    CFile* m_file;
    int m_mode;
    bool m_failed = false;
};
