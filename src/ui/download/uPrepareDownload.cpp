/*
 * A modal dialog that prepares one song download. The constructor loads the stored choices and
 * starts the hint timer. SetInfo, TitleResolved and SetLibraryEntry then fill in the song. Until
 * the user types a file name, each change of title, artist or album proposes a new name from the
 * stored template. On Download the fields are checked in turn, and the dialog is accepted only
 * once the save folder can be prepared. Every way of closing passes through done, which saves the
 * folder, bitrate and recent lists, so a cancelled run keeps the choices too.
 */
#include "ui/download/uPrepareDownload.h"

#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include "app/uPrepareDownloadRules.h"
#include "common/SongSpan.h"
#include "common/SystemFunctions.h"
#include "common/TextFunctions.h"
#include "framework/KvEngine.h"
#include "framework/KvMessages.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "ui/framework/DesktopFunctions.h"
#include "ui_uPrepareDownload.h"

namespace
{
// The fixed size with the tag rows hidden. Showing the tag rows adds KTagEditHeight and the
// library line adds KLibraryHeight, so with both the dialog is 508 by 256 + 90 + 44 = 390.
constexpr int KFormWidth = 508;
constexpr int KFormHeight = 256;
constexpr int KTagEditHeight = 90;
constexpr int KLibraryHeight = 44;
// Milliseconds: the hint waits 500 ms after the timer starts, then stays for 5000 ms. KHintOffset
// is taken from the title field's top-left corner.
constexpr int KHintDelay = 500;
constexpr int KHintDuration = 5000;
const QPoint KHintOffset(20, 33);

// The last item of the artist and album lists; choosing it empties that list, and Save removes it
// before storing.
QString ClearEntry()
{
    return AppString(QStringLiteral("Text.ClearRecent"));
}

// The list items in order; the combo box's edit text is not included unless it is also an item.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}
} // namespace

TfrmPrepareDownload::TfrmPrepareDownload(QWidget* parent, TKvMultiLangData* languageData)
    : QDialog(parent), FUi(std::make_unique<Ui::frmPrepareDownload>()), FTmHint(new QTimer(this))
{
    FUi->setupUi(this);
    // The hidden chw label only carries the hint text for ShowHint. lblLibrary and btnOpen appear
    // when SetLibraryEntry is called.
    FUi->cbAutoRename->hide();
    FUi->chw->hide();
    FUi->lblLibrary->hide();
    FUi->btnOpen->hide();
    // The two labels act as links: a left-button release on them is caught in eventFilter.
    for (QLabel* link : {FUi->btnShowTagEdit, FUi->btnHideTagEdit}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setProperty("link", true);
        link->installEventFilter(this);
    }
    // Default actions; the header lets tests replace them.
    BrowseFolder = [this](const QString& folder, const QString& title) { return BrowseForFolder(this, folder, title); };
    OpenPath = [this](const QString& path) { ShellOpenAppFile(this, path, QString()); };

    // textEdited fires only for typing, not for setText, so these flags mark the user's own edits
    // and stop later proposals or resolved titles from overwriting them.
    connect(FUi->edtFileName, &QLineEdit::textEdited, this, [this] { FFileNameModified = true; });
    connect(FUi->edtTitle, &QLineEdit::textEdited, this, [this] { FTitleModified = true; });
    // textChanged also fires for programmatic setText, so SetInfo and TitleResolved re-propose the
    // file name through this connection.
    connect(FUi->edtTitle, &QLineEdit::textChanged, this, &TfrmPrepareDownload::ProposeFileName);
    for (QComboBox* box : {FUi->cbArtist, FUi->cbAlbum})
        connect(box, &QComboBox::editTextChanged, this, [this] { ProposeFileName(FUi->edtTitle->text()); });
    for (QComboBox* box : {FUi->cbArtist, FUi->cbAlbum})
        connect(box, &QComboBox::activated, this, [this, box](int index) { RecentActivated(box, index); });
    // Editing either time clears the refusal message left by the last Download attempt.
    for (QLineEdit* time : {FUi->edtStart, FUi->edtEnd})
        connect(time, &QLineEdit::textEdited, FUi->lblSpanReason, &QLabel::clear);
    connect(FUi->btnBrowse, &QPushButton::clicked, this, &TfrmPrepareDownload::btnBrowseClick);
    connect(FUi->btnDownload, &QPushButton::clicked, this, &TfrmPrepareDownload::btnDownloadClick);
    connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FUi->btnOpen, &QPushButton::clicked, this, [this] { OpenPath(FLibraryPath); });

    FTmHint->setObjectName(QStringLiteral("tmHint"));
    FTmHint->setSingleShot(true);
    FTmHint->setInterval(KHintDelay);
    connect(FTmHint, &QTimer::timeout, this, &TfrmPrepareDownload::ShowHint);

    // The tag rows start hidden; Load shows them with their height when stored so.
    SetTagRowsVisible(false);
    // The base size is set before Load, because ShowTagEdit(true) in Load grows it by
    // KTagEditHeight.
    setFixedSize(KFormWidth, KFormHeight);

    // The language object is a child of the dialog; it loads texts only when language data is
    // given.
    auto* language = new TKvMultiLang(this);
    if (languageData) {
        language->SetLanguageData(languageData);
        language->Loaded();
    }
    Load();
    // Load fills the combo boxes, which can propose a file name; the flag is reset so the name
    // still counts as proposed.
    FFileNameModified = false;
    FTmHint->start();
}

TfrmPrepareDownload::~TfrmPrepareDownload() = default;

void TfrmPrepareDownload::Load()
{
    TKvSettings& settings = SettingsStore();
    const QString saveTo = settings.GetSettingString(QStringLiteral("MusicSaveTo"));
    FUi->cbAutoRename->setChecked(settings.GetSettingBool(QStringLiteral("AutoRename")));
    // The stored bitrate is a list index and goes through ValidBitrateIndex before use.
    FUi->cbbRate->setCurrentIndex(ValidBitrateIndex(settings.GetSettingInteger(QStringLiteral("MusicBitrate"))));
    FUi->cbSaveto->clear();
    FUi->cbSaveto->addItems(LoadRecentList(settings, QStringLiteral("SaveTo")));
    // With no stored folder, the shell's Desktop folder is proposed.
    FUi->cbSaveto->setEditText(saveTo.isEmpty() ? GetShellFolder(QStringLiteral("Desktop")) : saveTo);
    FillRecent(FUi->cbArtist, LoadRecentList(settings, QStringLiteral("Artist")));
    FillRecent(FUi->cbAlbum, LoadRecentList(settings, QStringLiteral("Album")));
    // ShowTagEdit writes the setting back and grows the dialog when the rows are shown.
    ShowTagEdit(settings.GetSettingBool(QStringLiteral("ShowMp3TagEdit")));
}

void TfrmPrepareDownload::Save()
{
    TKvSettings& settings = SettingsStore();
    const QString clear = ClearEntry();
    settings.SetSettingstring(QStringLiteral("MusicSaveTo"), FUi->cbSaveto->currentText());
    settings.SetSettingBool(QStringLiteral("AutoRename"), FUi->cbAutoRename->isChecked());
    settings.SetSettingInteger(QStringLiteral("MusicBitrate"), FUi->cbbRate->currentIndex());
    SaveRecentList(settings, QStringLiteral("SaveTo"), Items(FUi->cbSaveto));
    // The clear entry is removed from each list before the current text is added, so it is not
    // stored as a value.
    for (const auto& [box, name] : {std::pair{FUi->cbArtist, "Artist"}, std::pair{FUi->cbAlbum, "Album"}}) {
        QStringList items = Items(box);
        items.removeAll(clear);
        SaveRecentList(settings, QLatin1String(name), AddRecent(items, box->currentText(), clear));
    }
}

void TfrmPrepareDownload::SetInfo(const TUrlInfo& aInfo)
{
    FInfo = aInfo;
    const QString title = DownloadTitle(aInfo.Title);
    // A title longer than KMaxTitleLength cannot fit the field, so the tag rows are shown and the
    // hint timer restarts to point this out.
    if (title.size() > KMaxTitleLength) {
        FTmHint->start();
        ShowTagEdit(true);
    }
    // setText proposes a name from the cut title through textChanged; the next line then replaces
    // it with one from the whole title, so this order matters.
    FUi->edtTitle->setText(LeftChars(title, KMaxTitleLength));
    // The file name takes the whole title, which the title field may cut.
    ProposeFileName(title);
}

void TfrmPrepareDownload::SetLibraryEntry(const TLibraryEntry& entry)
{
    const QString date = ShortLocalDateTime(entry.Record.Date);
    const QString text =
        AppString(entry.FileExists ? QStringLiteral("Library.SavedAt") : QStringLiteral("Library.SavedGone"));
    FUi->lblLibrary->setText(text.arg(date, entry.Record.Path));
    FLibraryPath = entry.Record.Path;
    FUi->btnOpen->setVisible(entry.FileExists);
    FUi->btnDownload->setText(AppString(QStringLiteral("Library.DownloadAgain")));
    // The size grows only on the first call, while the label is still hidden, so repeated calls do
    // not stretch the dialog.
    if (FUi->lblLibrary->isHidden()) {
        FUi->lblLibrary->show();
        setFixedSize(KFormWidth, height() + KLibraryHeight);
    }
}

void TfrmPrepareDownload::TitleResolved(const QString& title)
{
    // A title the user typed, or an empty one, leaves the field alone.
    if (FTitleModified || title.isEmpty())
        return;
    // FInfo keeps the full title, while the field gets it cut to KMaxTitleLength and proposes a
    // file name from that.
    FInfo.Title = title;
    FUi->edtTitle->setText(LeftChars(DownloadTitle(title), KMaxTitleLength));
}

QString TfrmPrepareDownload::GetSaveToFullPath(const QString& aTempExtName) const
{
    return SaveToFullPath(FUi->cbSaveto->currentText(), FUi->edtFileName->text(), aTempExtName);
}

TUrlInfo TfrmPrepareDownload::ConfirmedInfo() const
{
    TUrlInfo info = FInfo;
    // The title comes from the field, so it may be the cut one. The span is read again here; after
    // an accepted run btnDownloadClick has already refused any unreadable span.
    info.Title = FUi->edtTitle->text();
    info.Artist = FUi->cbArtist->currentText();
    info.Album = FUi->cbAlbum->currentText();
    info.SavePath = GetSaveToFullPath(QStringLiteral(".mp3"));
    info.Bitrate = Bitrate();
    info.Span = ReadSpan().Span;
    return info;
}

TSpanReading TfrmPrepareDownload::ReadSpan() const
{
    // Long is widened to 64 bits before it is multiplied by 1000, so a large value cannot overflow
    // an int.
    return ReadSongSpan(FUi->edtStart->text(), FUi->edtEnd->text(), static_cast<qint64>(FInfo.Long) * 1000);
}

int TfrmPrepareDownload::Bitrate() const
{
    return BitrateOfIndex(FUi->cbbRate->currentIndex());
}

void TfrmPrepareDownload::ShowTagEdit(bool Value)
{
    // The setting and the rows are updated on every call, but the height changes only when the
    // state flips. For example, show, show, hide goes 256 → 346 → 346 → 256.
    SettingsStore().SetSettingBool(QStringLiteral("ShowMp3TagEdit"), Value);
    SetTagRowsVisible(Value);
    if (Value == FTagEditShown)
        return;
    FTagEditShown = Value;
    setFixedSize(KFormWidth, height() + (Value ? KTagEditHeight : -KTagEditHeight));
}

void TfrmPrepareDownload::SetTagRowsVisible(bool visible)
{
    FUi->btnShowTagEdit->setVisible(!visible);
    FUi->btnHideTagEdit->setVisible(visible);
    for (QWidget* row : std::initializer_list<QWidget*>{FUi->lblTitle, FUi->edtTitle, FUi->lblArtist, FUi->cbArtist,
                                                        FUi->lblAlbum, FUi->cbAlbum})
        row->setVisible(visible);
}

void TfrmPrepareDownload::ProposeFileName(const QString& title)
{
    // The fourth template field is left empty here.
    if (!FFileNameModified)
        FUi->edtFileName->setText(
            ProposedFileName(StoredNameTemplate(SettingsStore()),
                             {title, FUi->cbArtist->currentText(), FUi->cbAlbum->currentText(), {}}));
}

void TfrmPrepareDownload::ShowHint()
{
    FTmHint->stop();
    // The tooltip's text comes from the hidden chw label and appears only when FileNameNeedsHint
    // accepts the current file name.
    if (FileNameNeedsHint(FUi->edtFileName->text()))
        QToolTip::showText(FUi->edtTitle->mapToGlobal(KHintOffset), FUi->chw->text(), this, QRect(), KHintDuration);
}

void TfrmPrepareDownload::FillRecent(QComboBox* box, const QStringList& items)
{
    // The edit text is kept across clear() and addItems(), which would otherwise replace it.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    AddClearEntry(box);
    box->setEditText(text);
}

// An empty list offers nothing to clear, so it stays empty.
void TfrmPrepareDownload::AddClearEntry(QComboBox* box)
{
    const QString clear = ClearEntry();
    // The check on the last item keeps a second clear entry from being added.
    if (box->count() > 0 && box->itemText(box->count() - 1) != clear)
        box->addItem(clear);
}

void TfrmPrepareDownload::RecentActivated(QComboBox* box, int index)
{
    // Items other than the clear entry are taken as normal choices. Choosing the clear entry
    // empties the list and the text, and no clear entry returns until the list is filled again.
    if (index < 0 || box->itemText(index) != ClearEntry())
        return;
    box->clear();
    box->setEditText(QString());
}

void TfrmPrepareDownload::btnBrowseClick()
{
    const QString current = FUi->cbSaveto->currentText();
    const QString folder = BrowseFolder(current, QStringLiteral("Save to"));
    // A cancelled picker or the same folder leaves the list as it is.
    if (folder.isEmpty() || folder == current)
        return;
    const QStringList items = AddRecent(Items(FUi->cbSaveto), folder, QString());
    FUi->cbSaveto->clear();
    FUi->cbSaveto->addItems(items);
    // The first item of the rebuilt list becomes the current folder.
    FUi->cbSaveto->setCurrentIndex(0);
}

void TfrmPrepareDownload::btnDownloadClick()
{
    // The checks run in order: file name, folder, span, then preparing the folder. The first
    // failure moves focus to its field and keeps the dialog open.
    if (FUi->edtFileName->text().isEmpty()) {
        FUi->edtFileName->setFocus();
        return;
    }
    if (FUi->cbSaveto->currentText().isEmpty()) {
        FUi->cbSaveto->setFocus();
        return;
    }
    if (const ESpanRefusal refusal = ReadSpan().Refusal; refusal != ESpanRefusal::None) {
        FUi->lblSpanReason->setText(SpanRefusalText(refusal, &AppString));
        // Refusals about the start focus the start field; every other refusal focuses the end
        // field.
        const bool atStart = refusal == ESpanRefusal::StartUnreadable || refusal == ESpanRefusal::StartBeyondLength;
        (atStart ? FUi->edtStart : FUi->edtEnd)->setFocus();
        return;
    }
    if (PrepareSaveFolder(FUi->cbSaveto->currentText())) {
        accept();
        return;
    }
    // Without an engine, no message is shown, but focus still returns to the folder field.
    if (TKvEngine* engine = TKvEngine::AppEngine())
        engine->ShowMessage(KvMsg::DirNotExists);
    FUi->cbSaveto->setFocus();
}

void TfrmPrepareDownload::done(int result)
{
    // Accept, Cancel, Escape and the window's close all end here, so the choices are saved
    // whichever way the dialog closes.
    Save();
    QDialog::done(result);
}

bool TfrmPrepareDownload::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == FUi->btnShowTagEdit || watched == FUi->btnHideTagEdit) {
            // The "show" link shows the tag rows and the "hide" link hides them; the release is
            // consumed.
            ShowTagEdit(watched == FUi->btnShowTagEdit);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
