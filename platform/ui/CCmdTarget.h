#pragma once
// The base of everything that handles commands and messages: windows, threads, documents.
// Instead of message-map macros, an object maps ids and message numbers to handlers in its
// constructor (or in OnInitDialog):
//     MapClick(1003, [this] { OnButtonAboutHelp(); });
//     MapCommand(1005, LBN_SELCHANGE, [this] { OnLbnSelchangeModuleList(); });
//     MapMessage(WM_USER + 61, [this](WPARAM, LPARAM) { return OnRunProcs(); });
// Virtual handlers (OnTimer, OnPaint, OnInitDialog, ...) remain for what every window has.
#include <functional>
#include <vector>

#include "platform/ui/UiTypes.h"
#include "platform/ui/WinMessages.h"

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
using LPNMHDR = NMHDR*;
// UDN_DELTAPOS: the position before the change and the proposed step. A handler that sets
// *result to non-zero refuses the change of the control's own position.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};
using LPNMUPDOWN = NMUPDOWN*;

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    using CommandHandler = std::function<void()>;
    using RangeHandler = std::function<void(UINT id)>;
    using NotifyHandler = std::function<void(NMHDR* header, LRESULT* result)>;
    using MessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

    // A WM_COMMAND with this id and notification code (BN_CLICKED for buttons and menu items).
    void MapCommand(UINT id, UINT code, CommandHandler handler);
    void MapClick(UINT id, CommandHandler handler) { MapCommand(id, BN_CLICKED, std::move(handler)); }
    void MapCommandRange(UINT firstId, UINT lastId, UINT code, RangeHandler handler);
    // A WM_NOTIFY from control `id` with this code (UDN_DELTAPOS for spins).
    void MapNotify(UINT id, UINT code, NotifyHandler handler);
    // Any other message number (private WM_USER + n messages, registered messages, thread
    // messages of a CWinThread).
    void MapMessage(UINT message, MessageHandler handler);

    // Runs the handler mapped to (id, code); TRUE when there was one.
    virtual BOOL OnCmdMsg(UINT id, UINT code);
    BOOL OnNotifyMsg(UINT id, NMHDR* header, LRESULT* result);
    // TRUE and the handler's result when `message` is mapped.
    bool HandleMappedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    struct CommandEntry {
        UINT first;
        UINT last;
        UINT code;
        RangeHandler handler;
    };
    struct NotifyEntry {
        UINT id;
        UINT code;
        NotifyHandler handler;
    };
    struct MessageEntry {
        UINT message;
        MessageHandler handler;
    };
    std::vector<CommandEntry> m_commands;
    std::vector<NotifyEntry> m_notifies;
    std::vector<MessageEntry> m_messages;
};
