#pragma once
// The three kinds of COM server file and how each is registered and unregistered. Failures the
// caller must see as the action's failure raise EComRegistrationError; the other failures are
// reported through the engine and leave the answer alone.
#include "common/Exceptions.h"

#include <string>

class TMagicCleaner;

class EComRegistrationError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

enum class ComServerKind { InProcessLibrary, TypeLibrary, LocalServer };

// By the extension (".tlb", ".exe", anything else), ignoring case.
ComServerKind ComServerKindOf(const std::string& extension);

// Registers (or unregisters) the server file. False when a library lacks the entry point.
bool RegisterComServer(TMagicCleaner& engine, ComServerKind kind, const std::string& file,
                       bool unregister);
