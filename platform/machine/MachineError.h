#pragma once
// Raised when a machine folder cannot be opened, created or understood.
#include "common/Exceptions.h"

namespace platform {

class EMachineError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

} // namespace platform
