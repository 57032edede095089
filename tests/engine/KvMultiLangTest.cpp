/*
 * Checks TKvMultiLang, the client linking a form to a TKvMultiLangData store. UpdateData harvests
 * the form's widget texts into the store's current pack, and loading a pack applies it back onto
 * the widgets. The fixture harvests the sample form as the English default pack, with AppName set,
 * and leaves the current pack empty. Tests then load packs into the current slot and compare
 * widgets or a fresh harvest. They also cover exclusion rules, section merging, the store's client
 * list and applying on Loaded.
 */
#include "framework/KvMultiLang.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "SampleForm.h"
#include "TestSupport.h"
#include "common/NameValueList.h"
#include "ui/framework/KvWidgetPropAdapters.h"
#include "ui_SampleForm.h"

namespace
{
QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

QStringList Headers(const QTreeWidget* view)
{
    QStringList labels;
    for (int i = 0; i < view->columnCount(); ++i)
        labels.append(view->headerItem()->text(i));
    return labels;
}

// A store whose default pack is the English harvest of the sample form.
class KvMultiLangTest : public ::testing::Test
{
protected:
    // Order matters: AppName goes into the current pack before the harvest so it travels with the
    // form's texts when CurrentToDefault makes them the default. ClearCurrentAll then empties the
    // current pack, and RefreshAppName picks up "Varnelo", which later tests expect when a pack
    // lacks AppName.
    void SetUp() override
    {
        RegisterWidgetPropAdapters();
        FForm.Lang()->SetLanguageData(&FStore);
        FStore.CurrentPack().LoadFromString(QStringLiteral("[AppRes]\nAppName=Varnelo\n"));
        FForm.Lang()->UpdateData();
        FStore.CurrentToDefault();
        FStore.ClearCurrentAll();
        FStore.RefreshAppName();
    }

    // The form's texts as the harvest sees them.
    QStringList Harvest()
    {
        // Harvests into a throwaway store so neither FStore pack is touched. It then points the
        // client back at FStore, which later loads and the client-list checks depend on. The
        // returned lines include the section header and the closing empty line.
        TKvMultiLangData store;
        TKvMultiLang* client = FForm.Lang();
        client->SetLanguageData(&store);
        client->UpdateData();
        client->SetLanguageData(&FStore);
        return store.CurrentData();
    }

    QString WriteLan(const QString& name, const QString& text)
    {
        const QString path = FDir.filePath(name);
        // Written as UTF-8 with a byte-order mark so umlauts and other non-ASCII text load intact.
        TestSupport::WriteFile(path, text.toUtf8().prepend("\xEF\xBB\xBF"));
        return path;
    }

    QTemporaryDir FDir;
    TKvMultiLangData FStore;
    TfrmSample FForm;
};
} // namespace

// Before any pack is applied the widgets still hold the designed "{AppName}" placeholder, which is
// what the harvest records.
TEST_F(KvMultiLangTest, HarvestWritesTheFormsTexts)
{
    // Walk order: the form, then its children as Qt holds them; Qt's own helpers are left out.
    // Controls that take the focus also carry what a screen reader says of them.
    QStringList expected = {
        "[TfrmSample]",
        "frmSample.Caption=Sample Form",
        "frmSample.Hint=",
        "actAbout.Caption=&About {AppName}",
        "actAbout.Hint=About the program",
        "actExit.Caption=E&xit...",
        "actExit.Hint=",
        "centralwidget.Hint=",
        "lblTitle.Caption=Title:",
        "lblTitle.Hint=",
        "edtKeyword.AccessibleDescription=",
        "edtKeyword.AccessibleName=",
        "edtKeyword.Hint=Type a keyword",
        "cbbRate.AccessibleDescription=",
        "cbbRate.AccessibleName=",
        "cbbRate.Hint=",
        "cbbRate.Items=64kps<BR>128kps<BR>192kps<BR>320kps<BR>",
        "lvDL.AccessibleDescription=",
        "lvDL.AccessibleName=",
        "lvDL.Columns[0].Caption=Title",
        "lvDL.Columns[1].Caption=Save Location",
        "lvDL.Columns[2].Caption=Length",
        "lvDL.Columns[3].Caption=Status",
        "lvDL.Hint=",
        "pcMain.AccessibleDescription=",
        "pcMain.AccessibleName=",
        "pcMain.Hint=",
        "tsHome.Caption=Hot Songs",
        "tsHome.Hint=",
        "tsResult.Caption=Result",
        "tsResult.Hint=",
        "spSkinStdLabel1.Caption=Max Tasks",
        "spSkinStdLabel1.Hint=",
        "btnAbout.AccessibleDescription=",
        "btnAbout.AccessibleName=",
        "btnAbout.Caption=About {AppName}",
        "btnAbout.Hint=About the program",
        "btnOk.AccessibleDescription=",
        "btnOk.AccessibleName=",
        "btnOk.Caption=&Ok",
        "btnOk.Hint=Close the window",
        "menubar.Hint=",
        "miHelp.Caption=&Help",
        "miHelp.Hint=",
        "",
    };
    // The stack of a tab control keeps its pages in raise order.
    QStringList harvested = Harvest();
    // Both sides are sorted, so only the set of lines is checked, not Qt's child order or the tab
    // stack's raise order.
    std::sort(expected.begin(), expected.end());
    std::sort(harvested.begin(), harvested.end());
    EXPECT_EQ(harvested, expected);
}

TEST_F(KvMultiLangTest, ExclusionRulesLeaveOutWhatTheyName)
{
    // Rules as the rows use them: "Class:" drops every property of that class and "class:.prop"
    // one property of it. ":Type" drops properties of that type, and "comp..prop" one property of
    // a component, indexed Columns[n] included. "comp." drops a whole component and ".prop" a
    // property everywhere, form and actions too. The lower-case "qlabel" also matches
    // spSkinStdLabel1.
    const struct
    {
        const char* name;
        QStringList rules;
        // The flags drop entries with an empty value, components whose name ends in a digit, and
        // the Caption and Hint of a control linked to an action, whose own entries stay.
        bool emptyProp, numberEnd, withAction;
        QStringList gone; // names that must be missing
        QStringList kept; // names that must stay
    } rows[] = {
        {"class", {"QPushButton:"}, false, false, false, {"btnOk.Caption", "btnOk.Hint"}, {"btnAbout.Caption"}},
        {"class and property",
         {"qlabel:.caption"},
         false,
         false,
         false,
         {"lblTitle.Caption", "spSkinStdLabel1.Caption"},
         {"lblTitle.Hint", "btnOk.Caption"}},
        {"type", {":TStrings"}, false, false, false, {"cbbRate.Items"}, {"cbbRate.Hint"}},
        {"component and property",
         {"lvDL..Columns"},
         false,
         false,
         false,
         {"lvDL.Columns[0].Caption", "lvDL.Columns[3].Caption"},
         {"lvDL.Hint"}},
        {"component", {"pcMain."}, false, false, false, {"pcMain.Hint"}, {"tsHome.Caption"}},
        {"property",
         {".Hint"},
         false,
         false,
         false,
         {"btnOk.Hint", "frmSample.Hint", "actAbout.Hint"},
         {"btnOk.Caption"}},
        {"empty values", {}, true, false, false, {"lblTitle.Hint", "menubar.Hint"}, {"btnOk.Hint", "lblTitle.Caption"}},
        {"names ending in a digit", {}, false, true, false, {"spSkinStdLabel1.Caption"}, {"lblTitle.Caption"}},
        {"linked to an action", {}, false, false, true, {"btnAbout.Caption", "btnAbout.Hint"}, {"actAbout.Caption"}},
    };
    for (const auto& row : rows) {
        // A fresh store per row, so one row's rules never reach the next; the client returns to
        // FStore after each harvest.
        TKvMultiLangData store;
        store.SetExcludeProps(row.rules);
        store.SetExcludeEmptyProp(row.emptyProp);
        store.SetExcludeNumberEndProps(row.numberEnd);
        store.SetExcludeWithAction(row.withAction);
        FForm.Lang()->SetLanguageData(&store);
        FForm.Lang()->UpdateData();
        FForm.Lang()->SetLanguageData(&FStore);
        QString value;
        for (const QString& name : row.gone)
            EXPECT_FALSE(store.GetProp("TfrmSample", QString(), name, value)) << row.name << ": " << name.toStdString();
        for (const QString& name : row.kept)
            EXPECT_TRUE(store.GetProp("TfrmSample", QString(), name, value)) << row.name << ": " << name.toStdString();
    }
}

TEST_F(KvMultiLangTest, ApplyChangesExactlyTheNamedProperties)
{
    const QStringList before = Harvest();
    // The pack mixes real changes with entries that must do nothing: btnMissing names no widget
    // and [TfrmOther] belongs to another form. An empty Items clears the combo box, and
    // "{AppName}" in a translated caption is filled in when applied.
    const QString path = WriteLan("German.lan", QStringLiteral("[Info]\nLanguage=Deutsch\n"
                                                               "[TfrmSample]\n"
                                                               "lvDL.Columns[1].Caption=Speicherort\n"
                                                               "cbbRate.Items=\n"
                                                               "btnMissing.Caption=nobody has me\n"
                                                               "tsResult.Caption=Ergebnis\n"
                                                               "edtKeyword.AccessibleName=Suchwort\n"
                                                               "actAbout.Caption=\u00DCber {AppName}\n"
                                                               "actExit.Caption=&Beenden\n"
                                                               "[TfrmOther]\n"
                                                               "lblTitle.Caption=another form's\n"));
    // Loading into the current slot applies the pack to the form at once, with no call on its
    // client.
    ASSERT_TRUE(FStore.LoadCurrentFromFile(path));
    const Ui::frmSample& ui = *FForm.Form();
    EXPECT_EQ(Headers(ui.lvDL), QStringList({"Title", "Speicherort", "Length", "Status"}));
    EXPECT_TRUE(ComboItems(ui.cbbRate).isEmpty());
    EXPECT_EQ(ui.pcMain->tabText(1), QStringLiteral("Ergebnis"));
    EXPECT_EQ(ui.edtKeyword->accessibleName(), QStringLiteral("Suchwort"));
    EXPECT_EQ(ui.actAbout->text(), QStringLiteral("\u00DCber Varnelo"));
    // A tip derived from the text follows the translated text.
    EXPECT_EQ(ui.actExit->toolTip(), QStringLiteral("Beenden"));
    EXPECT_EQ(FStore.CurrentLanguage(), QStringLiteral("Deutsch"));

    // Everything else is as designed (the English values were applied as well).
    QStringList after = Harvest();
    // Only the named lines change; the rest match because the default English pack is applied for
    // names the German pack lacks. The actAbout and btnAbout captions differ since the harvest now
    // reads the filled-in AppName rather than "{AppName}".
    QStringList expected = before;
    for (QString& line : expected) {
        if (line.startsWith("lvDL.Columns[1]"))
            line = "lvDL.Columns[1].Caption=Speicherort";
        else if (line.startsWith("cbbRate.Items"))
            line = "cbbRate.Items=";
        else if (line.startsWith("tsResult.Caption"))
            line = "tsResult.Caption=Ergebnis";
        else if (line.startsWith("edtKeyword.AccessibleName"))
            line = "edtKeyword.AccessibleName=Suchwort";
        else if (line.startsWith("actExit.Caption"))
            line = QStringLiteral("actExit.Caption=&Beenden");
        else if (line.startsWith("actAbout.Caption"))
            line = QStringLiteral("actAbout.Caption=\u00DCber Varnelo");
        else if (line.startsWith("btnAbout.Caption"))
            line = QStringLiteral("btnAbout.Caption=About Varnelo"); // its English entry, applied after the action's
    }
    EXPECT_EQ(after, expected);
}

TEST_F(KvMultiLangTest, SecondPackLeavesNothingOfTheFirst)
{
    const QString first =
        WriteLan("First.lan", QStringLiteral("[TfrmSample]\nbtnOk.Caption=Erster\nlblTitle.Caption=Titel\n"
                                             "[AppRes]\nAppName=Erstname\n"));
    const QString second = WriteLan("Second.lan", QStringLiteral("[TfrmSample]\nbtnOk.Caption=Zweiter\n"));
    ASSERT_TRUE(FStore.LoadCurrentFromFile(first));
    EXPECT_EQ(FForm.Form()->lblTitle->text(), QStringLiteral("Titel"));
    EXPECT_EQ(FForm.Form()->actAbout->text(), QStringLiteral("&About Erstname"));
    ASSERT_TRUE(FStore.LoadCurrentFromFile(second));
    EXPECT_EQ(FForm.Form()->btnOk->text(), QStringLiteral("Zweiter"));
    // lblTitle, set by the first pack and absent from the second, returns to its English text, so
    // a new pack is applied over the default rather than over what the last one left.
    EXPECT_EQ(FForm.Form()->lblTitle->text(), QStringLiteral("Title:"));
    // A pack without "AppName" takes the English one.
    EXPECT_EQ(FForm.Form()->actAbout->text(), QStringLiteral("&About Varnelo"));
    EXPECT_EQ(FStore.AppName(), QStringLiteral("Varnelo"));

    // An unreadable file changes nothing.
    EXPECT_FALSE(FStore.LoadCurrentFromFile(FDir.filePath("missing.lan")));
    EXPECT_EQ(FForm.Form()->btnOk->text(), QStringLiteral("Zweiter"));
}

TEST_F(KvMultiLangTest, SectionMergeKeepsEarlierValues)
{
    FStore.CurrentPack().LoadFromString(QStringLiteral("[SkinRes]\nMSG_BTN_OK=Gut\n"));
    FStore.DefaultPack().LoadFromString(QStringLiteral("[SkinRes]\nMSG_BTN_OK=OK\nMSG_BTN_NO=&No\nMSG_BTN_YES=&Yes\n"));
    TNameValueList list(QStringList({"MSG_BTN_YES=Ja"}));
    // The list's own entries win, then the current pack fills gaps, then the default: MSG_BTN_YES
    // keeps "Ja", MSG_BTN_OK takes "Gut" and MSG_BTN_NO comes only from the default, appended in
    // that order.
    FStore.GetSectionStrings("SkinRes", list);
    EXPECT_EQ(list.Lines(), QStringList({"MSG_BTN_YES=Ja", "MSG_BTN_OK=Gut", "MSG_BTN_NO=&No"}));
}

TEST_F(KvMultiLangTest, ClientsFollowTheirFormsAndStores)
{
    auto form = std::make_unique<TfrmSample>();
    auto child = std::make_unique<TfrmSample>(form.get());
    child->Lang()->SetLanguageData(&FStore);
    form->Lang()->SetLanguageData(&FStore);
    form->Lang()->SetLanguageData(&FStore); // no duplicate
    // Three clients: the fixture's form, the child and the parent, since registering the same
    // store twice adds nothing.
    EXPECT_EQ(FStore.Clients().size(), 3);
    // A child form with its own client is translated by that client only.
    EXPECT_FALSE(form->Lang()->Components().contains(child->Form()->btnOk));
    // Destroying each form takes its client off the store's list, leaving only the fixture's.
    child.reset();
    form.reset();
    EXPECT_EQ(FStore.Clients().size(), 1);

    // A client outliving its store is simply without one.
    TfrmSample orphan;
    {
        TKvMultiLangData store;
        orphan.Lang()->SetLanguageData(&store);
    }
    EXPECT_EQ(orphan.Lang()->LanguageData(), nullptr);
    orphan.Lang()->ApplyData();
}

TEST_F(KvMultiLangTest, AutoApplyOnLoad)
{
    FStore.CurrentPack().LoadFromString(QStringLiteral("[TfrmSample]\nbtnOk.Caption=Los\n"));
    TfrmSample form;
    int applied = 0;
    form.Lang()->OnChangeLanguage = [&] { ++applied; };
    form.Lang()->SetLanguageData(&FStore);
    EXPECT_EQ(form.Form()->btnOk->text(), QStringLiteral("&Ok")); // registering does not apply
    // Loaded applies the current pack and fires OnChangeLanguage once.
    form.Lang()->Loaded();
    EXPECT_EQ(form.Form()->btnOk->text(), QStringLiteral("Los"));
    EXPECT_EQ(applied, 1);
    // With auto-apply off, Loaded no longer touches the widgets, so the hand-set "x" stays.
    FStore.SetAutoApply(false);
    form.Form()->btnOk->setText("x");
    form.Lang()->Loaded();
    EXPECT_EQ(form.Form()->btnOk->text(), QStringLiteral("x"));
}
