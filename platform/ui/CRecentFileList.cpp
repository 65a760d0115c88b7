/*
 * Keeps recently used paths, newest first, and mirrors them in the application's profile under
 * entries numbered from 1. ReadList replaces the list in memory, while Add and Remove write theirs
 * back at once.
 */
#include "platform/ui/CRecentFileList.h"

#include <algorithm>

#include "platform/ui/CFile.h"
#include "platform/ui/CWinApp.h"

CRecentFileList::CRecentFileList(CWinApp* app, int size, const char* section, const char* entryFormat)
    : m_app(app), m_size(size), m_section(section), m_entryFormat(entryFormat) {}

void CRecentFileList::Add(const char* path) {
    CString entry = plat::FullPath(path);
    if (entry.IsEmpty() || m_size <= 0)
        return;
    // Removing an equal entry first moves a path that is used again to the front instead of
    // listing it twice.
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), entry), m_paths.end());
    m_paths.insert(m_paths.begin(), entry);
    if (static_cast<int>(m_paths.size()) > m_size)
        m_paths.resize(static_cast<size_t>(m_size));
    WriteList();
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= GetCount())
        return;
    m_paths.erase(m_paths.begin() + index);
    WriteList();
}

void CRecentFileList::ReadList() {
    m_paths.clear();
    if (!m_app)
        return;
    // Empty entries are skipped, so values under 1 and 3 become indices 0 and 1.
    for (int i = 1; i <= m_size; ++i) {
        CString key;
        key.Format(m_entryFormat, i);
        CString value = m_app->GetProfileString(m_section, key, "");
        if (!value.IsEmpty())
            m_paths.push_back(value);
    }
}

void CRecentFileList::WriteList() {
    if (!m_app)
        return;
    // Goes through all m_size entries, not just the used ones: with a size of 4 and two paths, 3
    // and 4 are written with null.
    for (int i = 1; i <= m_size; ++i) {
        CString key;
        key.Format(m_entryFormat, i);
        bool has = i <= GetCount();
        m_app->WriteProfileString(m_section, key,
                                  has ? m_paths[static_cast<size_t>(i - 1)].GetString() : nullptr);
    }
}
