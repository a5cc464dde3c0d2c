/*
 * Turns a deletion result code into its German message. TextOf holds the code-to-text table, and
 * DeletionErrorText fills the caller's string and answers whether the code is an error worth
 * reporting.
 */
#include "engine/hostlib/DeletionErrorText.h"

#include "engine/hostlib/DeletionResult.h"

namespace {

const char* TextOf(int32_t code) {
    switch (code) {
    case drSuccess:
        return "Dateilöschung erfolgreich";
    case drUncNotAllowed:
        return "UNC nicht erlaubt";
    case drInsufficientRights:
        return "Keine ausreichenden Nutzerrechte";
    case drBadArgument:
        return "Falsches Funktionsargument";
    case drOverwriteFailed:
        return "Fehler beim Überschreiben";
    case drCreateFailed:
        return "Fehler beim Erstellen einer Datei";
    case drFileNotFound:
        return "Kann Datei nicht finden";
    case drDodMethodFailed:
        return "Fehler bei DoD Methode";
    case drOutOfMemory:
        return "Fehler bei Speicheranforderung";
    case drNotDeleted:
        return "Datei nicht gelöscht";
    case drClusterSizeUnknown:
        return "Clustergröße nicht zu ermitteln";
    case drProtectedBySystem:
        return "Datei durch Betriebssystem geschützt";
    case drClusterTipSize:
        return "Fehlerhafte Cluster Tip Größe";
    case drCancelledByUser:
        return "Abbruch durch Benutzer";
    case drAdministratorRequired:
        return "Sie verfügen nicht über ausreichende Rechte um diese Aktion auszuführen. "
               "Versuchen Sie es als Administrator erneut!";
    case drFileNotFree:
        return "Datei blockiert, überspringe";
    // An unknown code gets an empty text, which makes DeletionErrorText answer false.
    default:
        return "";
    }
}

} // namespace

bool DeletionErrorText(int32_t code, std::string& text) {
    text = TextOf(code);
    // Success has a text but is not an error. For example, 0 sets "Dateilöschung erfolgreich" and
    // answers false, 600 sets its text and answers true, and 999 sets "" and answers false.
    return code != drSuccess && !text.empty();
}
