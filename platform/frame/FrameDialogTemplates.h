#pragma once
// The templates of the host-selection component's two dialogs. The component is not part of
// the program, so its templates carry ids of its own range; a program adds them to its table
// (OstraFrameDlg::AddTemplates) before the first start.
#include "platform/ui/DialogTemplate.h"

namespace plat {

constexpr UINT IDD_FRAME_HOST_SELECT = 30010;
constexpr int IDC_FRAME_HOST_PROMPT = 30011;
constexpr int IDC_FRAME_HOST_LIST = 30012;
constexpr int IDC_FRAME_HOST_EDIT = 30013;

constexpr UINT IDD_FRAME_STATUS = 30020;
constexpr int IDC_FRAME_STATUS_TEXT = 30021;
constexpr int IDC_FRAME_STATUS_REASON = 30022;

// The host list's first entry stands for the local frame.
constexpr const char* kLocalFrameEntry = "Local frame (this analyzer)";

DialogTemplate FrameHostSelectTemplate();
DialogTemplate FrameStatusTemplate();

}  // namespace plat
