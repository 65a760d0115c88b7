#pragma once
// The modules welded into one wide module, in merge order: index 0 is the master, then the
// modules alternately right and left of it. The wizard data keeps the group; the module
// operations that span the group borrow it through this view.
#include <vector>

class CAcqModule;

class CMergeGroup {
public:
    virtual ~CMergeGroup() = default;
    virtual int NumMergeableModules() const = 0;
    // Null for an index out of range.
    virtual CAcqModule* MergeModule(int index) const = 0;
};

// A merge group held as a plain list of borrowed modules.
class CMergeModuleList final : public CMergeGroup {
public:
    CMergeModuleList() = default;
    explicit CMergeModuleList(std::vector<CAcqModule*> modules) : m_modules(std::move(modules)) {}

    int NumMergeableModules() const override { return static_cast<int>(m_modules.size()); }
    CAcqModule* MergeModule(int index) const override {
        if (index < 0 || index >= NumMergeableModules())
            return nullptr;
        return m_modules[static_cast<size_t>(index)];
    }
    void Add(CAcqModule* module) { m_modules.push_back(module); }
    void RemoveAll() { m_modules.clear(); }

private:
    std::vector<CAcqModule*> m_modules;
};
