#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus of line edits) in German, like
// the rest of the program: the translations of Qt's base module installed with Qt.
class QCoreApplication;

// Installs the German translation of Qt's texts in the application; false when it is not
// installed (Qt's texts then stay English).
bool InstallGermanQtTranslations(QCoreApplication& application);
