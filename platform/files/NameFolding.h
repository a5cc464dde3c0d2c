#pragma once
// The key under which file names compare without regard to case, as Windows compares them:
// each character upper-cased by the Unicode simple mapping ("ä" and "Ä" share a key).
#include <string>
#include <string_view>

namespace platform {

std::string FoldFileName(std::string_view name);

} // namespace platform
