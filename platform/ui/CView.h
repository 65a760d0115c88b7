#pragma once
// Views: the frame's client window showing a document. OnDraw paints through a recorded CDC.
// CScrollView keeps scroll sizes (only MM_TEXT).
#include "platform/ui/CWnd.h"

class CDocument;

class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_document; }
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, void* object);
    void OnPaint() override;
    BOOL OnCmdMsg(UINT id, UINT code) override;

    // For the framework: creates the view window in `frame` for `document`.
    BOOL CreateView(CWnd* frame, CDocument* document);

private:
    CDocument* m_document = nullptr;
};

class CScrollView : public CView {
public:
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = SIZE{}, const SIZE& line = SIZE{});
    CSize GetTotalSize() const { return m_total; }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    int m_mapMode = MM_TEXT;
    CSize m_total;
    CSize m_page;
    CSize m_line;
};
