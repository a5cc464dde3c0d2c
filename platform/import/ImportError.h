#pragma once
// Raised when an installation, a prefix or a hive cannot be read, or a machine cannot be made
// from it; the message names the file at fault.
#include "common/Exceptions.h"

namespace platform {

class EImportError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

} // namespace platform
