#pragma once
// Template, control and bitmap ids of the gallery.
#include "platform/ui/UiTypes.h"

namespace gallery {

constexpr UINT IDD_GALLERY = 600;
constexpr UINT IDD_CONTROLS = 601;
constexpr UINT IDD_MODELESS = 602;
constexpr UINT IDD_MODAL = 603;
constexpr UINT IDD_PAGE_START = 610;
constexpr UINT IDD_PAGE_OPTIONAL = 611;
constexpr UINT IDD_PAGE_END = 612;
constexpr UINT IDD_PROGRESS = 620;

// Main window buttons.
constexpr int IDC_OPEN_CONTROLS = 1601;
constexpr int IDC_OPEN_MODELESS = 1602;
constexpr int IDC_OPEN_WIZARD = 1603;
constexpr int IDC_OPEN_PROGRESS = 1604;
constexpr int IDC_WORKER_BOX = 1605;
constexpr int IDC_STATUS = 1606;
constexpr UINT IDM_ABOUT = 16;

// Controls dialog.
constexpr int IDC_LABEL = 1610;
constexpr int IDC_NAME = 1611;
constexpr int IDC_ENABLE = 1612;
constexpr int IDC_MODE_FIRST = 1613;  // three radios, 1613 to 1615
constexpr int IDC_GROUP = 1616;
constexpr int IDC_LIST = 1617;
constexpr int IDC_COMBO = 1618;
constexpr int IDC_HEX = 1619;
constexpr int IDC_HEX_SPIN = 1620;
constexpr int IDC_BAR = 1621;
constexpr int IDC_LAMP_FIRST = 1622;  // three lamps, 1622 to 1624
constexpr int IDC_LOG = 1625;
constexpr int IDC_HIGHLIGHT = 1626;
constexpr int IDC_COUNT = 1627;

// Modeless and modal dialogs.
constexpr int IDC_OPEN_MODAL = 1630;
constexpr int IDC_MODAL_TEXT = 1631;

// Wizard pages.
constexpr int IDC_PAGE_TITLE = 1640;
constexpr int IDC_INCLUDE_OPTIONAL = 1641;
constexpr int IDC_PAGE_TEXT = 1642;

// Progress window.
constexpr int IDC_PROGRESS_TEXT = 1650;
constexpr int IDC_PROGRESS_BAR = 1651;
constexpr int IDC_PROGRESS_ABORT = 1652;

// Lamp bitmaps (10 by 16, light grey transparent).
constexpr UINT IDB_LOW = 1113;
constexpr UINT IDB_HIGH = 1112;
constexpr UINT IDB_ACTIVE = 1114;

}  // namespace gallery
