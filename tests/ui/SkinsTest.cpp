// Skins on the real main window (offscreen): the start-up choice from the setting, the
// fallback for a missing or damaged file, the menu, and a switch restyling open windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/TaskSession.h"
#include "common/DebugLog.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "framework/KvSkinFile.h"
#include "ui/main/uMain.h"
#include "ui/options/uSettings.h"

namespace
{
// Fixture that points the skin folder at a temporary directory and collects debug log lines as
// "tag|message". Logging is switched on for each test, and its earlier state is restored
// afterwards.
class Skins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        SettingsStore().SetSettingstring(QStringLiteral("Path.Skins"), FFolder.path());
        FLogId = DebugLog::AddObserver(
            [](void* context, const QString& tag, const QString& message) {
                static_cast<Skins*>(context)->FLog.append(tag + u'|' + message);
            },
            this);
        FWasActive = DebugLog::IsActive();
        DebugLog::SetActive(true);
    }

    // The main window goes before the observer is removed. The style sheet of qApp, which a skin
    // sets and which outlives the fixture, is cleared for later tests.
    void TearDown() override
    {
        FForm.reset();
        DebugLog::RemoveObserver(FLogId);
        DebugLog::SetActive(FWasActive);
        ReleaseSettingsStore();
        qApp->setStyleSheet(QString());
    }

    // A skin whose dialogs have the given background.
    void MakeSkin(const QString& file, const QString& background)
    {
        QFile out(FFolder.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WriteSkinFile(
            {{QStringLiteral("style.qss"), "QPushButton { color: #010203; }"},
             {QStringLiteral("frames.qss"), QStringLiteral("QDialog { background: %1; }").arg(background).toUtf8()}}));
    }

    void Start(const QString& skin)
    {
        // The main window reads Skin while it is built, so the setting is written first.
        SettingsStore().SetSettingstring(QStringLiteral("Skin"), skin);
        FForm = std::make_unique<TfrmMain>();
    }

    QMenu* SkinMenu() const { return FForm->WindowMenu()->findChild<QMenu*>(QStringLiteral("miSkins")); }

    QTemporaryDir FFolder;
    std::unique_ptr<TfrmMain> FForm;
    QStringList FLog;
    int FLogId = 0;
    bool FWasActive = false;
};

// Asking for "green" loads "Green.nsf.skn". Both the engine and the stored setting then carry the
// file's spelling, "Green".
TEST_F(Skins, AControlsOnlySkinKeepsItsName)
{
    MakeSkin(QStringLiteral("Green.nsf.skn"), QStringLiteral("#00ff00"));
    Start(QStringLiteral("green"));
    EXPECT_EQ(FForm->Engine()->Skin(), QStringLiteral("Green"));
    EXPECT_EQ(SettingsStore().GetSettingString(QStringLiteral("Skin")), QStringLiteral("Green"));
    // Only the controls: the window part stays out.
    EXPECT_TRUE(qApp->styleSheet().contains(QLatin1String("#010203")));
    EXPECT_FALSE(qApp->styleSheet().contains(QLatin1String("#00ff00")));
}

TEST_F(Skins, AMissingOrDamagedSkinEndsInDefault)
{
    QFile damaged(FFolder.filePath(QStringLiteral("Broken.skn")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // These bytes do not form a loadable skin.
    damaged.write("VSKN\x01 not really a skin");
    damaged.close();
    // A missing skin and a damaged one both end as Default, with the setting rewritten and no
    // style sheet.
    for (const char* name : {"Missing", "Broken"}) {
        FLog.clear();
        Start(QString::fromLatin1(name));
        EXPECT_EQ(FForm->Engine()->Skin(), QStringLiteral("Default")) << name;
        EXPECT_EQ(SettingsStore().GetSettingString(QStringLiteral("Skin")), QStringLiteral("Default")) << name;
        EXPECT_TRUE(qApp->styleSheet().isEmpty()) << name;
        FForm.reset();
    }
    // Only the damaged file leaves a "not loaded" log line.
    EXPECT_TRUE(FLog.join(u'\n').contains(QLatin1String("Skin \"Broken\" not loaded")))
        << FLog.join(u'\n').toStdString();
}

TEST_F(Skins, WithoutSkinFilesTheMenuIsHidden)
{
    Start(QStringLiteral("Default"));
    EXPECT_FALSE(SkinMenu()->menuAction()->isVisible());
}

TEST_F(Skins, ChoosingFromTheMenuRestylesOpenWindows)
{
    MakeSkin(QStringLiteral("Night.skn"), QStringLiteral("#102030"));
    MakeSkin(QStringLiteral("Paper.skn"), QStringLiteral("#f0e0d0"));
    Start(QStringLiteral("Night"));
    ASSERT_TRUE(SkinMenu()->menuAction()->isVisible());
    QStringList captions;
    // Captions are collected with "*" marking the checked entry; Default comes first, then the
    // skin files.
    for (QAction* action : SkinMenu()->actions())
        captions.append(action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
    EXPECT_EQ(captions, (QStringList{"Default", "Night*", "Paper"}));

    TfrmSettings dialog(*FForm->Session(), FForm.get());
    dialog.show();
    // Reads the colour at pixel (3,3) of the rendered dialog, where the frames background shows.
    const auto background = [&dialog] { return dialog.grab().toImage().pixelColor(3, 3).name(); };
    EXPECT_EQ(background(), QStringLiteral("#102030"));
    // Choosing Paper restyles the settings dialog that is already open.
    SkinMenu()->actions().at(2)->trigger();
    EXPECT_EQ(FForm->Engine()->Skin(), QStringLiteral("Paper"));
    EXPECT_TRUE(SkinMenu()->actions().at(2)->isChecked());
    EXPECT_FALSE(SkinMenu()->actions().at(1)->isChecked());
    EXPECT_EQ(background(), QStringLiteral("#f0e0d0"));
    // Choosing Default clears the application style sheet.
    SkinMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}
} // namespace
