/*
 * Runs the keyword box, an editable combo box filled from the keyword history with a clear entry
 * added at the end, whose line edit calls OnSearch when Enter is pressed. The clear entry is found
 * by its translated text, so LoadKeywords must run again after a language change, as
 * LanguageChanged does, or activating that entry will not match. This object filters the box's
 * focus events and uses them to turn the placeholder hint off and on.
 */
#include "ui/search/uSearchFrame.h"

#include <QEvent>
#include <QLineEdit>

#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"
#include "search/uKeywordHistory.h"
#include "ui_uSearchFrame.h"

namespace
{
QString AppString(const char* key)
{
    // Without an application engine every looked-up text is empty, so the hint and the clear entry
    // come out blank.
    TKvEngine* engine = TKvEngine::AppEngine();
    return engine ? engine->GetAppString(QString::fromLatin1(key)) : QString();
}
} // namespace

TfrmSearchFrame::TfrmSearchFrame(QWidget* parent) : QWidget(parent), FUi(std::make_unique<Ui::frmSearchFrame>())
{
    FUi->setupUi(this);
    // The box takes the focus for its line edit (its focus proxy).
    FUi->cbKeyword->installEventFilter(this);
    QLineEdit* edit = FUi->cbKeyword->lineEdit();
    // Enter in the line edit searches with the edit text; picking an item from the list does not
    // search, because activated only handles the clear entry.
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (OnSearch)
            OnSearch(Keyword());
    });
    connect(FUi->cbKeyword, &QComboBox::activated, this, &TfrmSearchFrame::cbKeywordActivated);
    new TKvMultiLang(this);
    LoadKeywords();
    ShowHint(true);
}

TfrmSearchFrame::~TfrmSearchFrame() = default;

QComboBox* TfrmSearchFrame::cbKeyword() const
{
    return FUi->cbKeyword;
}

QString TfrmSearchFrame::Keyword() const
{
    return FUi->cbKeyword->currentText();
}

void TfrmSearchFrame::SetKeyword(const QString& aKeyword)
{
    FUi->cbKeyword->setEditText(aKeyword);
}

void TfrmSearchFrame::LoadKeywords()
{
    // Refilling the list must not change what the user typed.
    const QString text = Keyword();
    FUi->cbKeyword->clear();
    FUi->cbKeyword->addItems(LoadKeywordHistory());
    FUi->cbKeyword->addItem(AppString("Text.ClearRecent"));
    FUi->cbKeyword->setEditText(text);
}

void TfrmSearchFrame::SaveKeyword(const QString& aKeyword)
{
    SaveKeywordToHistory(aKeyword);
}

void TfrmSearchFrame::ClearKeyword()
{
    ClearKeywordHistory();
}

void TfrmSearchFrame::LanguageChanged()
{
    LoadKeywords();
    ShowHint(!FUi->cbKeyword->lineEdit()->hasFocus());
}

void TfrmSearchFrame::FocusBox()
{
    FUi->cbKeyword->setFocus(Qt::ShortcutFocusReason);
    FUi->cbKeyword->lineEdit()->selectAll();
}

void TfrmSearchFrame::cbKeywordActivated(int index)
{
    // Only the clear entry acts here, recognised by its current translated text; any other item
    // simply becomes the edit text through the combo box itself.
    if (index < 0 || FUi->cbKeyword->itemText(index) != AppString("Text.ClearRecent"))
        return;
    ClearKeyword();
    LoadKeywords();
    // LoadKeywords restored the edit text, which activating the item had already set to the clear
    // entry's own text; this empties it again.
    FUi->cbKeyword->setEditText(QString());
}

// The hint is a placeholder, so it is never the box's text; it goes while the box has
// the focus, as typing starts there.
void TfrmSearchFrame::ShowHint(bool shown)
{
    FUi->cbKeyword->lineEdit()->setPlaceholderText(shown ? AppString("Text.BlankKeyWord") : QString());
}

bool TfrmSearchFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        ShowHint(false);
    else if (event->type() == QEvent::FocusOut)
        ShowHint(true);
    return QWidget::eventFilter(watched, event);
}
