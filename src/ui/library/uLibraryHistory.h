#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "download/LibraryHistory.h"

namespace Ui
{
class frmLibraryHistory;
}
class QSortFilterProxyModel;
class TKvMultiLangData;
class TLibraryHistoryModel;

// Tools > History: the songs the program (and varnelo-cli) wrote, newest first, with a search
// box that filters as you type. "Open" and "Show in folder" hand the file or its folder to the
// desktop; "Forget" removes the record from the history, never the file.
class TfrmLibraryHistory final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLibraryHistory(const QString& historyFile, QWidget* parent = nullptr,
                                TKvMultiLangData* languageData = nullptr);
    ~TfrmLibraryHistory() override;
    Q_DISABLE_COPY_MOVE(TfrmLibraryHistory)

    Ui::frmLibraryHistory* Form() const { return FUi.get(); }
    // Reads the history file again.
    void Reload();
    // The record of the selected row; nullptr when none is selected.
    const TLibraryRecord* SelectedRecord() const;

    // Opens a file or a folder with the desktop's handler; tests replace it.
    std::function<void(const QString& path)> OpenPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectionChanged();
    void OpenSelected();
    void ShowSelectedInFolder();
    void ForgetSelected();

    std::unique_ptr<Ui::frmLibraryHistory> FUi;
    TLibraryHistory FHistory;
    TLibraryHistoryModel* FModel;
    QSortFilterProxyModel* FFilter;
};
