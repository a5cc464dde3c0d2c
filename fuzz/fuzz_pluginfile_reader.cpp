// Fuzzes the plug-in file reader: any bytes load without a crash, every stored line is valid
// UTF-8, and the written form of what was read reads back to the same content.
#include "common/CodePage.h"
#include "common/Text.h"
#include "pluginfile/ENCBIGINI.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& workFolder() {
    // Never destroyed: the exit handler below still needs it.
    static const std::string* folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto* path =
            new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-pluginfile-XXXXXX");
        if (mkdtemp(path->data()) == nullptr)
            std::abort();
        std::atexit([] {
            unlink((*folder + "/input.ini").c_str());
            unlink((*folder + "/again.ini").c_str());
            rmdir(folder->c_str());
        });
        return path;
    }();
    return *folder;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TStringList load(const std::string& path, bool engineSwitches) {
    TEncBigIniFile ini;
    ini.SetFlagDropCommentLines(engineSwitches);
    ini.SetFlagFilterOutInvalid(engineSwitches);
    ini.SetFlagDropWhiteSpace(engineSwitches);
    ini.SetFlagDropApostrophes(engineSwitches);
    ini.SetFlagTrimRight(engineSwitches);
    ini.SetTextBufferSize(64); // small, so that lines span reads
    ini.SetFileName(path);
    TStringList all;
    ini.ReadAll(all);
    return all;
}

// The switches can turn a line into one that reads back differently when written: a line that
// looks like a section header ("[a=] " trimmed) or the end-of-file mark. Those are limits of the
// file format, not of the reader.
bool writtenFormReadsBack(const TStringList& all) {
    bool expectHeader = true; // ReadAll: header, lines, "" per section
    for (const auto& item : all) {
        const std::string& line = item.text;
        if (expectHeader) {
            expectHeader = false;
            continue;
        }
        if (line.empty()) {
            expectHeader = true;
            continue;
        }
        if (line == "\x1A" || (line.size() >= 2 && line.front() == '[' && line.back() == ']'))
            return false;
    }
    return true;
}

std::string writtenForm(const TStringList& all) {
    std::string out;
    for (const auto& item : all)
        out += Utf8ToAnsi(item.text) + "\r\n";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = workFolder() + "/input.ini";
    const std::string again = workFolder() + "/again.ini";
    writeFile(input, std::string(reinterpret_cast<const char*>(data), size));
    for (bool engineSwitches : {true, false}) {
        const TStringList first = load(input, engineSwitches);
        for (const auto& item : first)
            if (!IsValidUtf8(item.text))
                std::abort();
        if (!writtenFormReadsBack(first))
            continue;
        writeFile(again, writtenForm(first));
        // The written form is plain: read it back without switches.
        if (load(again, false).Text() != first.Text())
            std::abort();
    }
    return 0;
}
