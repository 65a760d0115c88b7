/*
 * Implements the text operations over a single std::string, the array's insertion and removal, and
 * the process-wide string lookup. The substring, insert and delete methods pass their positions
 * and counts through Clamp, so values out of range are cut to the text instead of throwing, while
 * searches answer -1. Trims and case changes edit in place and return the object, so calls chain.
 * LoadString goes through plat::LookupString to the function last given to SetStringLookup, which
 * must therefore be registered before texts are loaded.
 */
#include "platform/os/CString.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/os/Locale.h"

namespace {

const char* const kWhitespace = " \t\r\n\v\f";

// Clamp(-3, 5) gives 0 and Clamp(9, 5) gives 5. The sign is tested before the cast, because -3 as
// a size_t would be huge and come out as 5.
size_t Clamp(int v, size_t hi) {
    if (v < 0)
        return 0;
    return std::min(static_cast<size_t>(v), hi);
}

}  // namespace

void CString::FormatV(const char* fmt, va_list args) {
    m_s = plat::VFormatC(fmt, args);
}

void CString::Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_s = plat::VFormatC(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    m_s += plat::VFormatC(fmt, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    // The lookup fills a local, so a failed one leaves the old text untouched.
    std::string text;
    if (!plat::LookupString(id, text))
        return FALSE;
    m_s = text;
    return TRUE;
}

CString CString::Left(int count) const {
    return CString(m_s.substr(0, Clamp(count, m_s.size())));
}

CString CString::Right(int count) const {
    size_t n = Clamp(count, m_s.size());
    // For "abcde" and count 2 the copy starts at 5 - 2 = 3 and gives "de"; count 0 starts at the
    // end, which substr accepts.
    return CString(m_s.substr(m_s.size() - n));
}

CString CString::Mid(int first) const {
    size_t f = Clamp(first, m_s.size());
    return CString(m_s.substr(f));
}

CString CString::Mid(int first, int count) const {
    size_t f = Clamp(first, m_s.size());
    // The count is limited to what follows f: Mid(3, 10) of "abcde" takes 2 characters, "de".
    return CString(m_s.substr(f, Clamp(count, m_s.size() - f)));
}

CString CString::SpanIncluding(const char* set) const {
    size_t n = m_s.find_first_not_of(set);
    // npos means that no character ends the span, so the whole text is the result.
    return CString(n == std::string::npos ? m_s : m_s.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const {
    size_t n = m_s.find_first_of(set);
    return CString(n == std::string::npos ? m_s : m_s.substr(0, n));
}

int CString::Find(char c, int start) const {
    // A start equal to the length is valid: a character is not found there, but an empty substring
    // is.
    if (start < 0 || static_cast<size_t>(start) > m_s.size())
        return -1;
    size_t p = m_s.find(c, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
    if (!sub || start < 0 || static_cast<size_t>(start) > m_s.size())
        return -1;
    size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
    size_t p = m_s.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
    size_t p = m_s.find_first_of(set);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString& CString::MakeUpper() {
    for (char& c : m_s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

CString& CString::TrimLeft(const char* set) {
    size_t n = m_s.find_first_not_of(set);
    // npos means that every character is in the set, so the whole text goes.
    m_s.erase(0, n == std::string::npos ? m_s.size() : n);
    return *this;
}

CString& CString::TrimRight(const char* set) {
    size_t n = m_s.find_last_not_of(set);
    // Keeps the character at n: for "ab  " n is 1 and the cut starts at 2. When nothing is to be
    // kept, it starts at 0.
    m_s.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

CString& CString::TrimLeft() {
    return TrimLeft(kWhitespace);
}
CString& CString::TrimRight() {
    return TrimRight(kWhitespace);
}
CString& CString::TrimLeft(char c) {
    // The zero ends the set as a C string; for c == 0 the set is empty and nothing is trimmed.
    const char set[2] = {c, 0};
    return TrimLeft(set);
}
CString& CString::TrimRight(char c) {
    const char set[2] = {c, 0};
    return TrimRight(set);
}
CString& CString::Trim() {
    return TrimLeft().TrimRight();
}
CString& CString::Trim(char c) {
    return TrimLeft(c).TrimRight(c);
}
CString& CString::Trim(const char* set) {
    return TrimLeft(set).TrimRight(set);
}

int CString::Replace(char from, char to) {
    int n = 0;
    for (char& c : m_s) {
        if (c == from) {
            c = to;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const char* from, const char* to) {
    // An empty pattern matches at every position, so the loop below would not end.
    if (!from || !*from)
        return 0;
    std::string replacement = to ? to : "";
    size_t fromLen = std::strlen(from);
    int n = 0;
    size_t p = 0;
    while ((p = m_s.find(from, p)) != std::string::npos) {
        m_s.replace(p, fromLen, replacement);
        // Continues behind the inserted text, so a replacement that contains the pattern is not
        // searched again: "a" to "aa" turns "aba" into "aabaa" and counts 2.
        p += replacement.size();
        ++n;
    }
    return n;
}

int CString::Remove(char c) {
    size_t before = m_s.size();
    // std::remove moves the kept characters forward and returns their new end; erase then cuts off
    // the rest.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), c), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char c) {
    m_s.insert(Clamp(index, m_s.size()), 1, c);
    return GetLength();
}

int CString::Insert(int index, const char* s) {
    m_s.insert(Clamp(index, m_s.size()), s ? s : "");
    return GetLength();
}

int CString::Delete(int index, int count) {
    size_t i = Clamp(index, m_s.size());
    m_s.erase(i, Clamp(count, m_s.size() - i));
    return GetLength();
}

// `start` is the cursor between calls, and empty tokens are skipped. For "a,,b" with ",", starting
// at 0, the calls give "a" (start 2), "b" (start 4) and then an empty text with start -1. Loops
// must test for -1 after a call: the last token still comes with start at or below the length.
CString CString::Tokenize(const char* delimiters, int& start) const {
    if (start < 0 || static_cast<size_t>(start) >= m_s.size()) {
        start = -1;
        return CString();
    }
    size_t first = m_s.find_first_not_of(delimiters, static_cast<size_t>(start));
    if (first == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t last = m_s.find_first_of(delimiters, first);
    if (last == std::string::npos)
        last = m_s.size();
    start = static_cast<int>(last + (last < m_s.size() ? 1 : 0));
    return CString(m_s.substr(first, last - first));
}

int CString::Compare(const char* other) const {
    // strcmp stops at the first NUL, whereas operator== on two CStrings compares the full lengths.
    return std::strcmp(m_s.c_str(), other ? other : "");
}

int CString::CompareNoCase(const char* other) const {
    return strcasecmp(m_s.c_str(), other ? other : "");
}

// Grows the text but does not shrink it. The added characters are NULs and count in GetLength
// until ReleaseBuffer cuts the text to what was written.
char* CString::GetBuffer(int minLength) {
    if (minLength > 0 && static_cast<size_t>(minLength) > m_s.size())
        m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

char* CString::GetBufferSetLength(int length) {
    // The upper bound is the length itself, so this resizes exactly, up or down; a negative length
    // gives 0.
    m_s.resize(Clamp(length, static_cast<size_t>(length < 0 ? 0 : length)));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A negative length ends the text at its first NUL; other values can shorten the text but not
    // extend it.
    if (newLength < 0)
        m_s.resize(std::strlen(m_s.c_str()));
    else
        m_s.resize(std::min(static_cast<size_t>(newLength), m_s.size()));
}

void CStringArray::RemoveAt(int i, int count) {
    size_t first = Clamp(i, m_items.size());
    // Limited to the items from `first` on, so first + n cannot pass the end.
    size_t n = Clamp(count, m_items.size() - first);
    m_items.erase(m_items.begin() + static_cast<long>(first), m_items.begin() + static_cast<long>(first + n));
}

void CStringArray::InsertAt(int i, const CString& s) {
    m_items.insert(m_items.begin() + static_cast<long>(Clamp(i, m_items.size())), s);
}

namespace plat {
namespace {
// Null until a lookup is registered; atomic, so one thread may register while another looks up.
std::atomic<StringLookup> g_lookup{nullptr};
}

void SetStringLookup(StringLookup lookup) {
    g_lookup.store(lookup);
}

bool LookupString(UINT id, std::string& out) {
    StringLookup lookup = g_lookup.load();
    return lookup && lookup(id, out);
}

}  // namespace plat
