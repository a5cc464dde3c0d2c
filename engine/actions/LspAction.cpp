// The LSP executor: lsp|kill|FILENAME|FULLPATH|HASH|<value>. Collects the catalog entries whose
// provider library matches and removes them through RemoveLSPs.
#include "engine/actions/LspAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "system/QZBaseUtils.h"
#include "system/USystemLevel.h"

#include <optional>
#include <string>
#include <vector>

namespace {

enum class Recognition { FileName, FullPath, Hash };

std::optional<Recognition> RecognitionFrom(const std::string& text) {
    const std::string kind = UpperCaseAscii(text);
    if (kind == "FILENAME")
        return Recognition::FileName;
    if (kind == "FULLPATH")
        return Recognition::FullPath;
    if (kind == "HASH")
        return Recognition::Hash;
    return std::nullopt;
}

// The entry numbers of the providers that match; `result` turns false when a fingerprint
// cannot be had.
std::vector<int> MatchingEntries(TMagicCleaner& engine, Recognition kind, const TStringList& list,
                                 const std::string& value, bool& result) {
    std::vector<int> numbers;
    switch (kind) {
    case Recognition::FileName:
        engine.DoTrace("LSPAction: LSPKill Recognition by FILENAME ");
        // By file name the list is walked from last to first, so the numbers come out descending;
        // the other kinds ascend.
        for (int p = list.Count() - 1; p >= 0; --p)
            if (AnsiSameText(ExtractFileName(list[p]), value))
                numbers.push_back(p + 1);
        break;
    case Recognition::FullPath:
        engine.DoTrace("LSPAction: LSPKill Recognition by FULLPATHNAME");
        for (int p = 0; p < list.Count(); ++p)
            if (AnsiSameText(list[p], value))
                numbers.push_back(p + 1);
        break;
    case Recognition::Hash:
        engine.DoTrace("LSPAction: LSPKill Recognition by HASH");
        for (int p = 0; p < list.Count(); ++p) {
            // A provider whose file is missing is skipped, not counted as an error.
            if (!engine.Machine().files().fileExists(list[p]))
                continue;
            std::string errorText;
            const std::string fingerprint = engine.FileFingerprint(list[p], errorText);
            engine.DoTrace("LSPAction: CHECKPoint UID is " + fingerprint + " checked against " +
                           value);
            if (!errorText.empty()) {
                // A fingerprint error makes the result false, but the scan goes on with the next
                // provider.
                result = false;
                engine.DoError("LSPAction: error could not get HASH for LSP.dll " + errorText);
            } else if (!SameTextAscii(fingerprint, value)) {
                engine.DoTrace("LSPAction: CHECKPoint no UID match " + fingerprint + "<--->" +
                               value);
            } else {
                numbers.push_back(p + 1);
                engine.DoTrace("LSPAction: CHECKPoint UID match");
            }
        }
        break;
    }
    return numbers;
}

} // namespace

bool ExecuteLspAction(TMagicCleaner& engine, const std::string& line, TStringList&) {
    // Admin rights are checked before Report, so a simulation fails without them as well.
    if (!IsAdmin) {
        engine.DoError("LSPAction: Admin Privilegies required");
        return false;
    }
    engine.DoTrace("LSPAction: START");
    if (engine.Report()) {
        engine.DoLog("Lösche Layered Service Provider");
        return true;
    }
    const TStringList fields = SplitText(line, "|", true);
    if (fields.Count() == 0) {
        engine.DoError("LSPAction: parameter error");
        return false;
    }
    // fields[0] is the keyword; the action type and the recognition kind must both follow before
    // either is read.
    if (fields.Count() - 1 < 2) {
        engine.DoError("LSPAction: error not enough params");
        return false;
    }
    if (!SameTextAscii(fields[1], "kill")) {
        engine.DoError("LSPAction: error unknown actiontype" + line);
        engine.DoTrace("LSPAction: END");
        return false;
    }
    const std::optional<Recognition> kind = RecognitionFrom(fields[2]);
    if (!kind) {
        engine.DoError("LSPAction: error unknown RecognitionType" + fields[2]);
        return false;
    }
    // A kill names what to recognise; without it nothing can match.
    if (fields.Count() - 1 < 3) {
        engine.DoError("LSPAction: error not enough params");
        return false;
    }
    // The fourth field, the file name, full path or fingerprint to recognise.
    const std::string& value = fields[3];

    TStringList providers;
    TStringList entryNames;
    // entryNames runs alongside providers, holding each catalog entry's key name at the same
    // position.
    GetLSPDLLList(engine, providers, &entryNames);
    bool result = true;
    // The entries that matched are deleted by their key names: positions and numbers part
    // where the numbering has a gap.
    std::vector<std::string> matched;
    // number - 1 turns the 1-based entry number back into a position in entryNames.
    for (const int number : MatchingEntries(engine, *kind, providers, value, result))
        matched.push_back(entryNames[number - 1]);
    // RemoveLSPEntries is called even when nothing matched. Success sets the result back to true,
    // even after a fingerprint error during matching.
    if (RemoveLSPEntries(engine, matched)) {
        result = true;
        engine.DoTrace("LSPAction: LSP successfully removed " + value);
    } else {
        // A failed removal only logs, and the result stays as matching left it: true unless a
        // fingerprint could not be had.
        engine.DoError("LSPAction: error could not remove LSP " + value);
    }
    engine.DoTrace("LSPAction: END");
    return result;
}
