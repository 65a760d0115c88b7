#pragma once
// A document of a single-document program. OnNewDocument resets it (DeleteContents) and clears
// the path; OnOpenDocument and OnSaveDocument run Serialize on an archive of the file and report
// failures in a box ("Failed to open document." / "Unexpected file format." / "Failed to save
// document.", with the path; an open or save that fails adds the reason), returning FALSE. A failed load
// leaves the document as it was: its contents go through Serialize into memory first and back when the file
// is bad, so Serialize must store everything that DeleteContents clears. A save stores the document in memory
// and then replaces the file in one step (a temporary file beside it, flushed and renamed over it, the file's
// permissions kept), so a save that fails midway leaves the old file as it was. Menu commands reach the
// document through its command handlers (MapClick) after the view and before the frame and the application.
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/CCmdTarget.h"
#include "platform/ui/WinMessages.h"

class CArchive;
class CView;
class CDocTemplate;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(const char* path);
    virtual BOOL OnSaveDocument(const char* path);
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    virtual void Serialize(CArchive& ar);
    // File Save and Save As: Save As (or Save of an untitled document) asks for a path.
    virtual BOOL DoSave(const char* path, BOOL replace = TRUE);
    BOOL DoFileSave();
    virtual BOOL SaveModified();

    const CString& GetTitle() const { return m_title; }
    virtual void SetTitle(const char* title);
    const CString& GetPathName() const { return m_path; }
    virtual void SetPathName(const char* path, BOOL addToRecentList = TRUE);
    BOOL IsModified() const { return m_modified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified; }
    void AddView(CView* view);
    void RemoveView(CView* view);
    void UpdateAllViews(CView* sender, LPARAM hint = 0);
    CView* GetFirstView() const;
    CDocTemplate* GetDocTemplate() const { return m_template; }
    // File Save and Save As when nobody mapped them.
    BOOL OnCmdMsg(UINT id, UINT code) override;

private:
    friend class CDocTemplate;
    friend class CSingleDocTemplate;
    CString m_title;
    CString m_path;
    BOOL m_modified = FALSE;
    std::vector<CView*> m_views;
    CDocTemplate* m_template = nullptr;
};
