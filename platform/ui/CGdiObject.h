#pragma once
// Brushes, bitmaps and fonts: plain values here; drawing records them in display lists.
#include <memory>

#include "platform/os/CString.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/UiTypes.h"

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 24;
    void* bmBits = nullptr;
};

// A brush may exist without a colour (constructed but never created): OnCtlColor may return
// such a brush, and the display then fills with the text background colour.
class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) : m_color(color) {}
    BOOL CreateSolidBrush(COLORREF color) {
        m_color = color;
        return TRUE;
    }
    BOOL DeleteObject() {
        m_color = CLR_NONE;
        return TRUE;
    }
    COLORREF GetColor() const { return m_color; }
    operator HBRUSH() const { return this; }
    HBRUSH GetSafeHandle() const { return this; }

private:
    COLORREF m_color = CLR_NONE;
};

class CBitmap {
public:
    // FALSE when the program has no bitmap resource with this id.
    BOOL LoadBitmap(UINT resourceId);
    BOOL Attach(std::shared_ptr<const plat::BitmapData> data);
    BOOL DeleteObject();
    int GetBitmap(BITMAP* info) const;  // 0 when empty
    CSize GetBitmapDimension() const;
    bool IsLoaded() const { return m_data != nullptr; }
    const void* GetSafeHandle() const { return m_data.get(); }
    const std::shared_ptr<const plat::BitmapData>& Data() const { return m_data; }

private:
    std::shared_ptr<const plat::BitmapData> m_data;
};

class CFont {
public:
    BOOL CreatePointFont(int pointSizeTenths, const char* faceName) {
        m_pointSizeTenths = pointSizeTenths;
        m_face = faceName;
        return TRUE;
    }
    int PointSizeTenths() const { return m_pointSizeTenths; }
    const CString& Face() const { return m_face; }

private:
    int m_pointSizeTenths = 80;
    CString m_face;
};

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) : m_style(style), m_width(width), m_color(color) {}
    BOOL CreatePen(int style, int width, COLORREF color) {
        m_style = style, m_width = width, m_color = color;
        return TRUE;
    }
    COLORREF GetColor() const { return m_color; }
    int Width() const { return m_width; }
    int Style() const { return m_style; }

private:
    int m_style = 0;
    int m_width = 1;
    COLORREF m_color = 0;
};

COLORREF GetSysColor(int index);
int GetSystemMetrics(int index);
