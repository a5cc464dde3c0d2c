#include "engine/PluginFileOpening.h"

#include "common/Exceptions.h"

#include <cerrno>
#include <sys/stat.h>

void OpenPluginFile(TEncBigIniFile& ini, const std::string& hostFile,
                    const TEnDecryptFunction& hook) {
    ini.SetFlagDropCommentLines(true);
    ini.SetFlagFilterOutInvalid(true);
    ini.SetFlagDropWhiteSpace(true);
    ini.SetFlagDropApostrophes(true);
    ini.SetFlagTrimRight(false);
    ini.SetEnDecryptFunction(hook);
    // A FIFO would wait for a writer and a device never end: only regular files are read.
    struct stat facts {};
    if (stat(hostFile.c_str(), &facts) == 0 && !S_ISREG(facts.st_mode))
        throw EInOutError(hostFile, "not a regular file", EINVAL);
    ini.SetFileName(hostFile); // the switches act while the file is read
}
