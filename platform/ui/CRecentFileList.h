#pragma once
// The recent-file list, kept in the application's profile file: section "Recent File List",
// entries "File1" to "FileN", most recent first. The frame's "Recent File" menu item shows them
// (commands ID_FILE_MRU_FILE1 + i). Paths are kept absolute, so an entry still names its file
// after the current directory changed.
#include <vector>

#include "platform/os/CString.h"

class CWinApp;

class CRecentFileList {
public:
    CRecentFileList(CWinApp* app, int size, const char* section = "Recent File List",
                    const char* entryFormat = "File%d");

    void Add(const char* path);
    void Remove(int index);
    int GetSize() const { return m_size; }
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    const CString& operator[](int index) const { return m_paths.at(static_cast<size_t>(index)); }
    void ReadList();
    void WriteList();

private:
    CWinApp* m_app;
    int m_size;
    CString m_section;
    CString m_entryFormat;
    std::vector<CString> m_paths;
};
