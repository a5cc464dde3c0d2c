#pragma once
// Helpers the action and indicator checks share: how a sub-type's fields are written, and what
// a registry root name that the engine does not know was probably meant to be.
#include "engine/UTreeNodeStructures.h"

#include <string>
#include <string_view>

namespace authoring {

struct SourceLine;
class LintSink;
class FieldList;

// "file|delete|Ordner\Maske|++" and the like: the form of a sub-type's line.
std::string ActionFieldsHint(TActionTyp type, std::string_view subType);
// The fix for an unknown root name (a near name, or a key path that belongs in the next field).
std::string RootNameHint(std::string_view name);
// The checks of one action line, split into its fields, whose first names `type`.
void CheckActionLine(const SourceLine& line, const FieldList& fields, TActionTyp type,
                     LintSink& sink);

} // namespace authoring
