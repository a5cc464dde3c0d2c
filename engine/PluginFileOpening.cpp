#include "engine/PluginFileOpening.h"

void OpenPluginFile(TEncBigIniFile& ini, const std::string& hostFile,
                    const TEnDecryptFunction& hook) {
    ini.SetFlagDropCommentLines(true);
    ini.SetFlagFilterOutInvalid(true);
    ini.SetFlagDropWhiteSpace(true);
    ini.SetFlagDropApostrophes(true);
    ini.SetFlagTrimRight(false);
    ini.SetEnDecryptFunction(hook);
    ini.SetFileName(hostFile); // the switches act while the file is read
}
