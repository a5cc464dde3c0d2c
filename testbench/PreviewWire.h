#pragma once
// What passes between a front end and the process in which its preview runs: frames of a type
// byte, a length and the bytes, over pipes. The preview sends its log lines, its questions and
// at the end its result or its error; the front end answers questions, among them whether to
// go on before each action, so a cancel lands exactly where it would in the front end's process.
#include "testbench/TestRun.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace preview_wire {

enum class Frame : char {
    Line = 'L',         // a log line
    ErrorLine = 'E',    // one of the engine's failures
    AskPath = 'P',      // caption, root folder, folder: a variable prompt
    AskFile = 'F',      // title, initial folder, file
    BeforeAction = 'B', // the run asks whether to go on with its next action
    Answer = 'A',       // the front end's answer: a number (accepted, stop), for a prompt a text
    Result = 'R',       // the run's result
    Failure = 'X',      // an error the run raised: its text
    NoOverlay = 'N',    // the overlay could not be made: the reason; nothing ran
};

// Writes one frame; false when the other side is gone.
bool WriteFrame(int fd, Frame type, std::string_view payload);
// Reads one frame, blocking; nothing at the end of the pipe or on a torn frame.
std::optional<std::pair<Frame, std::string>> ReadFrame(int fd);

// A payload of several parts.
class Payload {
public:
    Payload& add(std::string_view text);
    Payload& add(uint64_t number);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads the parts of a payload in order; a read past its end or a torn part throws
// std::runtime_error.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view bytes) : rest_(bytes) {}
    std::string text();
    uint64_t number();
    // A count of parts that follow, each at least `minimumSize` bytes.
    uint64_t count(size_t minimumSize);

private:
    std::string_view rest_;
};

std::string EncodeResult(const TTestRunResult& result);
TTestRunResult DecodeResult(std::string_view bytes);

} // namespace preview_wire
