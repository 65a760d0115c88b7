/*
 * Translates message box styles and answer codes into the names scripts and traces use, and picks
 * a prepared answer for a box. ButtonType reduces a style to a row number that both BoxButtonsName
 * and BoxOffers use, so their two tables must keep the same order.
 */
#include "platform/ui_scripted/BoxStyle.h"

#include "platform/os/MessageBoxHook.h"

namespace plat::scripted {
namespace {

struct AnswerNameEntry {
    const char* name;
    int code;
};
const AnswerNameEntry kAnswers[] = {{"OK", IDOK},       {"Cancel", IDCANCEL}, {"Abort", IDABORT},
                                    {"Retry", IDRETRY}, {"Ignore", IDIGNORE}, {"Yes", IDYES},
                                    {"No", IDNO}};

UINT ButtonType(UINT style) {
    UINT type = style & MB_TYPEMASK;
    // A type above MB_RETRYCANCEL has no row in the tables; treating it as MB_OK keeps the index
    // in range.
    return type <= MB_RETRYCANCEL ? type : MB_OK;
}

}  // namespace

const char* BoxButtonsName(UINT style) {
    static const char* const names[] = {"OK",          "OKCancel", "AbortRetryIgnore",
                                        "YesNoCancel", "YesNo",    "RetryCancel"};
    return names[ButtonType(style)];
}

const char* BoxIconName(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
        return "stop";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONEXCLAMATION:
        return "exclamation";
    case MB_ICONINFORMATION:
        return "information";
    default:
        return "none";
    }
}

bool BoxOffers(UINT style, int answer) {
    static const int offered[][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},   {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}};
    // Zeros pad the shorter rows and are skipped, so an answer of 0 is not taken for a button.
    for (int code : offered[ButtonType(style)])
        if (code && code == answer)
            return true;
    return false;
}

int AnswerFromName(const std::string& name) {
    for (const AnswerNameEntry& a : kAnswers)
        if (CString(name.c_str()).CompareNoCase(a.name) == 0)
            return a.code;
    return 0;
}

const char* AnswerName(int answer) {
    for (const AnswerNameEntry& a : kAnswers)
        if (a.code == answer)
            return a.name;
    return "";
}

int StandingAnswerFor(const std::vector<StandingAnswer>& answers, const CString& text, UINT style) {
    for (const StandingAnswer& standing : answers) {
        // A matching text without the matching button does not end the search; a later entry may
        // still fit this box.
        if (text.Find(standing.containing.c_str()) >= 0 && BoxOffers(style, standing.answer))
            return standing.answer;
    }
    return 0;
}

}  // namespace plat::scripted
