/*
 * The download list window: a tool window beside the main window, or a widget embedded in it,
 * holding the maximum-tasks field, two option check boxes, the speed limit button and the hide and
 * clear buttons. The check boxes write straight to the settings store, while the maximum-tasks
 * value, Hide and a window close go to the owner through OnMaxTasksChange and OnHide. As a window
 * of its own it keeps a magnet (flag and position) to the base form given by SetBaseForm. Showing
 * docks it to the base. Its own moves re-snap and store the magnet through UpdateSetting, and
 * BaseFromMove brings it along through DockedPosition. FUpdatingSetting keeps the form's own moves
 * from counting as the user's.
 */
#include "ui/download/uDownloadListForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QMoveEvent>

#include "framework/KvEngine.h"
#include "framework/KvMessages.h"
#include "framework/KvMultiLang.h"
#include "framework/KvSettings.h"
#include "framework/KvTransferSettings.h"
#include "ui/download/SpeedLimitMenu.h"
#include "ui_uDownloadListForm.h"

namespace
{
// Settings keys of the stored magnet's flag and position, read back by LoadSettings.
const QString KMagnetFlag = QStringLiteral("DownloadList.MagnetFlag");
const QString KMagnetPos = QStringLiteral("DownloadList.MagnetPos");
const QString KShowListWhenAddTask = QStringLiteral("Settings.ShowListWhenAddTask");
constexpr int KDefaultWidth = 560;
constexpr int KDefaultHeight = 320;
} // namespace

TfrmDownloadListForm::TfrmDownloadListForm(QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::frmDownloadListForm>()), FSpeedLimitMenu(new TSpeedLimitMenu(this))
{
    FUi->setupUi(this);
    // A window of its own beside the main window, without caption buttons: the main window
    // shows and hides it.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(KDefaultWidth, KDefaultHeight);
    LoadSettings();

    connect(FUi->edtMaxTasks, &QSpinBox::valueChanged, this, [this](int value) {
        // Keyboard tracking is off: this comes once editing is finished (or from the arrows),
        // never for the "1" on the way to "10".
        if (OnMaxTasksChange)
            OnMaxTasksChange(value);
    });
    connect(FUi->cbRestart, &QCheckBox::clicked, this, [](bool checked) {
        // This writes the show-again result of the "continue last task" message: 1 when checked, 2
        // when not. LoadSettings checks the box only for 1.
        SettingsStore().SetMessageShowAgainResult(KvMsg::ContinueLastTask.Number, checked ? 1 : 2);
    });
    connect(FUi->cbShowAddTask, &QCheckBox::clicked, this,
            [](bool checked) { SettingsStore().SetSettingBool(KShowListWhenAddTask, checked); });
    connect(FUi->btnHide, &QPushButton::clicked, this, [this] {
        if (OnHide)
            OnHide();
    });
    FUi->btnSpeedLimit->setMenu(FSpeedLimitMenu);
    // After a choice the caption is rebuilt from the stored limit.
    connect(FSpeedLimitMenu, &TSpeedLimitMenu::limitChosen, this, &TfrmDownloadListForm::ShowSpeedLimit);
    auto* language = new TKvMultiLang(this);
    // The pack's empty caption of the button would stand until the next choice otherwise.
    language->OnChangeLanguage = [this] { ShowSpeedLimit(); };
    ShowSpeedLimit();
}

void TfrmDownloadListForm::ShowSpeedLimit()
{
    TKvEngine* engine = TKvEngine::AppEngine();
    const QString limit = TSpeedLimitMenu::LimitText(LimitRateSetting(SettingsStore()));
    // Without an engine the bare limit text is shown; otherwise it is "Limit.Button" with the
    // limit as %1.
    FUi->btnSpeedLimit->setText(engine ? engine->GetAppString(QStringLiteral("Limit.Button")).arg(limit) : limit);
}

TfrmDownloadListForm::~TfrmDownloadListForm() = default;

QWidget* TfrmDownloadListForm::pnlDL() const
{
    return FUi->pnlDL;
}

void TfrmDownloadListForm::LoadSettings()
{
    TKvSettings& settings = SettingsStore();
    FMagnet.Flag = settings.GetSettingInteger(KMagnetFlag);
    FMagnet.Pos = settings.GetSettingInteger(KMagnetPos);
    FUi->cbShowAddTask->setChecked(settings.GetSettingBool(KShowListWhenAddTask));
    FUi->cbRestart->setChecked(settings.GetMessageShowAgainResult(KvMsg::ContinueLastTask.Number) == 1);
}

void TfrmDownloadListForm::SetBaseForm(QWidget* baseForm)
{
    FBaseForm = baseForm;
}

void TfrmDownloadListForm::SetEmbedded(bool embedded)
{
    FEmbedded = embedded;
    // In Qt, changing the flags of a widget reparents and hides it, so the caller has to show it
    // again after this.
    setWindowFlags(embedded ? Qt::Widget : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A separate window keeps at least 400 by 200; embedded, the layout decides.
    setMinimumSize(embedded ? QSize(0, 0) : QSize(400, 200));
}

void TfrmDownloadListForm::SetClearAllAction(QAction* action)
{
    connect(FUi->btnClearAll, &QPushButton::clicked, action, &QAction::trigger);
    // The button follows the action's state (enabled when the list has rows).
    FUi->btnClearAll->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, FUi->btnClearAll,
            [this, action] { FUi->btnClearAll->setEnabled(action->isEnabled()); });
}

void TfrmDownloadListForm::SetMaxTasks(int maxTasks)
{
    // Blocking the signals keeps this set value from coming back to the owner through
    // OnMaxTasksChange.
    const QSignalBlocker quiet(FUi->edtMaxTasks);
    FUi->edtMaxTasks->setValue(maxTasks);
}

QRect TfrmDownloadListForm::WindowRect() const
{
    return frameGeometry();
}

void TfrmDownloadListForm::MoveWindowTo(const QPoint& topLeft)
{
    // While the flag is set, UpdateSetting ignores the move events, so a docking move is not taken
    // as the user dragging the window.
    FUpdatingSetting = true;
    move(topLeft);
    FUpdatingSetting = false;
}

void TfrmDownloadListForm::BaseFromMove()
{
    UpdatePos();
}

void TfrmDownloadListForm::UpdatePos()
{
    // Nothing follows while the form is embedded, has no base or the base is hidden. When
    // DockedPosition gives a place the window moves there; otherwise UpdateSetting checks the
    // current place against the base again.
    if (FEmbedded || !FBaseForm || !FBaseForm->isVisible())
        return;
    if (const auto position = DockedPosition(FBaseForm->frameGeometry(), WindowRect().size(), FMagnet))
        MoveWindowTo(*position);
    else
        UpdateSetting();
}

void TfrmDownloadListForm::UpdateSetting()
{
    if (FEmbedded || FUpdatingSetting || !FBaseForm)
        return;
    const auto snap = SnapToBase(FBaseForm->frameGeometry(), WindowRect());
    if (!snap) {
        FMagnet.Flag = TMagnet::KNone; // floats; the stored place stays for the next start
        return;
    }
    // A snap replaces the magnet and stores both of its parts, then moves the window only when the
    // snapped place differs from where the window stands.
    FMagnet = snap->Magnet;
    TKvSettings& settings = SettingsStore();
    settings.SetSettingInteger(KMagnetFlag, FMagnet.Flag);
    settings.SetSettingInteger(KMagnetPos, FMagnet.Pos);
    if (WindowRect().topLeft() != snap->Position)
        MoveWindowTo(snap->Position);
}

void TfrmDownloadListForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (FEmbedded || !FBaseForm)
        return;
    // Every show docks the window to the base's right edge, tops aligned.
    const QRect base = FBaseForm->frameGeometry();
    // A base at (100, 50) that is 800 wide puts the window at (900, 50); UpdateSetting then snaps
    // to that place and stores the magnet.
    MoveWindowTo(QPoint(base.x() + base.width(), base.y()));
    UpdateSetting();
}

void TfrmDownloadListForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Moves of a hidden window, such as those made while it is set up, leave the magnet as it is.
    if (isVisible())
        UpdateSetting();
}

void TfrmDownloadListForm::closeEvent(QCloseEvent* event)
{
    // The window manager's close hides it through the main window, like "Hide".
    event->ignore();
    // Without OnHide the close is still ignored, and the window stays open.
    if (OnHide)
        OnHide();
}
