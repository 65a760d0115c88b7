#pragma once
// The small single-document program the document/view tests drive: a document of a signed and an
// unsigned 32-bit integer and five raw bytes, a frame with a status bar centred on the screen, a
// scroll view, File and Edit menus with accelerators, and four recent files in its profile
// (DocTest.ini in the Windows directory).
#include <string>

#include "platform/os/WinTypes.h"

namespace docviewtest {

constexpr UINT kChange = 32771;  // document: change every field and mark the document modified
constexpr UINT kShow = 32772;    // document: its fields into the status bar
constexpr UINT kPing = 32773;    // frame: a note into the status bar
constexpr int kStatusBar = 0xE801;
constexpr const char* kUntitled = "Untitled - DocTest";

// What a new and a changed document hold, as the document shows them (kShow) and as its file
// holds them, byte for byte.
extern const char* const kNewDocument;
extern const char* const kChangedDocument;
extern const std::string kNewFile;
extern const std::string kChangedFile;

// Installs the program's strings, menus and accelerators while it lives.
class DocTestResources {
public:
    DocTestResources();
    ~DocTestResources();
    DocTestResources(const DocTestResources&) = delete;
    DocTestResources& operator=(const DocTestResources&) = delete;
};

// The program's entry, as its main would call it.
int RunDocTestProgram(int argc, char** argv);

}  // namespace docviewtest
