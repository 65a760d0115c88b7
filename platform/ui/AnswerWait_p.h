#pragma once
// Requests that a display answers later (message boxes, file dialogs): the asking thread waits
// in a nested loop, with its top-level windows disabled, until the answer arrives.
#include "platform/os/CString.h"
#include "platform/ui/UiTypes.h"

namespace plat {

struct Answer {
    bool answered = false;
    bool quit = false;  // the loop ended on quit (passed on) before an answer came
    int code = 0;
    CString path;
};

unsigned long long NewRequest();
// Records the answer and wakes the asking thread; false when the request is not open.
bool DeliverAnswer(unsigned long long id, int code, const CString& path);
// Runs the nested loop until request `id` is answered or quit arrives.
Answer WaitForAnswer(unsigned long long id, int filterCode);

}  // namespace plat
