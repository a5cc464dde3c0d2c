#pragma once
// Writes a file so that a failure never destroys the file it replaces: the content goes to a
// new file beside the target, is flushed to disk and then renamed over the target. Until
// Commit succeeds the target is untouched; a writer destroyed without Commit removes its
// temporary file. Errors raise EInOutError naming the target.
#include <string>
#include <string_view>

class AtomicFileWriter {
public:
    // Creates the temporary file (mode of the existing target, else 0666 less the umask).
    AtomicFileWriter(std::string target, std::size_t bufferSize);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    void Commit();

private:
    void flushBuffer();
    void writeAll(std::string_view bytes);
    [[noreturn]] void fail(int error);

    std::string target_;   // the name the caller gave, for messages
    std::string realPath_; // where the file is written: a symbolic link's target
    std::string tempPath_;
    int fd_ = -1;
    std::string buffer_;
    std::size_t bufferSize_;
};
