#pragma once
// Message boxes as scripts and traces name them: their buttons, icons and answers, and the
// standing answers a script gives to boxes that may or may not open.
#include <string>
#include <vector>

#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"

namespace plat::scripted {

// "OK", "OKCancel", "YesNo", "YesNoCancel", "RetryCancel", "AbortRetryIgnore"
const char* BoxButtonsName(UINT style);
// "none", "exclamation", "stop", "question", "information"
const char* BoxIconName(UINT style);
// Whether `answer` (IDOK, IDYES, ...) is one of the buttons of a box of this style.
bool BoxOffers(UINT style, int answer);

// "OK" -> IDOK and back (any case); 0 / "" for unknown names and codes.
int AnswerFromName(const std::string& name);
const char* AnswerName(int answer);

// A box whose text contains `containing` gets `answer` as soon as it opens (script: on box).
struct StandingAnswer {
    std::string containing;
    int answer = 0;
};

// The answer the first fitting standing answer gives a box, 0 when none fits (no text matches,
// or the box has no such button).
int StandingAnswerFor(const std::vector<StandingAnswer>& answers, const CString& text, UINT style);

}  // namespace plat::scripted
