#pragma once
// The table of the hash signature facility: a file hash text, compared ignoring case, mapped to
// the node that describes it. A host keeps it behind a TSignatureTree, which may be empty.
#include "common/Text.h"
#include "engine/UTreeNodeStructures.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

struct TSignatureKeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return AnsiCompareText(a, b) < 0;
    }
};

using TSignatureTable = std::map<std::string, std::unique_ptr<TNodeInfo>, TSignatureKeyLess>;
using TSignatureTree = std::unique_ptr<TSignatureTable>;
