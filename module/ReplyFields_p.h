#pragma once
// Splitting of module replies into their fields.
#include "platform/os/CString.h"

// The fields between the separators, empty ones kept: "a,,b" gives a, "" and b. The empty text
// gives no field at all.
inline void SplitReplyFields(const CString& reply, char separator, CStringArray& fields) {
    fields.RemoveAll();
    if (reply.IsEmpty())
        return;
    int start = 0;
    for (;;) {
        int next = reply.Find(separator, start);
        if (next < 0) {
            fields.Add(reply.Mid(start));
            return;
        }
        fields.Add(reply.Mid(start, next - start));
        start = next + 1;
    }
}

// The words between blanks; runs of blanks count as one.
inline void SplitReplyWords(const CString& reply, CStringArray& words) {
    words.RemoveAll();
    int start = 0;
    for (CString word = reply.Tokenize(" ", start); start >= 0; word = reply.Tokenize(" ", start))
        words.Add(word);
}
