#pragma once
// How a display shows a control's text, apart from the window framework so that the script
// language can compare texts without it.
#include "platform/os/CString.h"

namespace plat {

// The text as shown: "&&" becomes "&", a single "&" before a character is dropped.
CString DisplayTextOf(const CString& text);

}  // namespace plat
