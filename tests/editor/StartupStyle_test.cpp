// The program's look at start: style files beside the program, the host's style setting on the
// machine, the built-in "Windows10 Dark" and the fall-backs.
#include "editor/AppStyle.h"
#include "editor/AppStyleRegistry.h"
#include "editor/AppStyleSettings.h"
#include "editor/AppStyleStartup.h"
#include "platform/machine/Machine.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using editor_testing::EnsureApplication;

// The active window background of the application palette; the tests tell from this colour which
// style was applied.
QColor WindowColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

// A minimal valid style with a name, one palette role and a style sheet. It is written both at the
// top of Themes and into a subfolder.
const QByteArray GreenStyle = "[Style]\nName=Test Green\n[Palette]\nWindow=#00ff00\n"
                              "[StyleSheet]\nQPushButton { color: #00ff00; }\n";

// Each test gets its own temporary folder holding a machine and a Themes folder, so neither
// settings nor style files carry over between tests.
class StartupStyle : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(temp_.isValid());
        machine_ = platform::Machine::open(temp_.filePath("machine").toStdString());
        // Themes is a host folder beside the machine, not a path on the machine. ApplyStartupStyle
        // gets it separately from the machine that holds the settings.
        themes_ = temp_.filePath("Themes");
    }

    // Writes the host's Tralvine.ini on the machine.
    void writeSettings(const std::string& content) {
        const std::string path = HostSettingsPath(*machine_);
        // HostSettingsPath gives a Windows path with backslashes. The part before the last
        // backslash is the folder that must exist before the file can be created.
        ASSERT_TRUE(machine_->files().forceDirectories(path.substr(0, path.rfind('\\'))));
        const auto host = machine_->files().resolve(path, platform::Access::Change,
                                                    platform::ResolveMode::ForCreate);
        ASSERT_TRUE(host);
        // The path is resolved to a host file for creating, and binary mode writes the content
        // byte for byte, keeping the \r\n line ends the tests pass.
        std::ofstream(*host, std::ios::binary) << content;
    }

    void writeTheme(const QString& relativePath, const QByteArray& content) {
        const QString path = QDir(themes_).filePath(relativePath);
        // Creates subfolders such as nested/ before the file is written.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Each call builds a new registry, so a second start in the same test sees only the files
    // present at that moment. It returns the name made active and records every registered name in
    // order.
    QString start() {
        AppStyleRegistry styles;
        const QString active = ApplyStartupStyle(styles, themes_, *machine_);
        registered_ = styles.names();
        return active;
    }

    QTemporaryDir temp_;
    std::unique_ptr<platform::Machine> machine_;
    QString themes_;
    QStringList registered_;
};

TEST_F(StartupStyle, WithoutSettingsAndThemesTheBuiltInDarkStyleIsActive) {
    // With nothing written, only the built-in style is registered, and its window colour #2b2b2b
    // is applied.
    EXPECT_EQ(start(), "Windows10 Dark");
    EXPECT_EQ(registered_, QStringList{"Windows10 Dark"});
    EXPECT_EQ(WindowColor(), QColor("#2b2b2b"));
}

TEST_F(StartupStyle, SettingsNameAStyleThatExistsOnlyAsAFileUntilTheFileIsRemoved) {
    writeTheme("green.vsf", GreenStyle);
    // The section and key are followed by spaces around '=' and by CRLF line ends, and the name
    // "Test Green" is still read from them.
    writeSettings("[General]\r\nLanguage=de\r\n[Settings]\r\nStyle = Test Green\r\n");
    EXPECT_EQ(start(), "Test Green");
    EXPECT_EQ(WindowColor(), QColor("#00ff00"));
    // The text after the [StyleSheet] header becomes the application's style sheet unchanged.
    EXPECT_EQ(qApp->styleSheet(), "QPushButton { color: #00ff00; }\n");

    // Once the file is gone, the same settings name an unknown style, and the start falls back to
    // the built-in one.
    ASSERT_TRUE(QFile::remove(QDir(themes_).filePath("green.vsf")));
    EXPECT_EQ(start(), "Windows10 Dark");
    EXPECT_EQ(WindowColor(), QColor("#2b2b2b"));
}

TEST_F(StartupStyle, InvalidFilesSubfoldersAndSecondNamesArePassedOver) {
    // broken.vsf does not parse, nested/green.vsf lies in a subfolder, and dark-copy.vsf repeats
    // the built-in name in other letter case. blue-again.vsf repeats Test Blue, and blue.txt has
    // the wrong extension. Only one Test Blue joins the built-in style.
    writeTheme("broken.vsf", "this is no style file\n");
    writeTheme("nested/green.vsf", GreenStyle);
    writeTheme("dark-copy.vsf", "[Style]\nName=windows10 dark\n[Palette]\nWindow=#ff0000\n");
    writeTheme("blue.vsf", "[Style]\nName=Test Blue\n[Palette]\nWindow=#0000ff\n");
    writeTheme("blue-again.vsf", "[Style]\nName=Test Blue\n[Palette]\nWindow=#000080\n");
    writeTheme("blue.txt", "[Style]\nName=Not A Style File\n");

    writeSettings("[Settings]\r\nStyle=Test Green\r\n");
    // Test Green exists only in the subfolder, so the wanted name is unknown and the built-in
    // style stays active.
    EXPECT_EQ(start(), "Windows10 Dark");
    ASSERT_EQ(registered_.size(), 2);
    EXPECT_EQ(registered_[0], "Windows10 Dark");
    EXPECT_EQ(registered_[1], "Test Blue");
    EXPECT_EQ(WindowColor(), QColor("#2b2b2b"))
        << "the copy named like the built-in style is skipped";
}

TEST_F(StartupStyle, WantedStyleNameFromTheHostSettings) {
    // On a fresh machine the settings path is fixed, and writeSettings writes to exactly this
    // path.
    EXPECT_EQ(HostSettingsPath(*machine_),
              "C:\\Users\\User\\AppData\\Roaming\\QZTralvine8\\Tralvine.ini");
    // Without a settings file, the wanted name is the built-in style.
    EXPECT_EQ(ReadWantedStyleName(*machine_), "Windows10 Dark") << "no settings file";
    const struct {
        const char* content;
        const char* wanted;
    } cases[] = {
        {"[Other]\r\nStyle=Test Blue\r\n", "Windows10 Dark"},
        {"[Settings]\r\nTheme=Test Blue\r\n", "Windows10 Dark"},
        {"[settings]\r\nstyle=Test Blue\r\n", "Test Blue"},
        {"[Settings]\r\nStyle=\r\n", ""},
    };
    for (const auto& c : cases) {
        writeSettings(c.content);
        EXPECT_EQ(ReadWantedStyleName(*machine_), c.wanted) << c.content;
    }
    // An empty name names no style: the start falls back without a message.
    EXPECT_EQ(start(), "Windows10 Dark");
}

// Accepted: a BOM, comment lines starting with ';' or '#', CRLF, spaces around the name, a group
// prefix such as Disabled., a lower-case role and a colour word. Rejected: empty text, an empty
// name, a key before any section, an unknown section, a line without '=', a misspelt role, a
// five-digit hex colour, an unknown group prefix, and a byte that is not valid UTF-8.
TEST(AppStyleFile, ValidAndInvalidTexts) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"[Style]\nName=A\n", true},
        {"\xEF\xBB\xBF; comment\r\n[Style]\r\n# another\r\nName = A \r\nAuthor=x\r\n", true},
        {"[Style]\nName=A\n[Palette]\nDisabled.Text=#102030\nlink=white\n", true},
        {"", false},
        {"[Style]\nName=\n", false},
        {"Name=A\n[Style]\n", false},
        {"[Style]\nName=A\n[Colours]\n", false},
        {"[Style]\nName=A\nno equals sign\n", false},
        {"[Style]\nName=A\n[Palette]\nWindw=#000000\n", false},
        {"[Style]\nName=A\n[Palette]\nWindow=#12345\n", false},
        {"[Style]\nName=A\n[Palette]\nNormal.Window=#000000\n", false},
        {"[Style]\nName=A\xff\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAppStyle(c.text).has_value(), c.valid) << c.text;
}

// Everything after the [StyleSheet] header line is kept as written, including ';' lines and lines
// shaped like section headers. The header's own \r\n is not part of the sheet.
TEST(AppStyleFile, StyleSheetIsEverythingAfterItsHeaderVerbatim) {
    const auto style =
        ParseAppStyle("[Style]\nName=A\n[StyleSheet]\r\n; kept\n[readOnly=\"true\"] { }\n");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->styleSheet, "; kept\n[readOnly=\"true\"] { }\n");
}

// Every shipped .vsf must parse and register under a name not yet taken.
TEST(AppStyleFile, EveryShippedStyleIsValidAndNamedUniquely) {
    EnsureApplication();
    AppStyleRegistry styles;
    const QDir shipped(TRALVINE_SOURCE_DIR "/data/Themes");
    const QStringList files = shipped.entryList({"*.vsf"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        auto style = LoadAppStyleFile(shipped.filePath(file));
        ASSERT_TRUE(style) << file.toStdString();
        EXPECT_TRUE(styles.registerStyle(std::move(*style))) << file.toStdString();
    }
    // Registering the whole folder afterwards must add nothing, because each name from it is
    // registered already.
    EXPECT_EQ(styles.registerFolder(shipped.path()), 0) << "every name is known already";
}

// The dark style sets Base, the next style does not. After switching, Base must equal the current
// Qt style's standard palette and not the dark value, and the dark style sheet must be gone.
TEST(AppStyleRegistryTest, RolesAStyleLeavesOutComeFromFusionNotFromTheStyleBefore) {
    EnsureApplication();
    AppStyleRegistry styles;
    ASSERT_TRUE(styles.registerStyle(*ParseAppStyle("[Style]\nName=Only Window\n[Palette]\n"
                                                    "Window=#123456\n")));
    ASSERT_TRUE(styles.trySetStyle("Windows10 Dark"));
    // Names match without regard to letter case, and activeName gives the spelling the style was
    // registered with.
    ASSERT_TRUE(styles.trySetStyle("ONLY WINDOW"));
    EXPECT_EQ(styles.activeName(), "Only Window");
    EXPECT_EQ(WindowColor(), QColor("#123456"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Base),
              QApplication::style()->standardPalette().color(QPalette::Active, QPalette::Base));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    // An unknown name fails and leaves the active style as it was.
    EXPECT_FALSE(styles.trySetStyle("No Such Style"));
    EXPECT_EQ(styles.activeName(), "Only Window");
}

} // namespace
