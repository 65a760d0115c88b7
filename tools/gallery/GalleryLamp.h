#pragma once
// An owner-drawn lamp: its bitmap drawn with light grey transparent.
#include "platform/ui/CBitmapButton.h"

namespace gallery {

class GalleryLamp : public CBitmapButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
};

}  // namespace gallery
