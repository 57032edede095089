#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/uDownloadListDocking.h"

namespace Ui
{
class frmDownloadListForm;
}
class QAction;
class TSpeedLimitMenu;

// "Download List": the window that holds the list frame, the number of simultaneous tasks,
// the speed limit (a button with its menu), two choices and two buttons. It sticks to an edge of the main window (its
// base) and follows it; dragged away it floats until it is shown again. Where the platform does not let a program place
// its windows, the main window shows it inside its own area instead.
class TfrmDownloadListForm final : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmDownloadListForm(QWidget* parent = nullptr);
    ~TfrmDownloadListForm() override;
    Q_DISABLE_COPY_MOVE(TfrmDownloadListForm)

    Ui::frmDownloadListForm* Form() const { return FUi.get(); }
    // The panel that receives the list frame.
    QWidget* pnlDL() const;

    QWidget* BaseForm() const { return FBaseForm; }
    void SetBaseForm(QWidget* baseForm);
    // Whether the window is a part of its base's area rather than a window of its own.
    void SetEmbedded(bool embedded);
    bool Embedded() const { return FEmbedded; }

    // The base window was moved or resized.
    void BaseFromMove();
    void UpdatePos();
    void UpdateSetting();
    TMagnet Magnet() const { return FMagnet; }

    // The scheduler's limit: shown here, and the user's choice once editing is finished.
    void SetMaxTasks(int maxTasks);
    std::function<void(int maxTasks)> OnMaxTasksChange;
    // The speed limit as it stands now, on its button.
    void ShowSpeedLimit();
    TSpeedLimitMenu* SpeedLimitMenu() const { return FSpeedLimitMenu; }
    // "Remove All" runs the main window's action.
    void SetClearAllAction(QAction* action);
    // "Hide" or the window's close: the main window hides it.
    std::function<void()> OnHide;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadSettings();
    // Where the window is, frame included.
    QRect WindowRect() const;
    void MoveWindowTo(const QPoint& topLeft);

    std::unique_ptr<Ui::frmDownloadListForm> FUi;
    QPointer<QWidget> FBaseForm;
    TMagnet FMagnet;
    bool FUpdatingSetting = false;
    bool FEmbedded = false;
    TSpeedLimitMenu* FSpeedLimitMenu;
};
