/*
 * Finds and shows help pages from a folder of HTML files. HelpPageForContext reads the folder's
 * index page and looks up the link target for a context number. THelpWindow browses the folder
 * with back, forward and contents buttons; showContext either opens the page found or writes a
 * German notice into the browser. ShowHelpContext keeps one such window for the process in a
 * static guarded pointer and brings it to the front.
 */
#include "editor/HelpWindow.h"

#include "editor/ApplicationTitle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString IndexPage = QStringLiteral("index.html");

} // namespace

QString HelpPageForContext(const QString& helpFolder, int contextId) {
    QFile index(QDir(helpFolder).filePath(IndexPage));
    if (!index.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(index.readAll());
    // Matches an anchor whose name is "context-" plus digits, directly followed by an href without
    // "#", "?" or quotes; e.g. <a name="context-1234" href="referenz.html"> gives "1234" and
    // "referenz.html". The first anchor with the number wins.
    static const QRegularExpression entry(
        QString::fromLatin1(R"re(<a\s+name="context-(\d+)"\s+href="([^"#?]+)")re"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto match = entry.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The numbers are compared as text, so "01234" in the index does not match context 1234.
        if (found.captured(1) != QString::number(contextId))
            continue;
        // Only a page inside the help folder counts.
        const QString page = QDir::cleanPath(found.captured(2));
        // A target that is absolute, or that still leads upward after cleaning (e.g.
        // "a/../../x.html" becomes "../x.html"), ends the lookup with no page; later anchors are
        // not tried.
        if (QDir::isAbsolutePath(page) || page.startsWith(QStringLiteral("..")))
            return QString();
        return page;
    }
    return QString();
}

QString DefaultHelpFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

THelpWindow::THelpWindow(const QString& helpFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), helpFolder_(helpFolder), browser_(new QTextBrowser(this)) {
    setWindowTitle(ProgramWindowTitle(QStringLiteral("Hilfe")));
    resize(900, 700);
    browser_->setOpenExternalLinks(true);
    // Relative links in the pages resolve against the help folder, and links with external schemes
    // are handed to the system's browser.
    browser_->setSearchPaths({helpFolder_});

    auto* back = new QPushButton(QStringLiteral("Zurück"), this);
    auto* forward = new QPushButton(QStringLiteral("Vorwärts"), this);
    auto* contents = new QPushButton(QStringLiteral("Inhalt"), this);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    // The browser's history drives the buttons, so each stays disabled until there is a page to go
    // back or forward to.
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this, [this] {
        const QString index = QDir(helpFolder_).filePath(IndexPage);
        if (QFileInfo::exists(index))
            browser_->setSource(QUrl::fromLocalFile(index));
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(contents);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
}

bool THelpWindow::showContext(int contextId) {
    // Each failure replaces the shown page with a notice in the window, and the caller gets false.
    if (!QFileInfo(helpFolder_).isDir()) {
        showMessage(QStringLiteral("Der Hilfeordner „%1“ wurde nicht gefunden.")
                        .arg(QDir::toNativeSeparators(helpFolder_)));
        return false;
    }
    const QString page = HelpPageForContext(helpFolder_, contextId);
    const QString path = page.isEmpty() ? QString() : QDir(helpFolder_).filePath(page);
    if (page.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("Zum Hilfekontext %1 gibt es keine Hilfeseite.").arg(contextId));
        return false;
    }
    browser_->setSource(QUrl::fromLocalFile(path));
    return true;
}

void THelpWindow::showMessage(const QString& text) {
    browser_->setHtml(QStringLiteral("<html><head><title>Hilfe nicht gefunden</title></head>"
                                     "<body><h2>Hilfe nicht gefunden</h2><p>%1</p></body></html>")
                          .arg(text.toHtmlEscaped()));
}

THelpWindow* ShowHelpContext(int contextId, const QString& helpFolder) {
    static QPointer<THelpWindow> window;
    // A call with another folder replaces the window; deleting it nulls the guarded pointer, so
    // the next branch builds a new one.
    if (window && window->helpFolder() != helpFolder)
        delete window;
    if (!window) {
        window = new THelpWindow(helpFolder);
        // The help window does not count toward quitting when the last window closes; it is
        // deleted on aboutToQuit instead.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    window->showContext(contextId);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
