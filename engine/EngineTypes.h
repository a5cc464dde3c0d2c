#pragma once
// The event and callback types of the script engine. Events are callables the host binds; an
// empty event is skipped. The two plain callback types carry no bound object: the engine only
// passes them on to the host's secure-deletion library.
#include "engine/UTreeNodeStructures.h"
#include "pluginfile/ENCBIGINI.h" // TEnDecryptFunction: the line hook for plug-in files

#include <cstdint>
#include <functional>
#include <string>

using TLogFunction = std::function<void(const std::string& msgToLog)>;
// The engine does not use the answer.
using TErrorFunction = std::function<bool(const std::string& msgToLog)>;
using TTraceLogFunction = std::function<void(const std::string& msgToLog)>;
// Answering true cancels the run.
using TActionBeforeFunction = std::function<bool(const std::string& ActionName, TActionTyp acType)>;
using TActionAfterFunction = std::function<void(const std::string& ActionName, TActionTyp acType)>;
using TActionIndicatorChecked = std::function<void(const std::string& ActionName, bool Fullfiled)>;
using TActionIsProtectedItem = std::function<void(const std::string& ProtectedItemsName)>;
// A file whose size a run counted (bytes < 0: taken back, its deletion failed).
using TCollectedFileFunction = std::function<void(const std::string& file, int64_t bytes)>;
using TActionDoInternFunction = std::function<void(const std::string& ActionName, bool JustReport)>;

// inAktion and inError are zero-terminated UTF-16 texts.
using TProgressCallback = void (*)(const char16_t* inAktion, uint32_t ToDo, uint32_t done,
                                   uint32_t PercentDone, uint32_t dw1, uint32_t dw2);
using TErrorCallback = void (*)(const char16_t* inError, uint32_t ulKind, uint32_t ulErrorCode,
                                uint32_t dw1, uint32_t dw2);
