/*
 * Checks the built-in English language pack against the language forms and against its own
 * ordering, then tests the message box the framework builds from a request and the answer it reads
 * back. The form test harvests all language forms into a fresh store, loads the built-in pack
 * bytes, and compares form section names and each section's sorted lines; fixed sections are left
 * out of the name comparison. The dialog tests build a box with no parent, inspect its title,
 * text, icon, buttons and check box, and map a clicked button, or none, together with the tick to
 * a result.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "framework/KvEnglishPack.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "ui/framework/KvLanguageForms.h"
#include "ui/framework/KvMessageDialog.h"
#include "ui/main/uLanguageForms.h"

namespace
{
// The lines of one section, in canonical order.
QStringList SectionLines(TKvMultiLangLan& pack, const QString& section)
{
    // Sorting first means both packs compare in canonical order; the pack passed in is reordered
    // in place.
    pack.SortData();
    const QStringList data = pack.Data();
    // A missing section header gives an empty list rather than an error.
    const qsizetype start = data.indexOf(u'[' + section + u']');
    if (start < 0)
        return {};
    // The section ends at the first empty line after its header; if none follows, end is -1, the
    // length comes out negative and mid returns everything to the end.
    const qsizetype end = data.indexOf(QString(), start);
    return data.mid(start + 1, end - start - 1);
}
} // namespace

// Fails when a form changed and lang/builtin/English.lan was not regenerated
// (run varnelo-lang-harvest and commit the pack).
TEST(EnglishPack, FormSectionsAreTheHarvestOfTheForms)
{
    // The settings store is released before and after harvesting, so the harvest sees none left by
    // earlier tests and leaves none behind.
    ReleaseSettingsStore();
    TKvMultiLangData harvested;
    QString error;
    ASSERT_TRUE(HarvestLanguageForms(LanguageForms(), harvested, error)) << error.toStdString();
    ReleaseSettingsStore();

    TKvMultiLangLan builtIn;
    builtIn.LoadFromBytes(BuiltInEnglishPack());
    QStringList packForms;
    for (const QString& section : builtIn.Sections())
        if (!TKvMultiLangLan::IsFixedSection(section))
            packForms.append(section);
    QStringList forms;
    for (const TKvLanguageForm& form : LanguageForms())
        forms.append(form.ClassName);
    // Both lists are sorted because only the set of names matters, not the order of forms or of
    // pack sections.
    std::sort(packForms.begin(), packForms.end());
    std::sort(forms.begin(), forms.end());
    EXPECT_EQ(packForms, forms) << "the forms and the pack's form sections differ: run varnelo-lang-harvest";
    for (const QString& form : forms)
        EXPECT_EQ(SectionLines(builtIn, form), SectionLines(harvested.CurrentPack(), form))
            << "[" << form.toStdString() << "] is stale: run varnelo-lang-harvest";
}

TEST(EnglishPack, StoredInCanonicalOrder)
{
    TKvMultiLangLan pack;
    pack.LoadFromBytes(BuiltInEnglishPack());
    const QStringList before = pack.Data();
    pack.SortData();
    // Re-sorting a freshly loaded pack must change nothing, which shows the stored bytes are
    // already in canonical order.
    EXPECT_EQ(pack.Data(), before);
    EXPECT_EQ(pack.Sections().mid(0, 3), QStringList({"SkinRes", "LibRes", "AppRes"}));
}

TEST(KvMessageDialog, ShowsTheRequestAndReportsTheAnswer)
{
    TKvMessageRequest request;
    request.Text = QStringLiteral("Exit anyway?");
    request.Caption = QStringLiteral("Varnelo");
    request.Kind = EKvMsgDlgType::Confirmation;
    request.Buttons = KMbOK | KMbCancel;
    request.CaptionOK = QStringLiteral("Gut");
    request.CaptionCancel = QStringLiteral("Abbrechen");
    request.ShowCheckBox = true;
    request.CheckBoxCaption = QStringLiteral("Nicht mehr zeigen");

    const auto box = BuildKvMessageBox(nullptr, request);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Varnelo"));
    EXPECT_EQ(box->text(), QStringLiteral("Exit anyway?"));
    // The Confirmation kind is shown with the Question icon.
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    QStringList captions;
    for (QAbstractButton* b : box->buttons())
        captions.append(b->text());
    // Button order in a QMessageBox follows the platform style, so captions are sorted before
    // comparing.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, QStringList({"Abbrechen", "Gut"}));
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), QStringLiteral("Nicht mehr zeigen"));

    const struct
    {
        const char* button; // nullptr: closed without a button
        bool tick;
        int result;
    } rows[] = {{"Gut", true, KMrOK}, {"Abbrechen", false, KMrCancel}, {nullptr, true, KMrCancel}};
    for (const auto& row : rows) {
        QAbstractButton* clicked = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (row.button && b->text() == QString::fromLatin1(row.button))
                clicked = b;
        // The same box serves every row, so the tick is set anew each time.
        box->checkBox()->setChecked(row.tick);
        const TKvMessageAnswer answer = KvMessageBoxAnswer(*box, clicked);
        EXPECT_EQ(answer.Result, row.result) << (row.button ? row.button : "closed");
        EXPECT_EQ(answer.Checked, row.tick) << (row.button ? row.button : "closed");
    }

    request.Buttons = KMbYes | KMbNo;
    request.ShowCheckBox = false;
    const auto yesNo = BuildKvMessageBox(nullptr, request);
    EXPECT_EQ(yesNo->checkBox(), nullptr);
    // With Yes and No and no click the answer is KMrNo; the default button is the Yes button.
    EXPECT_EQ(KvMessageBoxAnswer(*yesNo, nullptr).Result, KMrNo);
    EXPECT_EQ(KvMessageBoxAnswer(*yesNo, yesNo->defaultButton()).Result, KMrYes);

    // A song title with markup in a message stays text.
    request.Text = QStringLiteral("<img src=x> <b>Song</b> already exists");
    // Plain text format keeps markup in the message from being rendered.
    EXPECT_EQ(BuildKvMessageBox(nullptr, request)->textFormat(), Qt::PlainText);
}

TEST(KvMessageDialog, ModalShowingEndsWithTheClickedButton)
{
    TKvMessageRequest request;
    request.Text = QStringLiteral("Please enter the keyword.");
    request.Buttons = KMbOK;
    request.CaptionOK = QStringLiteral("OK");
    // The test's hand on the mouse: click the button as soon as the box is up.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->buttons().first()->click();
    });
    EXPECT_EQ(ShowKvMessageDialog(nullptr, request).Result, KMrOK);
}
