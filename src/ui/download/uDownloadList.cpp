/*
 * Shows the task session in a table through TDownloadListModel. A private delegate draws the row
 * pictures and the progress bars, and a context menu holds the main window's list actions.
 * CheckAct works out which actions are enabled from the model, the selected row and the session's
 * count of unfinished tasks. It runs on selection changes, on every structural or data change of
 * the model, before the menu pops up, on a double click and when the list is shown. Until
 * SetActions hands over the actions, CheckAct does nothing and the menu stays empty.
 */
#include "ui/download/uDownloadList.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "app/uDownloadListActions.h"
#include "app/uDownloadListModel.h"
#include "common/FileFunctions.h"
#include "framework/KvMultiLang.h"
#include "ui_uDownloadList.h"

namespace
{
// Starting widths in pixels of the fixed columns; the status column stretches to fill the rest.
constexpr int KTitleWidth = 160;
constexpr int KSaveLocationWidth = 120;
constexpr int KLengthWidth = 64;

// The row pictures by number (running, waiting or failed, finished) and a bar under the
// status of a download in progress.
class TTaskDelegate final : public QStyledItemDelegate
{
public:
    explicit TTaskDelegate(QObject* parent) : QStyledItemDelegate(parent)
    {
        // The load order makes the model's picture number an index: 0 running, 1 waiting or
        // failed, 2 finished.
        for (const char* name : {"task-busy", "task-waiting", "task-finished"})
            FPictures.append(
                QIcon(GetAppPath() + QStringLiteral("res/icons/") + QLatin1String(name) + QStringLiteral(".svg")));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int percent = index.data(TDownloadListModel::KProgressRole).toInt();
        // A negative progress means no bar, so such rows and every other column are painted the
        // ordinary way.
        if (index.column() != TDownloadListModel::KStatus || percent < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row's background and selection first, then the bar with the percentage on it.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // With the text cleared, the item painter draws only the background and the selection; the
        // text goes onto the bar instead.
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        QStyleOptionProgressBar bar;
        // The bar sits 2 px inside the cell on the left and right and 3 px inside at the top and
        // bottom.
        bar.rect = option.rect.adjusted(2, 3, -2, -3);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = percent;
        // One line on the bar: speed and time left may not fit a narrow column.
        bar.text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, bar.rect.width() - 6);
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        bar.state = option.state | QStyle::State_Horizontal;
        bar.palette = option.palette;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != TDownloadListModel::KTitle)
            return;
        const int picture = index.data(TDownloadListModel::KPictureRole).toInt();
        // Only title cells get a picture, and only for a number within the three loaded icons; any
        // other number leaves the cell without decoration.
        if (picture < 0 || picture >= FPictures.size())
            return;
        option->icon = FPictures.at(picture);
        option->decorationSize = QSize(16, 16);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    QList<QIcon> FPictures;
};
} // namespace

TfrmDownloadList::TfrmDownloadList(TTaskSession& session, std::function<QString(const QString& name)> appString,
                                   QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::frmDownloadList>()), FSession(session),
      FModel(new TDownloadListModel(session, std::move(appString), this)), FPopup(new QMenu(this))
{
    FUi->setupUi(this);
    FPopup->setObjectName(QStringLiteral("pmDL"));
    QTableView* view = FUi->lvDL;
    view->setModel(FModel);
    view->setItemDelegate(new TTaskDelegate(view));
    // A row is one text line plus 10 px high, which leaves room for the bar's 3 px insets.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 10);
    view->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The status, with speed, time left or a reason, gets the room the others leave.
    header->setSectionResizeMode(TDownloadListModel::KStatus, QHeaderView::Stretch);
    header->resizeSection(TDownloadListModel::KTitle, KTitleWidth);
    header->resizeSection(TDownloadListModel::KSaveLocation, KSaveLocationWidth);
    header->resizeSection(TDownloadListModel::KLength, KLengthWidth);

    // A change of selection or of any row can change which actions apply, so each of these signals
    // runs CheckAct again.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmDownloadList::CheckAct);
    connect(FModel, &QAbstractItemModel::dataChanged, this, &TfrmDownloadList::CheckAct);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TfrmDownloadList::CheckAct);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TfrmDownloadList::CheckAct);
    connect(FModel, &QAbstractItemModel::rowsMoved, this, &TfrmDownloadList::CheckAct);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TfrmDownloadList::CheckAct);
    // The actions are brought up to date for the current row before the menu opens at the click
    // point, mapped to screen coordinates.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        CheckAct();
        FPopup->popup(view->viewport()->mapToGlobal(at));
    });
    // CheckAct runs first, so OpenFile is disabled when the row does not allow it, and Qt ignores
    // a trigger on an explicitly disabled action.
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        if (FActions.OpenFile) {
            CheckAct();
            FActions.OpenFile->trigger();
        }
    });
    new TKvMultiLang(this);
}

TfrmDownloadList::~TfrmDownloadList() = default;

QTableView* TfrmDownloadList::lvDL() const
{
    return FUi->lvDL;
}

void TfrmDownloadList::SetActions(const TDownloadListActions& actions)
{
    FActions = actions;
    FPopup->clear();
    // The popup is cleared first, so calling this again does not add the entries twice. Every
    // action pointer must be non-null, since RemoveTask is used here and CheckAct uses all of
    // them.
    FPopup->addActions({actions.OpenFile, actions.OpenContainingFolder, actions.Restart, actions.RemoveTask,
                        actions.MoveUp, actions.MoveDown, actions.ClearFinishedTask, actions.ClearAll});
    // Delete removes the selected task while the list has the focus, wherever it is shown.
    actions.RemoveTask->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Added to the view, the action's shortcut works while the view or one of its children has the
    // focus.
    FUi->lvDL->addAction(actions.RemoveTask);
    CheckAct();
}

void TfrmDownloadList::RefreshList()
{
    CheckAct();
}

void TfrmDownloadList::CheckAct()
{
    // OpenFile stands for the whole set: before SetActions nothing is enabled or disabled.
    if (!FActions.OpenFile)
        return;
    const TListActionStates states = ListActionStates(*FModel, SelectedRow(), FSession.UnfinishedCount());
    FActions.OpenFile->setEnabled(states.OpenFile);
    FActions.OpenContainingFolder->setEnabled(states.OpenContainingFolder);
    FActions.Restart->setEnabled(states.Restart);
    FActions.RemoveTask->setEnabled(states.RemoveTask);
    FActions.MoveUp->setEnabled(states.MoveUp);
    FActions.MoveDown->setEnabled(states.MoveDown);
    FActions.ClearFinishedTask->setEnabled(states.ClearFinishedTask);
    FActions.ClearAll->setEnabled(states.ClearAll);
}

int TfrmDownloadList::SelectedRow() const
{
    const QModelIndexList rows = FUi->lvDL->selectionModel()->selectedRows();
    // With several selected rows, the first one the selection model lists counts.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmDownloadList::SelectRow(int row)
{
    FUi->lvDL->selectRow(row);
    CheckAct();
}

int TfrmDownloadList::GetIdxBySavePath(const QString& aFileName) const
{
    // Looks up the task by its save path in the session and converts it to the task's row.
    return FSession.RowOf(FSession.TaskOfSavePath(aFileName));
}

void TfrmDownloadList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the list becomes visible, the action states are worked out again.
    CheckAct();
}
