// Line splitting over read(2) chunks; a line that spans chunks is gathered in a carry buffer.
#include "pluginfile/LineSplitter.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string_view withoutFinalCr(std::string_view line) {
    return (!line.empty() && line.back() == '\r') ? line.substr(0, line.size() - 1) : line;
}

} // namespace

int ForEachLine(int fd, std::size_t bufferSize,
                const std::function<void(std::string_view)>& onLine) {
    std::vector<char> buffer(bufferSize > 0 ? bufferSize : 1);
    std::string carry; // start of a line whose end is not read yet
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        const char* data = buffer.data();
        const char* end = data + got;
        while (data < end) {
            const auto* lf = static_cast<const char*>(std::memchr(data, '\n', end - data));
            if (lf == nullptr) {
                carry.append(data, end);
                break;
            }
            if (carry.empty()) {
                onLine(withoutFinalCr(std::string_view(data, lf - data)));
            } else {
                carry.append(data, lf);
                onLine(withoutFinalCr(carry));
                carry.clear();
            }
            data = lf + 1;
        }
    }
    if (!carry.empty())
        onLine(carry); // the last line, without line end: a CR here is content
    return 0;
}
