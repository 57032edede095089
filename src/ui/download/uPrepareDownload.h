#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "common/SongSpan.h"
#include "download/LibraryHistory.h"
#include "search/uUrlInfo.h"

namespace Ui
{
class frmPrepareDownload;
}
class QComboBox;
class QTimer;
class TKvMultiLangData;

// "Download MP3": proposes the file name and tags of a song, lets the user choose the
// folder, artist, album and bitrate, and remembers the choices. The main window reads
// the fields after an accepted modal run.
class TfrmPrepareDownload final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPrepareDownload(QWidget* parent = nullptr, TKvMultiLangData* languageData = nullptr);
    ~TfrmPrepareDownload() override;
    Q_DISABLE_COPY_MOVE(TfrmPrepareDownload)

    void SetInfo(const TUrlInfo& aInfo);
    // The song is in the library history: the dialog says where and when it was saved,
    // offers to open the file while it is there, and OK becomes "Download again".
    void SetLibraryEntry(const TLibraryEntry& entry);
    // The title found while the dialog is open replaces the one standing in for it, unless
    // the user has typed a title of their own.
    void TitleResolved(const QString& title);
    QString GetSaveToFullPath(const QString& aTempExtName) const;
    // kbit/s of the chosen list entry.
    int Bitrate() const;
    // The record as the user confirmed it: title, artist, album, the save path of the MP3
    // file, the bitrate and the part of the song from the fields.
    TUrlInfo ConfirmedInfo() const;
    void Load();
    void Save();
    void ShowTagEdit(bool Value);

    Ui::frmPrepareDownload* Form() const { return FUi.get(); }
    QTimer* tmHint() const { return FTmHint; }

    // The folder picker (folder to start in, title) → the chosen folder, empty when
    // cancelled; tests replace it.
    std::function<QString(const QString& folder, const QString& title)> BrowseFolder;
    // Opens a file with the desktop's handler; tests replace it.
    std::function<void(const QString& path)> OpenPath;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetTagRowsVisible(bool visible);
    // The start and end fields against the song's known length.
    TSpanReading ReadSpan() const;
    // From the name template of Options, unless the user has typed a file name.
    void ProposeFileName(const QString& title);
    void ShowHint();
    void btnBrowseClick();
    void btnDownloadClick();
    void AddClearEntry(QComboBox* box);
    void RecentActivated(QComboBox* box, int index);
    void FillRecent(QComboBox* box, const QStringList& items);

    std::unique_ptr<Ui::frmPrepareDownload> FUi;
    QTimer* FTmHint;
    TUrlInfo FInfo;
    QString FLibraryPath;
    bool FFileNameModified = false;
    bool FTitleModified = false;
    bool FTagEditShown = false;
};
