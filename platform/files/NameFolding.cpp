#include "platform/files/NameFolding.h"

#include "common/Text.h"

namespace platform {

std::string FoldFileName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return AnsiUpperCase(name); // names that are not plain ASCII take the Unicode path
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return folded;
}

} // namespace platform
