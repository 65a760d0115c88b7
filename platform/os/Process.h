#pragma once
// Ends the process at once with `code`: no destructors, no atexit handlers, nothing saved.
// Standard streams are flushed first so that what was printed is not lost.
//
// One exit observer may be registered: it is called once, after the flush and just before the
// process ends, on the thread that ends it, while other threads may be anywhere. So it must not
// take locks those threads could hold, nor allocate; writing to a file descriptor is fine.
namespace plat {

using ExitObserver = void (*)(int code);

// Registers the observer (null removes it) and returns the one it replaces.
ExitObserver SetExitObserver(ExitObserver observer);

[[noreturn]] void ExitProcessNow(int code);
// The same from a signal handler: the streams are not flushed (their locks may be held by the
// thread the signal interrupted); the observer is still called.
[[noreturn]] void ExitProcessFromSignal(int code);

}  // namespace plat
