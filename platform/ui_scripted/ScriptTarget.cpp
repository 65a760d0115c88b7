/*
 * Turns a window match into a phrase; template id 0 selects the caption.
 */
#include "platform/ui_scripted/ScriptTarget.h"

namespace plat::scripted {

std::string WindowMatch::Describe() const {
    return templateId ? "the window with template " + std::to_string(templateId)
                      : "the window \"" + caption + "\"";
}

}  // namespace plat::scripted
