#pragma once

#include <functional>
#include <memory>

#include <QWidget>

namespace Ui
{
class frmDownloadList;
}
class QAction;
class QMenu;
class QTableView;
class TDownloadListModel;
class TTaskSession;

// The main window's list actions as the list frame uses them (context menu, enabling).
struct TDownloadListActions
{
    QAction* OpenFile = nullptr;
    QAction* OpenContainingFolder = nullptr;
    QAction* Restart = nullptr;
    QAction* RemoveTask = nullptr;
    QAction* MoveUp = nullptr;
    QAction* MoveDown = nullptr;
    QAction* ClearFinishedTask = nullptr;
    QAction* ClearAll = nullptr;
};

// The list of download tasks: title, save location, length and status of each, a picture
// by its state, a context menu of the main window's list actions, which it enables by the
// selected task's state. A double click opens a finished file.
class TfrmDownloadList final : public QWidget
{
    Q_OBJECT

public:
    // appString gives the language's status texts.
    TfrmDownloadList(TTaskSession& session, std::function<QString(const QString& name)> appString,
                     QWidget* parent = nullptr);
    ~TfrmDownloadList() override;
    Q_DISABLE_COPY_MOVE(TfrmDownloadList)

    void SetActions(const TDownloadListActions& actions);
    TDownloadListModel* Model() const { return FModel; }
    QTableView* lvDL() const;
    QMenu* pmDL() const { return FPopup; }

    // The rows follow the session by themselves; this enables the actions again (CheckAct).
    void RefreshList();
    void CheckAct();
    // The selected row, -1 without one.
    int SelectedRow() const;
    void SelectRow(int row);
    // The first task whose save path is exactly aFileName; -1 when none.
    int GetIdxBySavePath(const QString& aFileName) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::frmDownloadList> FUi;
    TTaskSession& FSession;
    TDownloadListModel* FModel;
    TDownloadListActions FActions;
    QMenu* FPopup;
};
