// What a screen reader meets: every window and dialog walked through Qt's accessibility
// interface, as AT-SPI walks it, offscreen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include "DemoSiteFixture.h"
#include "TestSupport.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "ui/download/uDownloadList.h"
#include "ui/download/uDownloadListForm.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/framework/KvAboutForm.h"
#include "ui/framework/KvUpdateForm.h"
#include "ui/library/uLibraryHistory.h"
#include "ui/main/uMain.h"
#include "ui/options/uSettings.h"
#include "ui_uMain.h"
#include "ui_uSettings.h"

namespace
{
// Controls a user works: what takes the focus, and whatever is pressed, typed in or chosen.
bool IsInteractive(QAccessibleInterface* node)
{
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::Table:
    case QAccessible::List:
        return true;
    default:
        return node->state().focusable;
    }
}

QString Describe(QAccessibleInterface* node)
{
    const QObject* object = node->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item"),
             object ? object->objectName() : QString())
        .arg(int(node->role()), 0, 16);
}

// The interactive nodes under node without a name. A combo box is read as one control (its
// text field and drop-down list belong to it), and a browser's page is its own document,
// not walked here.
void CollectUnnamed(QAccessibleInterface* node, QStringList& unnamed)
{
    if (IsInteractive(node) && node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed.append(Describe(node));
    if (node->role() == QAccessible::ComboBox || qobject_cast<const QWebEngineView*>(node->object()))
        return;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* child = node->child(i))
            CollectUnnamed(child, unnamed);
}

QStringList UnnamedControls(QWidget& window)
{
    QStringList unnamed;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    EXPECT_NE(root, nullptr);
    if (root)
        CollectUnnamed(root, unnamed);
    return unnamed;
}

class Accessibility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::ResetDataFolders();
        ReleaseSettingsStore();
        TestSupport::StoreDemoServiceInfo();
        FForm = std::make_unique<TfrmMain>();
        FForm->Engine()->MessageDialog = [](const TKvMessageRequest&) { return TKvMessageAnswer{KMrOK, false}; };
        FForm->QuitApplication = [] {};
        FForm->OpenLocalPath = [](const QString&) {};
        FForm->show();
        FForm->ShowDownloadList(true);
    }

    void TearDown() override
    {
        FForm.reset();
        ReleaseSettingsStore();
    }

    // Every window and dialog of the program, each walked while it shows.
    void ExpectEveryControlNamed()
    {
        TfrmPrepareDownload prepare(FForm.get(), FForm->LanguageData());
        TfrmSettings options(*FForm->Session(), FForm.get(), FForm->LanguageData());
        TfrmKvUpdateForm update(FForm.get());
        TfrmKvAboutForm about(FForm.get());
        TfrmLibraryHistory history(LibraryHistoryFile(SettingsStore()), FForm.get(), FForm->LanguageData());
        const std::vector<std::pair<const char*, QWidget*>> windows = {
            {"main window", FForm.get()},
            {"download list", FForm->DownloadListForm()},
            {"download dialog", &prepare},
            {"options", &options},
            {"update dialog", &update},
            {"about dialog", &about},
            {"window menu", FForm->WindowMenu()},
            {"tray menu", FForm->TrayMenu()},
            {"history", &history},
        };
        for (const auto& [name, window] : windows) {
            window->show();
            EXPECT_EQ(UnnamedControls(*window), QStringList()) << name;
        }
    }

    std::unique_ptr<TfrmMain> FForm;
};

// A control that gets the focus by the keyboard looks different from one without it.
void ExpectFocusShows(QWidget& control, QWidget& elsewhere, const QString& skin)
{
    QApplication::setActiveWindow(control.window());
    elsewhere.setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(control.hasFocus());
    const QImage without = control.grab().toImage();
    control.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control.hasFocus());
    EXPECT_NE(control.grab().toImage(), without) << skin.toStdString() << " " << control.objectName().toStdString();
}

TEST_F(Accessibility, FocusIsVisibleUnderEveryShippedSkin)
{
    TfrmSettings options(*FForm->Session(), FForm.get(), FForm->LanguageData());
    options.show();
    Ui::frmSettings& ui = *options.Form();
    QStringList skins = FForm->Engine()->SkinList();
    // "Default" is the desktop's own look; the shipped skins are ours.
    skins.removeAll(QStringLiteral("Default"));
    ASSERT_GE(skins.size(), 3) << "the shipped skins";
    for (const QString& skin : skins) {
        FForm->Engine()->SetSkin(skin);
        ExpectFocusShows(*ui.btnOk, *ui.btnCancel, skin);
        ExpectFocusShows(*ui.btnCancel, *ui.btnOk, skin);
        ExpectFocusShows(*ui.pcSettings->tabBar(), *ui.btnOk, skin);
        ExpectFocusShows(*ui.cbAutoRun, *ui.btnOk, skin);
        ExpectFocusShows(*FForm->Form()->btnWindowMenu, *FForm->Form()->btnSearchNow, skin);
        ExpectFocusShows(*FForm->Form()->btnSearchNow, *FForm->Form()->btnWindowMenu, skin);
        ExpectFocusShows(*FForm->DownloadList()->lvDL(),
                         *FForm->DownloadListForm()->findChild<QPushButton*>(QStringLiteral("btnHide")), skin);
    }
}

TEST_F(Accessibility, EveryControlOfEveryWindowHasAName)
{
    ExpectEveryControlNamed();
}

// The icon-only window-menu button is read by a name of its own, in the chosen language.
TEST_F(Accessibility, NamesFollowTheChosenLanguage)
{
    const QToolButton& menuButton = *FForm->Form()->btnWindowMenu;
    const auto spoken = [&menuButton] {
        return QAccessible::queryAccessibleInterface(const_cast<QToolButton*>(&menuButton))->text(QAccessible::Name);
    };
    EXPECT_EQ(spoken(), QStringLiteral("Window Menu"));
    SettingsStore().SetSettingstring(QStringLiteral("Path.Languages"),
                                     QStringLiteral(VARNELO_SOURCE_DIR) + QStringLiteral("/lang"));
    FForm->Engine()->SetLanguage(QStringLiteral("Deutsch"));
    ASSERT_EQ(FForm->Engine()->Language(), QStringLiteral("Deutsch"));
    EXPECT_EQ(spoken(), QStringLiteral("Fenstermenü"));
    ExpectEveryControlNamed();
}
} // namespace
