// ras: dial-up entries. The format keeps the keyword, but there is nothing to do: the action
// fails at once, without a message.
#include "engine/actions/ActionExecutor.h"

bool ExecuteRasAction(TMagicCleaner&, const std::string&, TStringList&) {
    return false;
}
