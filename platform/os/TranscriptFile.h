#pragma once
// A text file that a program writes as it goes: the module and GPIB transcripts, the fixture's
// diagnostics log. Text is written exactly as given (no line-end translation) and reaches the
// file at each Flush or Close. One object is used from one thread at a time.
//
// How a file is opened is each user's choice, so that every file keeps the mode it has always
// had: emptied or appended to, and whether the name may lead anywhere (a symbolic link is
// followed and any kind of file written, as the C library's fopen does) or must name a regular
// file. The rules for opening a file safely live here, in OpenChecked.
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

class TranscriptFile {
public:
    enum class Mode {
        Truncate,  // a new file, or the old one emptied
        Append,    // a new file, or written after what the old one holds
    };
    enum class Target {
        AnyFile,          // what the name leads to, following symbolic links
        RegularFileOnly,  // no symbolic link is followed, and only a regular file with no
                          // second name is written; anything else is refused and left as it was
    };
    struct Options {
        Mode mode = Mode::Truncate;
        Target target = Target::AnyFile;
        unsigned permissions = 0644;  // of a file created, before the umask
    };

    TranscriptFile() = default;
    ~TranscriptFile() { Close(); }
    TranscriptFile(const TranscriptFile&) = delete;
    TranscriptFile& operator=(const TranscriptFile&) = delete;

    // Closes what was open, then opens `path`. False when the file cannot be opened or is
    // refused; the object is closed then.
    [[nodiscard]] bool Open(const std::string& path, const Options& options);
    bool IsOpen() const { return m_file != nullptr; }

    // False when closed or when the text could not be written.
    bool Write(std::string_view text);
    // The text followed by a line feed.
    bool WriteLine(std::string_view text);
    bool Flush();
    // False when what was written could not all be stored; the object is closed in any case.
    bool Close();

private:
    int OpenChecked(const std::string& path, const Options& options) const;

    std::FILE* m_file = nullptr;
};

}  // namespace plat
