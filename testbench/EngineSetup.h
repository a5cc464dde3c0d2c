#pragma once
// The engine of a test run as the editor's window creates it, so the editor and the headless
// runner start every run from the same switches.
#include "engine/UMagicCleaner.h"

// Report on (a run is simulated until the caller says otherwise) and no registry backups.
void ApplyEditorEngineDefaults(TMagicCleaner& engine);
