#pragma once
// Splits a file's bytes into physical lines while reading it through a fixed-size buffer.
// A line ends at LF; one CR right before the LF is dropped; a lone CR is part of the line. A last
// line without LF counts; there is no empty line after a final LF.
#include <functional>
#include <string_view>

// Reads the open file descriptor to its end and calls onLine for each line, in order. The view
// is valid only during the call. Answers 0, or the errno of a failed read.
int ForEachLine(int fd, std::size_t bufferSize,
                const std::function<void(std::string_view)>& onLine);
