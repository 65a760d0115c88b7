#pragma once
// What a window painted, recorded: the framework never draws pixels itself. OnPaint and
// owner-draw handlers draw through a CDC, which appends operations to the window's display
// list; the display replays the list (in order, over the window's background and under its
// child windows), and tests read it.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/CRect.h"
#include "platform/ui/UiTypes.h"

namespace plat {

// A bitmap resource: width x height pixels, row by row from the top, each a COLORREF.
struct BitmapData {
    UINT resourceId = 0;
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    // One opacity per pixel (0 transparent, 255 opaque), for pictures with smooth edges such as
    // icons; empty for an opaque bitmap.
    std::vector<uint8_t> alpha;
};

struct PaintOp {
    enum class Kind {
        FillRect,   // rect filled with color
        FrameRect,  // one-pixel outline of rect in color
        Text,       // text in rect, color on bkColor (bkColor CLR_NONE: transparent); format DT_*
        Bitmap,     // bitmap drawn with its top-left corner at rect's; transparent: pixels equal
                    // to key are not drawn
        Edge,       // a 3-D edge around rect; format is EDGE_SUNKEN or EDGE_RAISED
        Line,       // from rect's top-left to its bottom-right in color
        Icon,       // the program icon (resourceId) at rect's top-left
    };
    Kind kind = Kind::FillRect;
    CRect rect;
    COLORREF color = 0;
    COLORREF bkColor = CLR_NONE;
    UINT format = 0;
    CString text;
    std::shared_ptr<const BitmapData> bitmap;
    bool transparent = false;
    COLORREF key = 0;
    UINT resourceId = 0;
};

using DisplayList = std::vector<PaintOp>;

// The resource id of the last bitmap a display list draws, 0 when it draws none: what a bitmap
// button shows.
inline UINT LastBitmapId(const DisplayList& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->kind == PaintOp::Kind::Bitmap && it->bitmap)
            return it->resourceId;
    }
    return 0;
}

// Bitmap resources of the running program: registered at start-up, read by CBitmap::LoadBitmap
// and by displays. Returns null for an unknown id.
using BitmapLookup = std::shared_ptr<const BitmapData> (*)(UINT id);
void SetBitmapLookup(BitmapLookup lookup);
std::shared_ptr<const BitmapData> FindBitmap(UINT id);

// The running program's icon: what icon statics show and the picture displays give its windows.
// Null (the default) leaves a display's own placeholder.
void SetProgramIcon(std::shared_ptr<const BitmapData> icon);
std::shared_ptr<const BitmapData> ProgramIcon();

}  // namespace plat
