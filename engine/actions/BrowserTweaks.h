#pragma once
// The eight built-in tweaks of the browser's privacy settings, in its JSON files "Local State"
// and "Preferences" below "%LocalAppData%\Google\Chrome\User Data\":
//
//   1  hide the client identity (three members renamed with a trailing "_"), read-only file
//   2  restore it, writable file
//   3/4  "Search.suggest_enabled" "false"/"true"            (Preferences)
//   5/6  "alternate_error_pages.enabled" "false"/"true"     (Preferences)
//   7/8  "user_experience_metrics.reporting_enabled" "false"/"true"   (Local State)
//
// A missing folder or file, or a file that is not JSON, answers false without a message. In a
// simulation (Report) a tweak that would write says so in one line and writes nothing. A file
// that matches a protected item is left as it is.
#include "common/StringList.h"

class TMagicCleaner;

bool RunBrowserTweak(TMagicCleaner& engine, int number, const TStringList& protectedItems);
