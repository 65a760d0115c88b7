#pragma once
// A binary file, and the archive that writes and reads a document: 32-bit integers little-endian
// and raw bytes. A short read or a failed write marks the archive failed (no exceptions); the
// document reports it. An archive can also work on a byte buffer (the document keeps its
// contents in one while it loads a file, to put them back when the file is bad, and stores
// itself into one before a save replaces the file).
#include <cstdio>
#include <vector>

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

    // FALSE, with the reason in *error when given, when the file cannot be opened. Only a regular
    // file is opened; one written follows TranscriptFile's rule (no link followed, no second name).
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
    // Storing appends to `buffer`; loading reads it from the start.
    CArchive(std::vector<unsigned char>* buffer, UINT mode);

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
    CFile* m_file = nullptr;
    std::vector<unsigned char>* m_buffer = nullptr;
    size_t m_readPos = 0;
    int m_mode;
    bool m_failed = false;
};

namespace plat {

// `path` made absolute against the current directory and without "." and ".." parts, as the
// document and the recent-file list keep it (the current directory may change later).
CString FullPath(const char* path);

}  // namespace plat
