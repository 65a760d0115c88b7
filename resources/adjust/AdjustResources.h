#pragma once
// Installs every resource of OstraCalAdjust: its string table, the frame's menu and accelerators,
// its dialog templates and its program icon. Once per process, before the first window.
namespace adjust {

void RegisterAdjustResources();

}  // namespace adjust
