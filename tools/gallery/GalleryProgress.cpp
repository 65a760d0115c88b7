/*
 * Shows progress from a window that belongs to a second thread, so that it can respond while the
 * calling thread works. Show and Hide post a message and wait until its handler calls Release. The
 * Abort button sets an atomic flag that the work loop polls before each step.
 */
#include "tools/gallery/GalleryProgress.h"

#include <chrono>
#include <thread>

#include "platform/ui/CProgressCtrl.h"
#include "tools/gallery/GalleryIds.h"

namespace gallery {
namespace {
constexpr UINT kShow = WM_USER + 2;
constexpr UINT kHide = WM_USER + 1;
}  // namespace

GalleryProgressThread::GalleryProgressThread() {
    MapMessage(kShow, [this](WPARAM, LPARAM) {
        // Cleared before the release, so the caller can't see an abort left from an earlier run
        // once Show returns.
        m_aborted = false;
        m_window.ShowWindow(SW_SHOW);
        Release();
        return 0;
    });
    MapMessage(kHide, [this](WPARAM, LPARAM) {
        m_window.ShowWindow(SW_HIDE);
        Release();
        return 0;
    });
    m_window.MapClick(IDC_PROGRESS_ABORT, [this] { m_aborted = true; });
}

BOOL GalleryProgressThread::InitInstance() {
    return m_window.Create(IDD_PROGRESS) ? TRUE : FALSE;
}

int GalleryProgressThread::ExitInstance() {
    m_window.DestroyWindow();
    return CWinThread::ExitInstance();
}

void GalleryProgressThread::Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_released;
    m_cv.notify_all();
}

// Returns false if the post fails or no answer comes within five seconds. The answer is a count
// kept under the mutex, so a release that arrives before the wait starts isn't lost.
bool GalleryProgressThread::Handshake(UINT message) {
    if (!PostThreadMessage(message))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_released > 0; }))
        return false;
    --m_released;
    return true;
}

bool GalleryProgressThread::Show() {
    return Handshake(kShow);
}
bool GalleryProgressThread::Hide() {
    return Handshake(kHide);
}

void GalleryProgressThread::SetMessage(const char* text) {
    m_window.SetDlgItemText(IDC_PROGRESS_TEXT, text);
}

void GalleryProgressThread::SetProgress(int percent) {
    static_cast<CProgressCtrl*>(m_window.GetDlgItem(IDC_PROGRESS_BAR))->SetPos(percent);
}

bool RunGalleryProgress() {
    auto* thread = new GalleryProgressThread;
    // Taken before the thread starts, so the final wait doesn't go through the thread object.
    plat::ThreadEndHandle ended = thread->GetEndHandle();
    thread->CreateThread();
    bool aborted = false;
    if (thread->Show()) {
        for (int step = 0; step < 40 && !thread->Aborted(); ++step) {
            CString text;
            text.Format("Step %d of 40", step + 1);
            thread->SetMessage(text);
            // The bar shows finished steps and the text the current one: at step 20 it reads "Step
            // 21 of 40" and 50 percent, and the last step shows 97.
            thread->SetProgress(step * 100 / 40);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        aborted = thread->Aborted();
        thread->Hide();
    }
    thread->PostThreadMessage(WM_QUIT);
    ended.Wait(5000);
    return aborted;
}

}  // namespace gallery
