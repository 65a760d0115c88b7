#pragma once
// The fatal internal error: impossible states, malformed instrument answers and missing string
// resources end the program here, after one system-modal message box naming the source file
// (without its directories), the line and the message. The process then ends at once with
// exit code 1: no destructors run and nothing is saved.
#include "platform/os/CString.h"
#include "platform/os/WinTypes.h"

[[noreturn]] void GblAppSwError(const char* message, const char* sourceFile, int line);

// Reports at the place of the call.
#define GBL_APP_SW_ERROR(message) GblAppSwError((message), __FILE__, __LINE__)

// Loads string resource `id`; a missing resource is fatal, reported as "Failed to load string "
// followed by `symbol`.
CString GblLoadString(UINT id, const char* symbol, const char* sourceFile, int line);

// GblLoadString with the symbol spelt from the id's name: GBL_LOAD_STRING(IDS_WARMUP_WARNING_MSG).
#define GBL_LOAD_STRING(id) GblLoadString((id), #id, __FILE__, __LINE__)
