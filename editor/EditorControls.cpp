// The window's regions and controls with their captions, hints, sizes and colours.
#include "editor/ElidedLabel.h"
#include "editor/PluginMemo.h"
#include "editor/SearchDialogs.h"
#include "editor/UDeEncryptSignatur.h"
#include "platform/machine/Machine.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Text colour for mmoLog, applied by ConfigureLog over the black Base colour it also sets. Both
// are set in the log's own palette, so the window style does not change them.
const QColor LogText(128, 255, 128);

// Returns a new bold font on each call. Because MakeButton sets it on each button explicitly,
// those captions stay bold even though BuildControls later gives the window a plain font of the
// same family and size.
QFont ButtonFont() {
    QFont font(QStringLiteral("Segoe UI"), 8);
    font.setBold(true);
    return font;
}

// Creates a button owned by parent, so Qt deletes it with the parent. It gets the object name
// given, the shared bold font and a tooltip. The default empty hint leaves the button without a
// tooltip.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QString& hint = {}) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(ButtonFont());
    button->setToolTip(hint);
    return button;
}

// Creates a bare QFrame with an object name. Callers add the layout, frame shape, size and colour
// themselves.
QFrame* MakePanel(QWidget* parent, const QString& name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    return panel;
}

// The region is filled with a colour of the active style, so it follows the style.
void Paint(QWidget* widget, QPalette::ColorRole background) {
    widget->setBackgroundRole(background);
    // A plain QFrame paints no background of its own, so without autofill the role set above would
    // never show.
    widget->setAutoFillBackground(true);
}

// A thin upright line between the texts of the status row.
QFrame* StatusSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Builds the widget tree from top to bottom: the fixed-height button bar, the client area of
// nested splitters, then the status row. The client area holds the buffer and side panel side by
// side, above the log and the changes pane. ConfigureLog and the connect calls at the end use
// mmoLog, Button2, btnClearLog and the other members. Those exist only after BuildTopBar,
// BuildSidePanel and BuildChangesPanel have run, so the calls must stay below them.
void TfmPluginEditor::BuildControls() {
    setObjectName(QStringLiteral("fmPluginEditor"));
    // The initial size 888 x 584 is reused in the splitter sizes below; change them together.
    resize(888, 584);
    // 900 x 600 is the smallest window, frame included.
    setMinimumSize(884, 561);
    setFont(QFont(QStringLiteral("Segoe UI"), 8));
    // The window takes its colours from the application style, as every styled control does,
    // so the whole window has one look; the edit buffer and the log keep their own.
    auto* layout = new QVBoxLayout(this);
    // No margins or spacing, so the bar, the client area and the status row sit edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlStandard = MakePanel(this, QStringLiteral("pnlStandard"));
    // The bar's 61 px height is also subtracted when the vertical splitter's sizes are set.
    pnlStandard->setFixedHeight(61);
    Paint(pnlStandard, QPalette::Base);
    BuildTopBar(pnlStandard);
    layout->addWidget(pnlStandard);

    Panel2 = MakePanel(this, QStringLiteral("Panel2"));
    auto* clientLayout = new QVBoxLayout(Panel2);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    // Splitter2 stacks three panes: the horizontal Splitter (index 0), the log (1) and the changes
    // pane (2). The indexes in the setStretchFactor calls below refer to this order of addWidget.
    Splitter2 = new QSplitter(Qt::Vertical, Panel2);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter = new QSplitter(Qt::Horizontal, Splitter2);
    Splitter->setObjectName(QStringLiteral("Splitter"));

    Panel1 = MakePanel(Splitter, QStringLiteral("Panel1"));
    auto* editorLayout = new QVBoxLayout(Panel1);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    mmoSignatur = new TPluginMemo(Panel1);
    mmoSignatur->setObjectName(QStringLiteral("mmoSignatur"));
    editorLayout->addWidget(mmoSignatur);
    Splitter->addWidget(Panel1);
    // BuildSidePanel parents Panel3 to Splitter, so Splitter must already exist, as it does from a
    // few lines above.
    Splitter->addWidget(BuildSidePanel());
    // Only the buffer grows when the window widens; the side panel keeps its width.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    // The buffer gets 888 - 367 = 521 px of the initial width, and the side panel gets 367 px.
    Splitter->setSizes({888 - 367, 367});

    // Constructed before Splitter is added, but its position comes from the addWidget calls below,
    // not from the order of construction.
    mmoLog = new QPlainTextEdit(Splitter2);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    // Added first, so the buffer row is index 0 even though mmoLog was created earlier.
    Splitter2->addWidget(Splitter);
    Splitter2->addWidget(mmoLog);
    Splitter2->addWidget(BuildChangesPanel());
    Splitter2->setStretchFactor(0, 1);
    // The buffer and the log share the window's extra height.
    Splitter2->setStretchFactor(1, 1);
    // The changes pane does not take extra height when the window grows.
    Splitter2->setStretchFactor(2, 0);
    // From a window height of 584, minus the 61 px bar, the buffer row gets 584 - 61 - 116 = 407
    // px and the log gets 116 px.
    Splitter2->setSizes({584 - 61 - 116, 116});
    clientLayout->addWidget(Splitter2);
    // Stretch 1 gives the client area all the height the bar and the status row do not use.
    layout->addWidget(Panel2, 1);

    // The status row: the file (always shown, shortened in the middle), what loading or saving
    // did and the last run's totals (shortened at their end, whole in their tooltips), and the
    // machine in use.
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(4, 2, 4, 2);
    statusRow->setSpacing(6);
    edtPluginName = new TElidedLabel(this);
    edtPluginName->setObjectName(QStringLiteral("edtPluginName"));
    // At least 240 px, so a long path is shortened rather than squeezed out by the other labels.
    edtPluginName->setMinimumWidth(240);
    lblMachine = new QLabel(this);
    lblMachine->setObjectName(QStringLiteral("lblMachine"));
    lblMachine->setText(MachineDescription());
    // The label shows the machine's description; its tooltip shows the machine's folder path.
    lblMachine->setToolTip(QString::fromStdString(FMachine.folder().string()));
    auto* status = new TElidedLabel(this, Qt::ElideRight);
    lblStatus = status;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    auto* totals = new TElidedLabel(this, Qt::ElideRight);
    lblRunTotals = totals;
    lblRunTotals->setObjectName(QStringLiteral("lblRunTotals"));
    // The file, status and totals labels share the row's extra width in the ratio 3:2:2. The
    // machine label takes only its natural width.
    statusRow->addWidget(edtPluginName, 3);
    statusRow->addWidget(StatusSeparator(this));
    statusRow->addWidget(lblStatus, 2);
    statusRow->addWidget(StatusSeparator(this));
    statusRow->addWidget(lblRunTotals, 2);
    statusRow->addWidget(StatusSeparator(this));
    statusRow->addWidget(lblMachine);
    layout->addLayout(statusRow);

    // Must follow the creation of mmoLog above.
    ConfigureLog();
    BuildMenuBar();
    // Each change in the line count resizes the number margin through UpdateLineNumberMargin.
    connect(mmoSignatur, &QsciScintilla::linesChanged, this,
            &TfmPluginEditor::UpdateLineNumberMargin);

    Find = new TFindDialog(mmoSignatur, this);
    FindReplace = new TFindReplaceDialog(mmoSignatur, this);
    // Both dialogs work on the same buffer. The cast works because TFindReplaceDialog converts to
    // TFindDialog, so one loop can install the callback on both.
    for (TFindDialog* dialog : {Find, static_cast<TFindDialog*>(FindReplace)})
        dialog->NotFound = [this](const QString& message) {
            // If the information member is empty, a failed search shows nothing.
            if (FDialogs.information)
                FDialogs.information(this, message);
        };

    // F1 is taken so that it does nothing; help opens from "Hilfe" only.
    Action1 = new QAction(this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcut(QKeySequence(Qt::Key_F1));
    Action1->setShortcutContext(Qt::WindowShortcut);
    // The action is added to the window with WindowShortcut, so F1 is caught wherever the focus is
    // inside the window.
    addAction(Action1);

    connect(Button2, &QPushButton::clicked, this, &TfmPluginEditor::Button2Click);
    connect(btnSpeichern, &QPushButton::clicked, this, &TfmPluginEditor::btnSpeichernClick);
    // The window's modified flag follows the buffer's modified state, including the
    // setModified(false) call made after saving.
    connect(mmoSignatur, &QsciScintilla::modificationChanged, this, &QWidget::setWindowModified);
    connect(Button5, &QPushButton::clicked, this, &TfmPluginEditor::Button5Click);
    connect(btnReplace, &QPushButton::clicked, this, &TfmPluginEditor::btnReplaceClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfmPluginEditor::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TfmPluginEditor::SpeedButton2Click);
    connect(btnClearLog, &QPushButton::clicked, this, &TfmPluginEditor::btnClearLogClick);
    connect(btnTemplate, &QPushButton::clicked, this, &TfmPluginEditor::btnTemplateClick);
    // Only .sig and .kat files are accepted when dropped on the buffer; other files are refused by
    // IsPluginFile.
    mmoSignatur->AcceptsDroppedFile = [](const QString& file) { return IsPluginFile(file); };
    // JamDropFiles1Drop loads only the first of the dropped files.
    connect(mmoSignatur, &TPluginMemo::FilesDropped, this, &TfmPluginEditor::JamDropFiles1Drop);
    ConnectEditingAids();
}

// Lays out the bar from left to right: Laden, Speichern, Suchen and Suchen/Ersetzen, a stretch,
// the run column, then Hilfe. It creates the button members that BuildControls connects
// afterwards.
void TfmPluginEditor::BuildTopBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(3, 3, 3, 3);
    Button2 =
        MakeButton(bar, QStringLiteral("Button2"), QStringLiteral("Laden"),
                   QStringLiteral("Script laden. Nur Klartextscripts können geladen werden!!"));
    btnSpeichern = MakeButton(bar, QStringLiteral("btnSpeichern"), QStringLiteral("Speichern"),
                              QStringLiteral("Speichern eines AktionScripts. Tralvine lädt nur "
                                             "Scripts mit der Endung .ukn"));
    Button5 = MakeButton(bar, QStringLiteral("Button5"), QStringLiteral("Suchen"));
    btnReplace = MakeButton(bar, QStringLiteral("btnReplace"), QStringLiteral("Suchen/Ersetzen"));
    for (QPushButton* button : {Button2, btnSpeichern, Button5, btnReplace}) {
        // 40 px fits within the 61 px bar after its 3 px margins.
        button->setMinimumHeight(40);
        row->addWidget(button);
    }
    // The stretch pushes the run column and Hilfe to the right edge.
    row->addStretch(1);

    auto* runColumn = new QVBoxLayout;
    SpeedButton1 =
        MakeButton(bar, QStringLiteral("SpeedButton1"), QStringLiteral("Plug-In ausführen"));
    cbSimulieren = new QCheckBox(QStringLiteral("Plug-In nur simulieren"), bar);
    cbSimulieren->setObjectName(QStringLiteral("cbSimulieren"));
    // A new window starts in simulation mode.
    cbSimulieren->setChecked(true);
    runColumn->addWidget(SpeedButton1);
    runColumn->addWidget(cbSimulieren);
    row->addLayout(runColumn);

    SpeedButton2 = MakeButton(bar, QStringLiteral("SpeedButton2"), QStringLiteral("Hilfe"));
    SpeedButton2->setMinimumHeight(40);
    row->addWidget(SpeedButton2);
}

// Uses Splitter as the parent, so Splitter must be created before this call.
QWidget* TfmPluginEditor::BuildSidePanel() {
    Panel3 = MakePanel(Splitter, QStringLiteral("Panel3"));
    // The splitter cannot squeeze the side panel below 200 px.
    Panel3->setMinimumWidth(200);
    auto* column = new QVBoxLayout(Panel3);
    column->setContentsMargins(4, 4, 4, 4);

    CurvyPanel1 = MakePanel(Panel3, QStringLiteral("CurvyPanel1"));
    Paint(CurvyPanel1, QPalette::AlternateBase);
    CurvyPanel1->setFrameShape(QFrame::StyledPanel);
    auto* box = new QVBoxLayout(CurvyPanel1);
    btnTemplate = MakeButton(CurvyPanel1, QStringLiteral("btnTemplate"),
                             QStringLiteral("Plug-In-Vorlage erzeugen"));
    btnGenerateGUID =
        MakeButton(CurvyPanel1, QStringLiteral("btnGenerateGUID"), QStringLiteral("Neue GUID"),
                   QStringLiteral("Neue GUID in die Zwischenablage"));
    cbDefinedPathes = new QComboBox(CurvyPanel1);
    cbDefinedPathes->setObjectName(QStringLiteral("cbDefinedPathes"));
    cbDefinedParents = new QComboBox(CurvyPanel1);
    cbDefinedParents->setObjectName(QStringLiteral("cbDefinedParents"));
    btnFindBestMatchingPath = MakeButton(CurvyPanel1, QStringLiteral("btnFindBestMatchingPath"),
                                         QStringLiteral("Passenden Pfad finden..."));
    box->addWidget(btnTemplate);
    box->addWidget(btnGenerateGUID);
    box->addWidget(new QLabel(QStringLiteral("Pfadvariablen:"), CurvyPanel1));
    box->addWidget(cbDefinedPathes);
    box->addWidget(new QLabel(QStringLiteral("Vordefinierte Parents:"), CurvyPanel1));
    box->addWidget(cbDefinedParents);
    box->addWidget(btnFindBestMatchingPath);
    column->addWidget(CurvyPanel1);

    auto* actionsLabel = new QLabel(QStringLiteral("Aktionen:"), Panel3);
    QFont labelFont = actionsLabel->font();
    labelFont.setBold(true);
    labelFont.setUnderline(true);
    actionsLabel->setFont(labelFont);
    column->addWidget(actionsLabel);

    tvSyntax = new QTreeWidget(Panel3);
    tvSyntax->setObjectName(QStringLiteral("tvSyntax"));
    tvSyntax->setHeaderHidden(true);
    // Stretch 1 gives the syntax tree all the spare height of the column.
    column->addWidget(tvSyntax, 1);

    btnClearLog =
        MakeButton(Panel3, QStringLiteral("btnClearLog"), QStringLiteral("Logbuch zurücksetzen"));
    column->addWidget(btnClearLog);
    return Panel3;
}

// Gives the buffer fixed colours, a monospaced font, a line-number margin, a highlighted caret
// line and a guide line at column 80. None of these depend on the window style.
void TfmPluginEditor::ConfigureMemo() {
    // The memo keeps its own colours whatever the window's style.
    mmoSignatur->setAutoFillBackground(true);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    mmoSignatur->setFont(font);
    mmoSignatur->setMarginsFont(font);
    mmoSignatur->setMarginType(0, QsciScintilla::NumberMargin);
    mmoSignatur->setMarginLineNumbers(0, true);
    // The margin starts wide enough for five digits, the same minimum UpdateLineNumberMargin
    // keeps.
    mmoSignatur->setMarginWidth(0, QStringLiteral("00000"));
    mmoSignatur->setMarginsForegroundColor(Qt::black);
    mmoSignatur->setMarginsBackgroundColor(QColor(240, 240, 240));
    mmoSignatur->setPaper(QColor(255, 255, 255));
    mmoSignatur->setColor(Qt::black);
    mmoSignatur->setWrapMode(QsciScintilla::WrapNone);
    mmoSignatur->setCaretLineVisible(true);
    mmoSignatur->setCaretLineBackgroundColor(QColor(232, 242, 254));
    mmoSignatur->setFolding(QsciScintilla::NoFoldStyle);
    // A vertical line marks column 80; text may still run past it.
    mmoSignatur->setEdgeMode(QsciScintilla::EdgeLine);
    mmoSignatur->setEdgeColumn(80);
    mmoSignatur->setEdgeColor(QColor(192, 192, 192));
}

// Creates the read-only changes pane as the third pane of Splitter2, under a bold caption.
QWidget* TfmPluginEditor::BuildChangesPanel() {
    pnlChanges = MakePanel(Splitter2, QStringLiteral("pnlChanges"));
    auto* column = new QVBoxLayout(pnlChanges);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(1);
    auto* caption = new QLabel(QStringLiteral("Änderungen"), pnlChanges);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    mmoChanges = new QPlainTextEdit(pnlChanges);
    mmoChanges->setObjectName(QStringLiteral("mmoChanges"));
    mmoChanges->setReadOnly(true);
    mmoChanges->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoChanges->setFont(QFont(QStringLiteral("Consolas"), 8));
    // Room for a few lines whenever the pane shows.
    mmoChanges->setMinimumHeight(4 * mmoChanges->fontMetrics().lineSpacing() + 8);
    column->addWidget(caption);
    column->addWidget(mmoChanges, 1);
    // Shown by the first run that changes something, or would.
    pnlChanges->hide();
    return pnlChanges;
}

// Makes the log read-only and unwrapped, with a fixed font and colours in its own palette, so the
// application style does not recolour it.
void TfmPluginEditor::ConfigureLog() {
    mmoLog->setReadOnly(true);
    mmoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoLog->setFont(QFont(QStringLiteral("Consolas"), 8));
    QPalette palette = mmoLog->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, LogText);
    mmoLog->setPalette(palette);
    // Keeps at least 40 px of log visible when the splitter is dragged.
    mmoLog->setMinimumHeight(40);
}
