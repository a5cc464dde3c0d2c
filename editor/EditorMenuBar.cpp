// The window's menu bar, as desktop editors have one: every command with its shortcut, the
// ones the top bar has a button for and the ones it has not.
#include "editor/UDeEncryptSignatur.h"

#include <QAction>
#include <QCheckBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

// "Strg+Umschalt+S": the key as a German keyboard names it, whatever translation is loaded.
QString GermanKeyName(const QKeySequence& keys) {
    // PortableText names the modifiers in English whatever the locale, so the replacements below
    // always find them: Ctrl+Shift+S becomes Strg+Umschalt+S. Only these two modifiers are
    // renamed.
    QString text = keys.toString(QKeySequence::PortableText);
    text.replace(QStringLiteral("Ctrl+"), QStringLiteral("Strg+"));
    text.replace(QStringLiteral("Shift+"), QStringLiteral("Umschalt+"));
    return text;
}

} // namespace

// Creates the menu entry and, where given, its shortcut, handler and button hint, and returns the
// action so the caller can keep it or connect it further. A null handler leaves the connection to
// the caller, as for Beenden, Simulieren and Vorschau.
QAction* TfmPluginEditor::AddCommand(QMenu* menu, const QString& name, const QString& caption,
                                     const QKeySequence& keys, QPushButton* button,
                                     void (TfmPluginEditor::*handler)()) {
    auto* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        // WindowShortcut lets the key fire anywhere in this window while it is active, not only
        // when the menu has focus.
        action->setShortcutContext(Qt::WindowShortcut);
        // The window's own list too, so the key works while no menu has been opened.
        addAction(action);
    }
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    // Appends the key to the button's tooltip: "Speichern" with Ctrl+S becomes "Speichern
    // (Strg+S)", and an empty tooltip becomes "(Strg+S)". Each call appends again, so a button
    // should be passed only once.
    if (button && !keys.isEmpty()) {
        const QString hint = button->toolTip();
        const QString key = QStringLiteral("(%1)").arg(GermanKeyName(keys));
        button->setToolTip(hint.isEmpty() ? key : hint + QLatin1Char(' ') + key);
    }
    return action;
}

void TfmPluginEditor::BuildMenuBar() {
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    // setMenuBar places the bar above the window's existing layout, so the window must already
    // have a layout when this runs.
    layout()->setMenuBar(mnuMain);
    // An empty sequence: entries given it get no shortcut and add no key to a button's tooltip.
    const QKeySequence none;

    QMenu* file = mnuMain->addMenu(QStringLiteral("&Datei"));
    AddCommand(file, QStringLiteral("acLaden"), QStringLiteral("&Laden..."),
               QKeySequence(Qt::CTRL | Qt::Key_O), Button2, &TfmPluginEditor::Button2Click);
    AddCommand(file, QStringLiteral("acSpeichern"), QStringLiteral("&Speichern"),
               QKeySequence(Qt::CTRL | Qt::Key_S), btnSpeichern,
               &TfmPluginEditor::btnSpeichernClick);
    // These actions are kept in members; acVorschau, for one, is read when a run starts to choose
    // the run's mode.
    acSpeichernUnter =
        AddCommand(file, QStringLiteral("acSpeichernUnter"), QStringLiteral("Speichern &unter..."),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), nullptr,
                   &TfmPluginEditor::btnSpeichernUnterClick);
    file->addSeparator();
    acWinapp2Import = AddCommand(
        file, QStringLiteral("acWinapp2Import"), QStringLiteral("&Winapp2-Eintrag importieren..."),
        QKeySequence(Qt::CTRL | Qt::Key_I), nullptr, &TfmPluginEditor::ImportWinapp2Entry);
    acWinapp2Import->setStatusTip(
        QStringLiteral("Einen Eintrag einer Winapp2.ini als Plug-In übernehmen"));
    file->addSeparator();
    // Beenden gets no handler of its own; close() goes through closeEvent, which asks about a
    // running plug-in or unsaved changes.
    connect(AddCommand(file, QStringLiteral("acBeenden"), QStringLiteral("&Beenden"),
                       QKeySequence(Qt::CTRL | Qt::Key_Q), nullptr, nullptr),
            &QAction::triggered, this, &QWidget::close);

    QMenu* edit = mnuMain->addMenu(QStringLiteral("&Bearbeiten"));
    AddCommand(edit, QStringLiteral("acSuchen"), QStringLiteral("&Suchen..."),
               QKeySequence(Qt::CTRL | Qt::Key_F), Button5, &TfmPluginEditor::Button5Click);
    AddCommand(edit, QStringLiteral("acErsetzen"), QStringLiteral("Suchen/&Ersetzen..."),
               QKeySequence(Qt::CTRL | Qt::Key_H), btnReplace, &TfmPluginEditor::btnReplaceClick);
    AddCommand(edit, QStringLiteral("acWeitersuchen"), QStringLiteral("&Weitersuchen"),
               QKeySequence(Qt::Key_F3), nullptr, &TfmPluginEditor::FindNextMatch);
    edit->addSeparator();
    AddCommand(edit, QStringLiteral("acPluginVorlage"), QStringLiteral("Plug-In-&Vorlage erzeugen"),
               none, nullptr, &TfmPluginEditor::btnTemplateClick);
    acMalwareTemplate = AddCommand(
        edit, QStringLiteral("acMalwareTemplate"), QStringLiteral("Malware Template"),
        QKeySequence(Qt::CTRL | Qt::Key_M), nullptr, &TfmPluginEditor::acMalwareTemplateExecute);

    QMenu* plugin = mnuMain->addMenu(QStringLiteral("&Plug-In"));
    AddCommand(plugin, QStringLiteral("acAusfuehren"), QStringLiteral("Plug-In &ausführen"),
               QKeySequence(Qt::Key_F5), SpeedButton1, &TfmPluginEditor::SpeedButton1Click);
    QAction* simulate =
        AddCommand(plugin, QStringLiteral("acSimulieren"),
                   QStringLiteral("Plug-In nur &simulieren"), none, nullptr, nullptr);
    // The action starts with the checkbox's state, and the two connections below keep them equal
    // both ways. This cannot loop, because setChecked with an unchanged value emits no toggled.
    simulate->setCheckable(true);
    simulate->setChecked(cbSimulieren->isChecked());
    connect(simulate, &QAction::toggled, cbSimulieren, &QCheckBox::setChecked);
    connect(cbSimulieren, &QCheckBox::toggled, simulate, &QAction::setChecked);
    // Checkable with no handler: its state only matters when a run starts, where a checked preview
    // takes precedence over simulation.
    acVorschau = AddCommand(plugin, QStringLiteral("acVorschau"),
                            QStringLiteral("&Exakte Vorschau"), none, nullptr, nullptr);
    acVorschau->setCheckable(true);
    acVorschau->setStatusTip(QStringLiteral(
        "Führt das Plug-In echt auf einer Wegwerf-Kopie der Maschine aus und zeigt, was sich "
        "ändern würde. Die Maschine selbst bleibt unverändert."));
    plugin->addSeparator();
    AddCommand(plugin, QStringLiteral("acLogbuchZuruecksetzen"),
               QStringLiteral("&Logbuch zurücksetzen"), none, nullptr,
               &TfmPluginEditor::btnClearLogClick);

    QMenu* help = mnuMain->addMenu(QStringLiteral("&Hilfe"));
    AddCommand(help, QStringLiteral("acHilfe"), QStringLiteral("&Hilfe"), none, nullptr,
               &TfmPluginEditor::SpeedButton2Click);

    // Menus show their entries' tips (the top bar's buttons show theirs as tooltips).
    for (QMenu* menu : {file, edit, plugin, help})
        menu->setToolTipsVisible(true);
    // Menus with visible tooltips show tooltips, not status tips, so the only two entries with
    // status tips copy them over.
    for (QAction* action : {acWinapp2Import, acVorschau})
        action->setToolTip(action->statusTip());
}
