#pragma once
// The mask conversion with the place of the mask: a "?" that begins the whole expression is the
// drive letter, one that begins a name after a folder part is any one character.
#include <string>
#include <string_view>

enum class MaskPosition { StartOfExpression, AfterFolder };

std::string WildcardToRegex(std::string_view mask, MaskPosition position);
