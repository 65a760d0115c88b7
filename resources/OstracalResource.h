#pragma once
// The string-resource ids of OSTRACAL, one constant per entry of the .def files in strings/.
// Each subsystem keeps its own .def file, so adding a string touches only that file. A symbol
// defined twice does not compile; a number used twice is caught by the string-table test.
#include "platform/os/WinTypes.h"

#define OSTRA_STRING(symbol, number, text) constexpr UINT symbol = number;
#include "resources/strings/app.def"
#include "resources/strings/module.def"
#include "resources/strings/gpib.def"
#include "resources/strings/fixture.def"
#include "resources/strings/wizard.def"
#include "resources/strings/instructions.def"
#include "resources/strings/procedures.def"
#undef OSTRA_STRING
