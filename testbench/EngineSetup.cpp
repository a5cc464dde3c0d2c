/*
 * Switches report on and registry backups off on the given engine.
 */
#include "testbench/EngineSetup.h"

void ApplyEditorEngineDefaults(TMagicCleaner& engine) {
    engine.SetReport(true);
    engine.SetBackupRegistryKeys(false);
}
