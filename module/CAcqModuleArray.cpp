#include "module/CAcqModuleArray.h"

#include "module/CciBrinVISASupport.h"
#include "module/ModuleFamilies.h"
#include "platform/frame/OstraFrame.h"
#include "platform/os/MessageBoxHook.h"

namespace {

constexpr int kFindStringSize = 100;

}  // namespace

CAcqModuleArray::CAcqModuleArray() {
    ViSession rmSession = 0;
    if (CciBrinVISASupport::RMSession(&rmSession) != VI_SUCCESS)
        return;
    int controllers = OstraNumControllers();
    for (int controller = 0; controller < controllers; ++controller) {
        ViFindList findList = 0;
        ViUInt32 count = 0;
        ViChar descriptor[VI_FIND_BUFLEN] = {};
        char expression[kFindStringSize] = {};
        OstraFrameGetFindString(controller, expression, kFindStringSize);
        expression[kFindStringSize - 1] = '\0';
        // No match (or a failing search) ends the whole search: later controllers are not asked.
        if (CciBrinVISASupport::viFindRsrc(rmSession, expression, &findList, &count, descriptor) < 0)
            break;
        for (ViUInt32 match = 0; match < count; ++match) {
            if (match > 0) {
                // The list cannot be walked past a failing step; the rest of this controller's
                // matches are unknown, so go on with the next controller.
                descriptor[0] = '\0';
                if (viFindNext(findList, descriptor) < 0)
                    break;
            }
            descriptor[VI_FIND_BUFLEN - 1] = '\0';
            ProbeResource(rmSession, descriptor);
        }
        (void)CciBrinVISASupport::viClose(findList);
    }
}

CAcqModuleArray::~CAcqModuleArray() {
    while (!m_modules.empty())
        m_modules.pop_back();
    (void)CciBrinVISASupport::CloseRMSession();
}

void CAcqModuleArray::ProbeResource(ViSession rmSession, const char* descriptor) {
    ViSession probe = 0;
    if (CciBrinVISASupport::viOpen(rmSession, descriptor, VI_NO_LOCK, 0, &probe) < 0)
        return;
    // An attribute that cannot be read leaves the resource unidentified: it is skipped.
    ViUInt16 manufacturer = 0;
    ViUInt16 modelCode = 0;
    bool ours = viGetAttribute(probe, VI_ATTR_MANF_ID, &manufacturer) >= 0 &&
                manufacturer == kVantrelManufacturerId &&
                viGetAttribute(probe, VI_ATTR_MODEL_CODE, &modelCode) >= 0;
    (void)CciBrinVISASupport::viClose(probe);
    InstrumentType type{};
    if (!ours || !ModelCodeToInstrumentType(modelCode, type))
        return;
    AdmitModule(std::make_unique<CAcqModule>(descriptor, type));
}

void CAcqModuleArray::AdmitModule(std::unique_ptr<CAcqModule> module) {
    CString version;
    module->GetSwVersion(version);
    const ModuleFamily& family = FamilyOf(module->GetInstrumentType());
    if (FirmwareAtLeast(ParseFirmwareVersion(version), family.minimumFirmware)) {
        m_modules.push_back(std::move(module));
        return;
    }
    CString slots;
    module->GetSlots(slots);
    CString message;
    message.Format("The module in %s requires a firmware update before use with this application",
                   slots.GetString());
    // The module is closed at once: its sessions and its transcript are not kept open for a
    // module nobody may use.
    module.reset();
    plat::ShowMessageBox(message, "OSTRACAL", MB_OK);
}

CAcqModule* CAcqModuleArray::GetAt(int index) const {
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_modules[static_cast<size_t>(index)].get();
}

int CAcqModuleArray::IndexOf(const CAcqModule* module) const {
    for (int i = 0; i < GetSize(); ++i) {
        if (m_modules[static_cast<size_t>(i)].get() == module)
            return i;
    }
    return -1;
}
