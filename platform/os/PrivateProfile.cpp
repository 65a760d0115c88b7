#include "platform/os/PrivateProfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/os/Paths.h"
#include "platform/os/SystemError.h"
#include "platform/os/TextFile.h"

namespace plat {
namespace {

const char* const kBlanks = " \t";

std::string_view Trim(std::string_view s) {
    size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// An empty name may have no storage at all (a null data pointer), which strncasecmp must not see.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || strncasecmp(a.data(), b.data(), a.size()) == 0);
}

// One line of the file: its text without the line end, and the line end itself ("", "\n" or
// "\r\n"), so that an unchanged line is written back exactly as it was read.
struct Line {
    std::string body;
    std::string end;

    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    std::string name;   // section or key name
    std::string value;  // entry value, quotes removed
};

void Classify(Line& line) {
    std::string_view text = Trim(line.body);
    line.kind = Line::Kind::Other;
    if (text.empty() || text[0] == ';' || text[0] == '#')
        return;
    if (text[0] == '[') {
        size_t close = text.find(']');
        line.kind = Line::Kind::Section;
        line.name =
            Trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return;
    }
    size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return;
    std::string_view name = Trim(text.substr(0, equals));
    if (name.empty())
        return;
    std::string_view value = Trim(text.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    line.kind = Line::Kind::Entry;
    line.name = name;
    line.value = value;
}

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    size_t start = 0;
    // A byte-order mark belongs to the first line's body and is written back unchanged; it is
    // skipped only for parsing.
    while (start < content.size()) {
        size_t newline = content.find('\n', start);
        Line line;
        if (newline == std::string::npos) {
            line.body = content.substr(start);
            start = content.size();
        } else {
            size_t bodyEnd = newline;
            if (bodyEnd > start && content[bodyEnd - 1] == '\r')
                --bodyEnd;
            line.body = content.substr(start, bodyEnd - start);
            line.end = content.substr(bodyEnd, newline + 1 - bodyEnd);
            start = newline + 1;
        }
        lines.push_back(std::move(line));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 && lines[0].body.rfind("\xEF\xBB\xBF", 0) == 0) {
            Line parsed = lines[0];
            parsed.body.erase(0, 3);
            Classify(parsed);
            lines[0].kind = parsed.kind;
            lines[0].name = parsed.name;
            lines[0].value = parsed.value;
            continue;
        }
        Classify(lines[i]);
    }
    return lines;
}

std::string Join(const std::vector<Line>& lines) {
    std::string content;
    for (const Line& line : lines)
        content += line.body + line.end;
    return content;
}

std::string FileLineEnd(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.end.empty())
            return line.end;
    }
    return "\n";
}

// Reads the whole file; a missing, unreadable or refused file reads as empty for the readers.
// A refused one (not a regular file, or far too large) is said on standard error.
bool LoadLines(const std::string& path, std::vector<Line>& lines, int& error) {
    std::string content;
    if (!ReadConfigurationFile(path, content, error)) {
        ReportRefusedConfigurationFile(path, error);
        return false;
    }
    lines = SplitLines(content);
    return true;
}

DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies names as a list of zero-terminated strings closed by a second zero. When the list does
// not fit, the last name is cut and the return value is size-2, as the system does.
DWORD CopyOutList(const std::vector<std::string>& names, char* buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    DWORD used = 0;
    for (const std::string& name : names) {
        DWORD room = size - 1 - used;  // keep one byte for the closing zero
        if (name.size() + 1 > room) {
            if (room > 1) {
                std::memcpy(buffer + used, name.data(), room - 1);
                used += room - 1;
                buffer[used++] = '\0';
            }
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + used, name.data(), name.size());
        used += static_cast<DWORD>(name.size());
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    if (used == 0)
        return 0;
    return used;
}

void AddUnique(std::vector<std::string>& names, const std::string& name) {
    for (const std::string& known : names) {
        if (SameName(known, name))
            return;
    }
    names.push_back(name);
}

// Names are looked up as the writer stores them: without blanks around them.
bool FindValue(const std::vector<Line>& lines, std::string_view section, std::string_view key,
               std::string& value) {
    bool inSection = false;
    for (const Line& line : lines) {
        if (line.kind == Line::Kind::Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == Line::Kind::Entry && SameName(line.name, key)) {
            value = line.value;
            return true;
        }
    }
    return false;
}

std::vector<std::string> SectionNames(const std::vector<Line>& lines) {
    std::vector<std::string> names;
    for (const Line& line : lines) {
        if (line.kind == Line::Kind::Section)
            AddUnique(names, line.name);
    }
    return names;
}

std::vector<std::string> KeyNames(const std::vector<Line>& lines, std::string_view section) {
    std::vector<std::string> names;
    bool inSection = false;
    for (const Line& line : lines) {
        if (line.kind == Line::Kind::Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == Line::Kind::Entry)
            AddUnique(names, line.name);
    }
    return names;
}

bool HasLineBreak(const char* s) {
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

bool IsWritableRequest(const char* section, const char* key, const char* value) {
    if (!section || Trim(section).empty() || HasLineBreak(section) || std::strchr(section, ']'))
        return false;
    if (key) {
        std::string_view name = Trim(key);
        if (name.empty() || HasLineBreak(key) || name.find('=') != std::string_view::npos)
            return false;
        if (name[0] == '[' || name[0] == ';' || name[0] == '#')
            return false;
    }
    return !HasLineBreak(value);
}

Line MakeLine(const std::string& body, const std::string& end) {
    Line line;
    line.body = body;
    line.end = end;
    Classify(line);
    return line;
}

// Gives a line that has none (a file's last line) its line end. A bare CR ending the body belongs
// to the value: the end added after it is CR LF, so that the CR is not read as part of it.
void EndLine(Line& line, const std::string& eol) {
    if (!line.end.empty())
        return;
    line.end = !line.body.empty() && line.body.back() == '\r' ? "\r\n" : eol;
}

// Applies the write to `lines`; false when nothing changed.
bool ApplyWrite(std::vector<Line>& lines, const char* section, const char* key, const char* value) {
    const std::string eol = FileLineEnd(lines);
    std::string sectionName(Trim(section));

    if (!key) {  // remove every occurrence of the section with its lines
        std::vector<Line> kept;
        bool inSection = false;
        for (Line& line : lines) {
            if (line.kind == Line::Kind::Section)
                inSection = SameName(line.name, sectionName);
            if (!inSection)
                kept.push_back(std::move(line));
        }
        bool changed = kept.size() != lines.size();
        lines = std::move(kept);
        return changed;
    }

    std::string keyName(Trim(key));
    bool inSection = false;
    bool inFirstSection = false;
    long firstSection = -1;
    size_t insertAfter = 0;  // last entry (or the header) of the section's first occurrence
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        if (line.kind == Line::Kind::Section) {
            inSection = SameName(line.name, sectionName);
            inFirstSection = inSection && firstSection < 0;
            if (inFirstSection) {
                firstSection = static_cast<long>(i);
                insertAfter = i;
            }
            continue;
        }
        if (!inSection || line.kind != Line::Kind::Entry)
            continue;
        if (inFirstSection)
            insertAfter = i;
        if (!SameName(line.name, keyName))
            continue;
        if (!value) {
            lines.erase(lines.begin() + static_cast<long>(i));
            return true;
        }
        // Keep the indentation and the key as the file spells them.
        size_t keyStart = line.body.find_first_not_of(kBlanks);
        size_t equals = line.body.find('=', keyStart);
        std::string keyText(Trim(std::string_view(line.body).substr(keyStart, equals - keyStart)));
        std::string newBody = line.body.substr(0, keyStart) + keyText + "=" + value;
        if (newBody == line.body)
            return false;
        lines[i] = MakeLine(newBody, line.end);
        return true;
    }
    if (!value)
        return false;

    std::string entry = keyName + "=" + value;
    if (firstSection >= 0) {
        EndLine(lines[insertAfter], eol);
        lines.insert(lines.begin() + static_cast<long>(insertAfter) + 1, MakeLine(entry, eol));
        return true;
    }
    if (!lines.empty())
        EndLine(lines.back(), eol);
    lines.push_back(MakeLine("[" + sectionName + "]", eol));
    lines.push_back(MakeLine(entry, eol));
    return true;
}

// Serialises writers of this process; other processes are held off by a lock on the directory.
std::mutex& WriteLock() {
    static std::mutex lock;
    return lock;
}

class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& dir)
        : m_fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd >= 0)
            flock(m_fd, LOCK_EX);
    }
    ~DirectoryLock() {
        if (m_fd >= 0)
            close(m_fd);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int m_fd;
};

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ProfileFilePath(const char* fileName) {
    std::string name = NativePath(fileName ? fileName : "");
    if (!name.empty() && name[0] == '/')
        return name;
    return NativePath(WindowsDirectory() + "/" + name);
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, const char* fileName) {
    std::vector<Line> lines;
    int error = 0;
    LoadLines(ProfileFilePath(fileName), lines, error);  // unreadable reads as empty
    if (!section)
        return CopyOutList(SectionNames(lines), buffer, size);
    if (!key)
        return CopyOutList(KeyNames(lines, Trim(section)), buffer, size);

    std::string value;
    if (FindValue(lines, Trim(section), Trim(key), value))
        return CopyOut(value, buffer, size);
    std::string fallback = defaultValue ? defaultValue : "";
    fallback.erase(fallback.find_last_not_of(' ') + 1);
    return CopyOut(fallback, buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    char text[64];
    if (!section || !key || GetPrivateProfileString(section, key, "", text, sizeof text, fileName) == 0)
        return static_cast<UINT>(defaultValue);
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    UINT result = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        result = result * 10u + static_cast<UINT>(*p - '0');  // wraps like the system's conversion
    return negative ? 0u - result : result;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    if (!IsWritableRequest(section, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = ProfileFilePath(fileName);
    std::string dir = DirectoryOf(path);
    int error = 0;
    if (!MakeDirectories(dir, error)) {
        SetLastError(ErrorFromErrno(error));
        return FALSE;
    }

    std::lock_guard<std::mutex> processLock(WriteLock());
    DirectoryLock directoryLock(dir);
    std::vector<Line> lines;
    if (!LoadLines(path, lines, error) && error != ENOENT) {
        // Never replace a file that exists but could not be read: its contents would be lost.
        SetLastError(ErrorFromErrno(error));
        return FALSE;
    }
    if (!ApplyWrite(lines, section, key, value))
        return TRUE;
    if (!ReplaceFileAtomically(path, Join(lines), error)) {
        SetLastError(ErrorFromErrno(error));
        return FALSE;
    }
    return TRUE;
}

}  // namespace plat
