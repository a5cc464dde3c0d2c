// The window's part of live checking: the "Probleme" list under the buffer, and the question
// before a real run of a plug-in with errors.
#include "editor/LiveLint.h"
#include "editor/PluginMemo.h"
#include "editor/ProblemList.h"
#include "editor/UDeEncryptSignatur.h"

#include <QCheckBox>
#include <QFrame>
#include <QLayout>
#include <QSplitter>

void TfmPluginEditor::BuildLiveLint() {
    // The buffer and the list share a splitter in the editor pane.
    auto* split = new QSplitter(Qt::Vertical, Panel1);
    split->setObjectName(QStringLiteral("SplitterProbleme"));
    Panel1->layout()->replaceWidget(mmoSignatur, split);
    pnlProbleme = new TProblemList(split);
    split->addWidget(mmoSignatur);
    split->addWidget(pnlProbleme);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({400, 90});
    LiveLint = new TLiveLint(*mmoSignatur, *pnlProbleme, *FMagicCleaner, this);
}

bool TfmPluginEditor::ConfirmRealRun() {
    // A simulation and a preview leave the machine as it is.
    if (cbSimulieren->isChecked() || acVorschau->isChecked())
        return true;
    LiveLint->LintNow();
    // Only the plug-in "[1]" runs; findings of other plug-ins do not touch this run.
    int errors = 0;
    const authoring::LintMessage* first = nullptr;
    for (const authoring::LintMessage& m : LiveLint->Messages()) {
        if (m.severity != authoring::Severity::Error || (!m.section.empty() && m.section != "1"))
            continue;
        if (errors++ == 0)
            first = &m;
    }
    if (errors == 0)
        return true;
    if (!FDialogs.question)
        return false;
    return FDialogs.question(
        this, QStringLiteral("Das Plug-In hat %1 Fehler (siehe „Probleme“), der erste in Zeile "
                             "%2:\n%3\n\nEs läuft nicht so, wie es geschrieben ist, und ein echter "
                             "Lauf ändert die Maschine. Trotzdem ausführen?")
                  .arg(errors)
                  .arg(first->line)
                  .arg(QString::fromStdString(first->message)));
}
