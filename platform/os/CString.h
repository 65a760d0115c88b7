/*
 * Declares an 8-bit string class over std::string and an array of such strings over std::vector,
 * with the hook for the program's string table. Implicit constructors and the conversion to const
 * char* let the class mix freely with C strings, and the constructor, assignment, append and
 * comparison taking one treat null as empty text. Element access checks its index and throws,
 * unlike the substring methods, which clamp.
 */
#pragma once
// The framework's text class, with the members the system's code uses. Text is 8-bit; indexes
// are ints, as the system code expects; Format is printf-style and locale independent.
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/WinTypes.h"

class CString {
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(const std::string& s) : m_s(s) {}
    CString(std::string_view s) : m_s(s) {}
    // Copies exactly `length` bytes, NULs included, without looking for a terminator, so `s` must
    // have that many readable.
    CString(const char* s, int length) : m_s(s, static_cast<size_t>(length < 0 ? 0 : length)) {}
    CString(char c, int repeat = 1) : m_s(static_cast<size_t>(repeat < 0 ? 0 : repeat), c) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // at() throws std::out_of_range for an index equal to the length and also for a negative one,
    // which becomes a huge size_t in the cast.
    char GetAt(int i) const { return m_s.at(static_cast<size_t>(i)); }
    void SetAt(int i, char c) { m_s.at(static_cast<size_t>(i)) = c; }
    char operator[](int i) const { return GetAt(i); }

    // The pointer belongs to m_s: it is good until the text is changed or the object destroyed, so
    // don't keep the one from a temporary.
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    // The attribute counts the hidden object as parameter 1, so `fmt` is 2 and the checked
    // arguments start at 3.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Loads string resource `id` of the running program; FALSE when there is none.
    BOOL LoadString(UINT id);

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    int Find(char c, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char c);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char c);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char c);
    CString& TrimRight(const char* set);

    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char c);
    int Insert(int index, char c);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);
    CString Tokenize(const char* delimiters, int& start) const;

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;

    // A writable buffer of at least minLength characters; ReleaseBuffer(-1) takes the length
    // from the terminator.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(const char* s) {
        m_s = s ? s : "";
        return *this;
    }
    CString& operator=(char c) {
        // A NUL character gives a text of length 1, not an empty one.
        m_s.assign(1, c);
        return *this;
    }
    CString& operator+=(const CString& s) {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const char* s) {
        // std::string must not be given a null pointer, so null appends nothing.
        if (s)
            m_s += s;
        return *this;
    }
    CString& operator+=(char c) {
        m_s += c;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    // Without an overload for char, `text + 'x'` would be ambiguous: the conversion to const char*
    // also offers pointer arithmetic with 'x' as the offset.
    friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
    friend CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.m_s); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    // Needed beside the overload for two CStrings: a literal could otherwise be turned into a
    // CString, or the CString into a pointer for an address comparison, and the call would be
    // ambiguous.
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    // Orders by byte value, not by language or case: "Z" comes before "a".
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

private:
    // May hold NULs inside: GetLength counts them, but readers of the C string stop at the first.
    std::string m_s;
};

// The framework's string array.
class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    // -1 for an empty array, so a loop up to and including this bound runs zero times.
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    // Growing appends empty strings, shrinking drops items from the end, and a negative size
    // empties the array.
    void SetSize(int size) { m_items.resize(static_cast<size_t>(size < 0 ? 0 : size)); }
    int Add(const CString& s) {
        m_items.push_back(s);
        return GetSize() - 1;
    }
    void RemoveAll() { m_items.clear(); }
    void RemoveAt(int i, int count = 1);
    void InsertAt(int i, const CString& s);
    const CString& GetAt(int i) const { return m_items.at(static_cast<size_t>(i)); }
    void SetAt(int i, const CString& s) { m_items.at(static_cast<size_t>(i)) = s; }
    // The reference points into the vector, so adding, inserting or removing items can invalidate
    // it.
    CString& ElementAt(int i) { return m_items.at(static_cast<size_t>(i)); }
    CString& operator[](int i) { return ElementAt(i); }
    const CString& operator[](int i) const { return GetAt(i); }

private:
    std::vector<CString> m_items;
};

namespace plat {

// The running program's string table: the program registers its lookup at start-up.
using StringLookup = bool (*)(UINT id, std::string& out);
// Replaces the earlier lookup; after null, LookupString returns false.
void SetStringLookup(StringLookup lookup);
bool LookupString(UINT id, std::string& out);

}  // namespace plat
