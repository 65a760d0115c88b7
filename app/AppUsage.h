#pragma once
// What OSTRACAL answers to "--help" and "--version" (platform/ui/CCommandLineInfo.h): the usage
// (the words the command line takes, the environment, where the configuration is found on this
// machine) and the version. Built from the string table, which must be registered; reads no
// configuration, shows no window.
#include "platform/os/CString.h"

CString OstracalUsageText();
CString OstracalVersionText();
