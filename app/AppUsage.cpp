/*
 * Composes the usage and version answers from string-table formats. The option words come from the
 * command-line parser's own lists and are wrapped into indented lines. The registry file and the
 * configuration reference are looked up on disk at each call, so the text tells what is present at
 * that moment.
 */
#include "app/AppUsage.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/CAppCommandLineInfo.h"
#include "app/core/GblAppSwError.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "resources/OstracalResource.h"
#include "resources/dialogs/AppDialogTemplates.h"

namespace {

constexpr size_t kLineWidth = 78;
constexpr const char* kIndent = "  ";
// The configuration reference, where an installation puts it beside the program.
constexpr const char* kInstalledDocumentation = "../share/doc/ostracal/CONFIGURATION.md";

// The words as indented lines of at most kLineWidth characters.
std::string WordLines(const std::vector<const char*>& words) {
    std::string text;
    std::string line = kIndent;
    for (const char* word : words) {
        // A size above 2 means the line holds a word besides the indent, so an overlong word gets
        // a line of its own with no blank line before it. A line of 70 takes a 7-character word
        // (70 + 1 + 7 = 78) but not one of 8.
        if (line.size() > 2 && line.size() + 1 + std::string(word).size() > kLineWidth) {
            text += line + "\n";
            line = kIndent;
        }
        if (line.size() > 2)
            line += ' ';
        line += word;
    }
    return text + line + "\n";
}

bool Exists(const std::string& path) {
    // With an error_code the check gives false instead of throwing when the path cannot be
    // examined.
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

CString OstracalUsageText() {
    const std::string registry = plat::RegistryFilePath();
    CString registryLine = registry.c_str();
    if (!Exists(registry))
        registryLine.Format(GBL_LOAD_STRING(IDS_USAGE_NOT_FOUND), registry.c_str());
    // Stays empty when the reference is missing, so its place in the usage is filled with nothing.
    CString documentation;
    const std::string reference = plat::ProgramRelativePath(kInstalledDocumentation);
    if (Exists(reference))
        documentation.Format(GBL_LOAD_STRING(IDS_USAGE_DOCUMENTATION), reference.c_str());

    CString text;
    text.Format(GBL_LOAD_STRING(IDS_USAGE_TEXT), WordLines(CAppCommandLineInfo::UserOptionNames()).c_str(),
                WordLines(CAppCommandLineInfo::FlagOptionNames()).c_str(),
                WordLines(CAppCommandLineInfo::ProcedureOptionNames()).c_str(),
                plat::WindowsDirectory().c_str(), static_cast<const char*>(registryLine),
                static_cast<const char*>(documentation));
    return text;
}

CString OstracalVersionText() {
    CString text;
    text.Format(GBL_LOAD_STRING(IDS_VERSION_TEXT), ostra::kOstracalVersion);
    return text;
}
