#pragma once
// Ends the process at once with `code`: no destructors, no atexit handlers, nothing saved.
// Standard streams are flushed first so that what was printed is not lost.
namespace plat {

[[noreturn]] void ExitProcessNow(int code);

}  // namespace plat
