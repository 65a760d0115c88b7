#pragma once
// A text file that a program writes as it goes: the module and GPIB transcripts, the fixture's
// diagnostics log. Text is written exactly as given (no line-end translation) and reaches the
// file at each Flush or Close. One object is used from one thread at a time.
//
// Every file a program writes by name is opened by the one rule kept here, in OpenForWriting:
// a symbolic link planted at the name is not followed, and only a regular file with no second
// name is emptied or written. Anything else (a link, a device, a FIFO, a socket, a directory, a
// second name of another file) is refused and left exactly as it was. Each user keeps the mode
// its file has always had: emptied or appended to.
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

class TranscriptFile {
public:
    enum class Mode {
        Truncate,  // a new file, or the old one emptied
        Append,    // a new file, or written after what the old one holds
        Update,    // an existing file only, kept and written from its start
    };
    struct Options {
        Mode mode = Mode::Truncate;
        unsigned permissions = 0644;  // of a file created, before the umask
        bool readToo = false;         // open for reading as well
    };

    // What the rule refused, in place of an errno value (beyond every errno value, so that none
    // is taken for one): anything but a regular file (a device, a FIFO, a socket, a directory
    // where only a file is read), a symbolic link at a name that is written (reading follows
    // one), a second name of another file.
    static constexpr int kRefusedNotRegular = 0x10001;
    static constexpr int kRefusedLink = 0x10002;
    static constexpr int kRefusedSecondName = 0x10003;
    static bool IsRefusal(int error) {
        return error == kRefusedNotRegular || error == kRefusedLink || error == kRefusedSecondName;
    }

    // Opens `path` for writing by the rule above and returns the descriptor (close-on-exec,
    // blocking). -1 with errno's value in `error` when the file cannot be opened, one of the
    // refusals above when the rule refuses it.
    [[nodiscard]] static int OpenForWriting(const std::string& path, const Options& options, int& error);
    // The same as a C stream, for writers that format their text; null with `error` set.
    [[nodiscard]] static std::FILE* OpenStream(const std::string& path, const Options& options, int& error);
    // The reason for an `error` of OpenForWriting (or of a reader that refuses by the same
    // codes), as a message says it: what was refused, or the system's text.
    static std::string ErrorText(int error);
    // The refusal for a name whose lstat says `mode`, where a file is written.
    static int RefusalOfKind(unsigned mode);

    TranscriptFile() = default;
    ~TranscriptFile() { Close(); }
    TranscriptFile(const TranscriptFile&) = delete;
    TranscriptFile& operator=(const TranscriptFile&) = delete;

    // Closes what was open, then opens `path`. False, with the errno value in `*error` when
    // given, when the file cannot be opened or is refused; the object is closed then.
    [[nodiscard]] bool Open(const std::string& path, const Options& options, int* error = nullptr);
    bool IsOpen() const { return m_file != nullptr; }

    // False when closed or when the text could not be written.
    bool Write(std::string_view text);
    // The text followed by a line feed.
    bool WriteLine(std::string_view text);
    bool Flush();
    // False when what was written could not all be stored; the object is closed in any case.
    bool Close();

private:
    std::FILE* m_file = nullptr;
};

}  // namespace plat
