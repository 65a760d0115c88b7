/*
 * Gives access to bitmap data, the program icon, system colours and screen metrics. Bitmaps come
 * from a lookup function the program registers, and CBitmap shares the constant pixel data it
 * returns instead of copying it. Until a lookup is set, each bitmap load fails.
 */
#include "platform/ui/CGdiObject.h"

#include <atomic>
#include <mutex>

#include "platform/ui/Display.h"
#include "platform/ui/WinMessages.h"

namespace plat {
namespace {

std::atomic<BitmapLookup> g_bitmaps{nullptr};

// Guards g_programIcon, since one shared_ptr must not be read and assigned by two threads at once.
std::mutex g_iconLock;
std::shared_ptr<const BitmapData> g_programIcon;

}  // namespace

void SetProgramIcon(std::shared_ptr<const BitmapData> icon) {
    std::lock_guard<std::mutex> lock(g_iconLock);
    g_programIcon = std::move(icon);
}

// Returns a copy of the pointer, so the caller's icon stays alive when another one is set.
std::shared_ptr<const BitmapData> ProgramIcon() {
    std::lock_guard<std::mutex> lock(g_iconLock);
    return g_programIcon;
}

void SetBitmapLookup(BitmapLookup lookup) {
    g_bitmaps.store(lookup);
}

std::shared_ptr<const BitmapData> FindBitmap(UINT id) {
    BitmapLookup lookup = g_bitmaps.load();
    return lookup ? lookup(id) : nullptr;
}

}  // namespace plat

// A failed load also lets go of the bitmap held before.
BOOL CBitmap::LoadBitmap(UINT resourceId) {
    m_data = plat::FindBitmap(resourceId);
    return m_data ? TRUE : FALSE;
}

BOOL CBitmap::Attach(std::shared_ptr<const plat::BitmapData> data) {
    m_data = std::move(data);
    return m_data ? TRUE : FALSE;
}

// Drops only this object's share; the data lives on while others hold it.
BOOL CBitmap::DeleteObject() {
    bool had = m_data != nullptr;
    m_data.reset();
    return had ? TRUE : FALSE;
}

int CBitmap::GetBitmap(BITMAP* info) const {
    if (!m_data || !info)
        return 0;
    *info = BITMAP{};
    info->bmWidth = m_data->width;
    info->bmHeight = m_data->height;
    // Three bytes a pixel with no row padding: a width of 10 gives 30.
    info->bmWidthBytes = m_data->width * 3;
    return static_cast<int>(sizeof(BITMAP));
}

CSize CBitmap::GetBitmapDimension() const {
    return m_data ? CSize(m_data->width, m_data->height) : CSize();
}

// An index not listed gets the button face colour.
COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNFACE:
    default:
        return RGB(240, 240, 240);
    }
}

// Reads the current metrics at each call; an unknown index gives 0.
int GetSystemMetrics(int index) {
    plat::DialogUnitMetrics m = plat::CurrentMetrics();
    switch (index) {
    case SM_CXSCREEN:
        return m.screenWidth;
    case SM_CYSCREEN:
        return m.screenHeight;
    case SM_CXICON:
    case SM_CYICON:
        return m.iconSize;
    default:
        return 0;
    }
}
