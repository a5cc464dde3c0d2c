/*
 * Runs registry writers inside a Registry::Batch that is committed at the end. A nonzero commit
 * code or an ERegistryStoreError is rethrown as EMachineError, so callers deal with a single
 * exception type.
 */
#include "platform/machine/RegistryContent.h"

#include "platform/errors/WinError.h"
#include "platform/machine/MachineError.h"

namespace platform {

namespace {

template <class Write> void InOneBatch(Registry& registry, Write write) {
    try {
        Registry::Batch batch(registry);
        RegistryWriter writer(registry);
        write(writer);
        if (uint32_t rc = batch.commit())
            throw EMachineError("cannot write the registry: " + SysErrorMessage(rc));
    } catch (const ERegistryStoreError& e) {
        throw EMachineError(e.what());
    }
}

} // namespace

// All the standard keys are written in one batch. The Session Manager key is added only on NT.
void WriteStandardRegistryContent(Registry& registry, const MachineFacts& facts) {
    InOneBatch(registry, [&](RegistryWriter& w) {
        WriteIdentityKeys(w, facts);
        WriteVersionKeys(w, facts);
        WriteShellFolderKeys(w, facts);
        WriteEnvironmentKeys(w, facts);
        WriteVolumeCachesKeys(w, facts);
        WriteWinsockCatalog(w, facts);
        WriteServiceKeys(w, facts);
        // The key of PendingFileRenameOperations exists on every NT machine.
        if (facts.shell.nt)
            w.key(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    });
}

// Rewrites only the version keys, in a batch of their own.
void RewriteVersionKeys(Registry& registry, const MachineFacts& facts) {
    InOneBatch(registry, [&](RegistryWriter& w) { WriteVersionKeys(w, facts); });
}

} // namespace platform
