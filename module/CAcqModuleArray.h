#pragma once
// Every supported acquisition module reachable through the instrument-frame library, in the
// order the search found them: controller by controller, and within a controller in the order
// of the VISA search. Nothing is sorted: the merge-group rule relies on neighbouring modules of
// one frame being neighbours here. The collection owns its modules; everyone else borrows.
#include <memory>
#include <vector>

#include "module/CAcqModule.h"

class CAcqModuleArray {
public:
    // Searches every controller and creates the modules.
    CAcqModuleArray();
    // Deletes the modules, last first, then closes the shared resource-manager session.
    ~CAcqModuleArray();

    CAcqModuleArray(const CAcqModuleArray&) = delete;
    CAcqModuleArray& operator=(const CAcqModuleArray&) = delete;

    int GetSize() const { return static_cast<int>(m_modules.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_modules.empty(); }
    // Null for an index out of range.
    CAcqModule* GetAt(int index) const;
    CAcqModule* operator[](int index) const { return GetAt(index); }
    // The index of a module of this collection, or -1.
    int IndexOf(const CAcqModule* module) const;

private:
    void SearchController(ViSession rmSession, int controller);
    void ProbeResource(ViSession rmSession, const char* descriptor);
    // Keeps a new module when its firmware is recent enough for its family; otherwise tells the
    // user and closes it again.
    void AdmitModule(std::unique_ptr<CAcqModule> module);

    std::vector<std::unique_ptr<CAcqModule>> m_modules;
};
