#pragma once
// The result codes of fnTralvine, and -1, the engine's own code for a file it did not hand over
// because another process holds it.
#include <cstdint>

enum TDeletionResult : int32_t {
    drFileNotFree = -1,
    drSuccess = 0,
    drUncNotAllowed = 10,
    drInsufficientRights = 20,
    drBadArgument = 100,
    drOverwriteFailed = 200,
    drCreateFailed = 210,
    drFileNotFound = 211,
    drDodMethodFailed = 220,
    drOutOfMemory = 230,
    drNotDeleted = 240,
    drClusterSizeUnknown = 300,
    drProtectedBySystem = 400,
    drClusterTipSize = 500,
    drCancelledByUser = 600,
    drAdministratorRequired = 700,
};
