#pragma once
// The special functions: the host's answer to the internal actions that contain "|SAGE_" and a
// number from 0 to 16. Each runs the machine's disk clean-up program for one category (16: for
// all of them) through stored profile 3762: the wanted categories get "StateFlags3762" = 2,
// every other category 0, then "CleanMgr.exe /sagerun:3762" runs and is waited for. A
// simulation only says what would be cleaned. Every line goes to the host's log.
//
// The editor and the headless runner bind the same handler, each with its own log, so a
// plug-in with "|SAGE_" lines gives the same lines in both.
#include "engine/UMagicCleaner.h"
#include "engine/actions/SageCategories.h"
#include "platform/machine/Machine.h"
#include "testbench/RunLog.h"

#include <array>
#include <string>

struct TSageHandler {
    const char* DisplayText; // the category's name in log lines (its key: SageCategoryKeys)
};

inline constexpr int SageProfile = 3762;
extern const std::array<TSageHandler, 17> SageHandlers;

// Marks the categories of special function `index` for profile 3762. True when at least one
// category was marked with 2; false for an index outside 0 to 16 or a VolumeCaches key that
// cannot be opened with full access. Raises ESageFlagsError when a marker cannot be written.
bool PrepareSageFlags(platform::Machine& machine, int index);

class ESageFlagsError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

// The handler of OnDoInternAction. Other internal actions are left alone.
void MagicCleanerDoInternAction(platform::Machine& machine, const TLogLineSink& AddToLog,
                                const std::string& ActionName, bool JustReport);

// Binds MagicCleanerDoInternAction, on the engine's machine and with `AddToLog`, to the engine.
void ConnectSpecialFunctions(TMagicCleaner& engine, TLogLineSink AddToLog);
