/*
 * Builds a machine in a staging folder and moves it into place only once the import has succeeded:
 * the source and the defaults go into the session's registry in one batch committed as a whole,
 * then the session finishes and hands over its report.
 */
#include "platform/import/MachineImport.h"

#include "platform/errors/WinError.h"
#include "platform/import/ImportError.h"
#include "platform/import/ImportSession.h"
#include "platform/import/StagingFolder.h"
#include "platform/import/WindowsInstallationImport.h"
#include "platform/import/WinePrefixImport.h"

namespace platform {

MachineImportReport ImportMachine(const MachineImportOptions& options) {
    StagingFolder staging(options.machineFolder);
    MachineImportReport report;
    {
        ImportSession session(options, staging.path());
        {
            // All of the registry or none of it.
            Registry::Batch batch(session.registry());
            // Images as well as Windows installations take the else branch.
            if (options.kind == ImportSource::Wine)
                ImportWinePrefix(session);
            else
                ImportWindowsInstallation(session);
            session.addDefaults();
            if (uint32_t rc = batch.commit())
                throw EImportError("cannot write the machine's registry: " + SysErrorMessage(rc));
        }
        session.finish();
        report = session.takeReport();
    }
    staging.moveIntoPlace();
    report.lines.push_back("Machine:        " + staging.target().string());
    return report;
}

} // namespace platform
