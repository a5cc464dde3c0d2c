#pragma once
// The special functions "|SAGE_n" of the internal actions: n from 0 to 15 names one category of
// the machine's disk clean-up (its key below VolumeCaches), 16 every category.
#include <array>
#include <string>
#include <string_view>

inline constexpr int SageAllCategories = 16;
// Marks a special function in an action line, in any case.
inline constexpr std::string_view SageMarker = "|SAGE_";
extern const std::array<const char*, SageAllCategories> SageCategoryKeys;

// The number after "|SAGE_" (any case) in an action line; -1 when the line has none, or a
// number outside 0 to 16.
int SageFunctionNumber(const std::string& line);
