#pragma once
// A progress window on a user-interface thread of its own. The program thread shows it, works
// (blocking, as on an instrument) while setting its message and bar, and polls Abort.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/ui/CDialog.h"
#include "platform/ui/CWinThread.h"

namespace gallery {

class GalleryProgressThread : public CWinThread {
public:
    GalleryProgressThread();
    BOOL InitInstance() override;
    int ExitInstance() override;

    // From the program thread: post and wait for the thread's answer.
    bool Show();
    bool Hide();
    void SetMessage(const char* text);
    void SetProgress(int percent);
    bool Aborted() const { return m_aborted; }

private:
    bool Handshake(UINT message);
    void Release();
    CDialog m_window;
    std::atomic<bool> m_aborted{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_released = 0;
};

// Runs 40 steps of 50 ms with the progress window; returns whether it was aborted.
bool RunGalleryProgress();

}  // namespace gallery
