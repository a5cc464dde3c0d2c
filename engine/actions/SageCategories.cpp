/*
 * Maps the "|SAGE_n" special functions to disk clean-up categories. The array holds the category
 * keys in function order, and SageFunctionNumber finds the marker in an action line and reads the
 * number after it.
 */
#include "engine/actions/SageCategories.h"

#include "common/Text.h"
#include "system/QZBaseUtils.h"

// Entry n is the key of function n. Function 16 has no entry because it means every category, so a
// caller must check for SageAllCategories before indexing.
const std::array<const char*, SageAllCategories> SageCategoryKeys = {
    "Active Setup Temp Folders",
    "Content Indexer Cleaner",
    "Downloaded Program Files",
    "Old ChkDsk Files",
    "Previous Installations",
    "Service Pack Cleanup",
    "Setup Log Files",
    "System error memory dump files",
    "System error minidump files",
    "System Restore Point",
    "Temporary Setup Files",
    "Thumbnail Cache",
    "Update Cleanup",
    "Upgrade Discarded Files",
    "Windows Error Reporting Files",
    "Windows Upgrade Log Files",
};

int SageFunctionNumber(const std::string& line) {
    const std::size_t marker = FindTextIgnoreCase(line, SageMarker);
    if (marker == std::string::npos)
        return -1;
    // Everything after the marker is converted. A failed conversion gives the default -1, which
    // then reads as "no function".
    const int number = StrToIntDef(line.substr(marker + SageMarker.size()), -1);
    // For example, "|sage_16" gives 16 (every category), while "|SAGE_17" gives -1.
    return number >= 0 && number <= SageAllCategories ? number : -1;
}
