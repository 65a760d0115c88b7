/*
 * Keeps three tables of handlers, for commands, notifications and other messages, and searches
 * them in the order of mapping. The first match runs and ends the search, so a later entry for the
 * same key is not reached.
 */
#include "platform/ui/CCmdTarget.h"

void CCmdTarget::MapCommand(UINT id, UINT code, CommandHandler handler) {
    // A single id is stored as a range of one, with a wrapper that drops the id the handler
    // doesn't take.
    m_commands.push_back({id, id, code, [h = std::move(handler)](UINT) { h(); }});
}

void CCmdTarget::MapCommandRange(UINT firstId, UINT lastId, UINT code, RangeHandler handler) {
    m_commands.push_back({firstId, lastId, code, std::move(handler)});
}

void CCmdTarget::MapNotify(UINT id, UINT code, NotifyHandler handler) {
    m_notifies.push_back({id, code, std::move(handler)});
}

void CCmdTarget::MapMessage(UINT message, MessageHandler handler) {
    m_messages.push_back({message, std::move(handler)});
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    for (const CommandEntry& e : m_commands) {
        if (id >= e.first && id <= e.last && e.code == code) {
            // A copy: the handler may map or unmap while it runs.
            RangeHandler handler = e.handler;
            handler(id);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnNotifyMsg(UINT id, NMHDR* header, LRESULT* result) {
    for (const NotifyEntry& e : m_notifies) {
        if (e.id == id && e.code == header->code) {
            // Copied because mapping during the call can reallocate the vector and destroy the
            // function being run.
            NotifyHandler handler = e.handler;
            handler(header, result);
            return TRUE;
        }
    }
    return FALSE;
}

bool CCmdTarget::HandleMappedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    for (const MessageEntry& e : m_messages) {
        if (e.message == message) {
            MessageHandler handler = e.handler;
            result = handler(wParam, lParam);
            return true;
        }
    }
    // Here result is left as the caller set it.
    return false;
}
