/*
 * A dialog listing the library history: the records of TLibraryHistory are fed into a model and
 * shown through a case-insensitive filter proxy. Every selection, search and reload ends in
 * SelectionChanged, which enables the buttons for the selected record. Rows seen in the view
 * belong to the proxy and must be mapped to the model before a record is read. Forgetting a record
 * writes the history file, then reloads it and moves the selection on.
 */
#include "ui/library/uLibraryHistory.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>

#include "app/LibraryHistoryModel.h"
#include "framework/KvMultiLang.h"
#include "ui/framework/DesktopFunctions.h"
#include "ui_uLibraryHistory.h"

namespace
{
constexpr int KMinWidth = 500;
constexpr int KMinHeight = 300;
constexpr int KDefaultWidth = 640;
constexpr int KDefaultHeight = 420;
} // namespace

TfrmLibraryHistory::TfrmLibraryHistory(const QString& historyFile, QWidget* parent, TKvMultiLangData* languageData)
    : QDialog(parent), FUi(std::make_unique<Ui::frmLibraryHistory>()), FHistory(historyFile),
      FModel(new TLibraryHistoryModel(this)), FFilter(new QSortFilterProxyModel(this))
{
    FUi->setupUi(this);
    FUi->lblProblem->hide();
    // The default handler; tests replace it after construction.
    OpenPath = [this](const QString& path) { ShellOpenAppFile(this, path, QString()); };

    FFilter->setSourceModel(FModel);
    // The filter matches KSearchRole data, not the displayed text.
    FFilter->setFilterRole(TLibraryHistoryModel::KSearchRole);
    FFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTableView* view = FUi->tvHistory;
    view->setModel(FFilter);
    view->verticalHeader()->hide();
    // The date keeps its width; the texts share the rest, so no column goes out of sight.
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(TLibraryHistoryModel::KDate, QHeaderView::ResizeToContents);

    connect(FUi->edtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        FFilter->setFilterFixedString(text.trimmed());
        // A new filter can hide the selected row, so the buttons are checked again.
        SelectionChanged();
    });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmLibraryHistory::SelectionChanged);
    connect(view, &QAbstractItemView::activated, this, &TfrmLibraryHistory::OpenSelected);
    connect(FUi->btnOpen, &QPushButton::clicked, this, &TfrmLibraryHistory::OpenSelected);
    connect(FUi->btnShowInFolder, &QPushButton::clicked, this, &TfrmLibraryHistory::ShowSelectedInFolder);
    connect(FUi->btnForget, &QPushButton::clicked, this, &TfrmLibraryHistory::ForgetSelected);
    connect(FUi->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The filters feed eventFilter: Down in the search box and Delete in the table.
    FUi->edtSearch->installEventFilter(this);
    view->installEventFilter(this);

    auto* language = new TKvMultiLang(this);
    if (languageData) {
        language->SetLanguageData(languageData);
        language->Loaded();
    }
    setMinimumSize(KMinWidth, KMinHeight);
    resize(KDefaultWidth, KDefaultHeight);
    Reload();
}

TfrmLibraryHistory::~TfrmLibraryHistory() = default;

void TfrmLibraryHistory::Reload()
{
    FModel->SetRecords(FHistory.Load().Records);
    SelectionChanged();
}

const TLibraryRecord* TfrmLibraryHistory::SelectedRecord() const
{
    const QModelIndexList rows = FUi->tvHistory->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // The view's rows are proxy rows. Without mapToSource, a filtered list would return the wrong
    // record.
    return &FModel->Record(FFilter->mapToSource(rows.first()).row());
}

void TfrmLibraryHistory::SelectionChanged()
{
    const TLibraryRecord* record = SelectedRecord();
    // Open and Show in folder need the file to exist; Forget only needs a record, so entries for
    // deleted files can still be removed.
    const bool exists = record && QFileInfo(record->Path).isFile();
    FUi->btnOpen->setEnabled(exists);
    FUi->btnShowInFolder->setEnabled(exists);
    FUi->btnForget->setEnabled(record != nullptr);
}

void TfrmLibraryHistory::OpenSelected()
{
    if (const TLibraryRecord* record = SelectedRecord(); record && QFileInfo(record->Path).isFile())
        OpenPath(record->Path);
}

void TfrmLibraryHistory::ShowSelectedInFolder()
{
    if (const TLibraryRecord* record = SelectedRecord())
        OpenPath(QFileInfo(record->Path).absolutePath());
}

void TfrmLibraryHistory::ForgetSelected()
{
    const TLibraryRecord* selected = SelectedRecord();
    if (!selected)
        return;
    // The record is copied because Reload replaces the model's records and leaves the pointer
    // dangling.
    const TLibraryRecord record = *selected;
    // The row is a proxy row, the same kind selectRow uses below.
    const int row = FUi->tvHistory->selectionModel()->selectedRows().first().row();
    // On failure the list is left as it was and the reason is shown.
    if (!FHistory.Forget(record)) {
        FUi->lblProblem->setText(FHistory.ErrorText());
        FUi->lblProblem->show();
        return;
    }
    FUi->lblProblem->hide();
    Reload();
    // The next song takes the place, so the keys can go on forgetting.
    if (const int rows = FFilter->rowCount(); rows > 0)
        FUi->tvHistory->selectRow(std::min(row, rows - 1));
}

bool TfrmLibraryHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Down with matches moves into the table and selects the first row only when nothing is
        // selected yet.
        if (watched == FUi->edtSearch && key == Qt::Key_Down && FFilter->rowCount() > 0) {
            FUi->tvHistory->setFocus();
            if (!SelectedRecord())
                FUi->tvHistory->selectRow(0);
            // Returning true consumes the key, so neither widget handles it too.
            return true;
        }
        if (watched == FUi->tvHistory && key == Qt::Key_Delete) {
            ForgetSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
