/*
 * Presents the task session's downloads as a Qt table model. It offers title, save location,
 * length and status columns, plus picture and progress roles, tooltips and accessible text. The
 * session's insert, remove, move and reset signals are mirrored into Qt's begin/end pairs, and
 * FRowCount is updated only at each end, so the view never sees a count ahead of its
 * notifications. Row changes collect in FChangedRows and go out as one dataChanged span when
 * FBatch fires or before a structural change. FTick re-marks downloading and retry-waiting rows so
 * speeds and countdowns refresh, and stops itself once none is left.
 */
#include "app/uDownloadListModel.h"

#include <algorithm>

#include "convert/ConversionError.h"
#include "download/TaskStatusText.h"

namespace
{
// Negative lengths show as "00:00" and there is no hours field. For example, 125 gives "02:05" and
// 3725 gives "62:05".
QString LengthText(int seconds)
{
    const int total = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QChar(u'0')).arg(total % 60, 2, 10, QChar(u'0'));
}

int PictureOfState(EDownloadState state)
{
    switch (state) {
    case KBeforeConnecting:
    case KDownloading:
        return 0;
    case KReady:
    case KFailed:
        return 1;
    case KFinished:
        return 2;
    default:
        return -1;
    }
}
} // namespace

// FRowCount starts at the session's count and later changes only in the end handlers below.
TDownloadListModel::TDownloadListModel(const TTaskSession& session,
                                       std::function<QString(const QString& name)> appString, QObject* parent)
    : QAbstractTableModel(parent), FSession(session), FAppString(std::move(appString)), FRowCount(session.Count())
{
    // The rows after a changed place move: their pending repaints go out first.
    connect(&session, &TTaskSession::taskAboutToBeInserted, this, [this](int row) {
        FlushChanges();
        beginInsertRows({}, row, row);
    });
    connect(&session, &TTaskSession::taskInserted, this, [this] {
        // The count is read only now, so rowCount keeps the old value between begin and end, as Qt
        // expects.
        FRowCount = FSession.Count();
        endInsertRows();
    });
    connect(&session, &TTaskSession::taskAboutToBeRemoved, this, [this](int row) {
        FlushChanges();
        beginRemoveRows({}, row, row);
    });
    connect(&session, &TTaskSession::taskRemoved, this, [this] {
        FRowCount = FSession.Count();
        endRemoveRows();
    });
    connect(&session, &TTaskSession::taskAboutToBeMoved, this, [this](int row, int to) {
        FlushChanges();
        // Qt counts the destination before the move: one step down lands before row to + 1.
        beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
    });
    connect(&session, &TTaskSession::taskMoved, this, [this] { endMoveRows(); });
    // Pending rows are dropped rather than flushed, since the reset redraws everything and their
    // numbers no longer apply.
    connect(&session, &TTaskSession::aboutToBeReset, this, [this] {
        beginResetModel();
        FBatch.stop();
        FChangedRows.clear();
    });
    connect(&session, &TTaskSession::reset, this, [this] {
        FRowCount = FSession.Count();
        endResetModel();
    });
    connect(&session, &TTaskSession::taskChanged, this, [this](int row) { TaskChanged(row); });
    // Failures and finishes go through the same batching as ordinary changes.
    connect(&session, &TTaskSession::taskFailed, this, &TDownloadListModel::TaskChanged);
    connect(&session, &TTaskSession::taskFinished, this, &TDownloadListModel::TaskChanged);
    // Single-shot: the first change in a quiet spell starts it, and later changes join the same
    // batch until it fires.
    FBatch.setSingleShot(true);
    FBatch.setInterval(KBatchMilliseconds);
    connect(&FBatch, &QTimer::timeout, this, &TDownloadListModel::FlushChanges);
    // Unlike FBatch this timer repeats; TaskChanged starts it and Tick stops it.
    FTick.setInterval(KTickMilliseconds);
    connect(&FTick, &QTimer::timeout, this, &TDownloadListModel::Tick);
}

int TDownloadListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: an index under a valid parent has no rows.
    return parent.isValid() ? 0 : FRowCount;
}

int TDownloadListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : KColumnCount;
}

QVariant TDownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return FCaptions.Header(section, orientation, role);
}

bool TDownloadListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (!FCaptions.SetHeader(section, orientation, value, role))
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

QVariant TDownloadListModel::data(const QModelIndex& index, int role) const
{
    // Rows at or past FRowCount, or a null task, give an empty value.
    const TDownloadItem* item = index.isValid() && index.row() < FRowCount ? FSession.Task(index.row()) : nullptr;
    if (!item)
        return {};
    if (role == KPictureRole)
        return PictureOf(*item);
    // -1 means no bar. Only a downloading task with some percent, and not converting or
    // conversion-failed, shows one.
    if (role == KProgressRole)
        return item->DownloadState() == KDownloading && item->ProgressPercent > 0 && !HidesProgress(*item)
                   ? item->ProgressPercent
                   : -1;
    if (role == Qt::ToolTipRole)
        return ToolTip(*item);
    if (role == Qt::AccessibleTextRole && index.column() == KTitle)
        return AccessibleText(*item);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case KTitle:
        return item->Record.Title;
    case KSaveLocation:
        return item->Record.SavePath;
    case KLength:
        return LengthText(item->Record.Long);
    case KStatus:
        return StatusText(*item);
    default:
        return {};
    }
}

QString TDownloadListModel::Text(const char* name, const char* english) const
{
    // An empty or missing translation falls back to the English text.
    const QString translated = FAppString ? FAppString(QLatin1String(name)) : QString();
    return translated.isEmpty() ? QString::fromLatin1(english) : translated;
}

QString TDownloadListModel::StatusText(const TDownloadItem& item) const
{
    // Order decides the text. A conversion in progress or failed shows only its word. Converting
    // alongside a download appends to the transfer text. Otherwise a retry countdown comes first,
    // then the transfer figures, else the state word.
    switch (item.Conversion) {
    case EConversionState::Converting:
    case EConversionState::Failed:
        return StateWord(item);
    case EConversionState::Alongside:
        if (item.DownloadState() == KDownloading)
            return TransferStatusText(item) + QStringLiteral(", ") +
                   Text("Status.ConvertingAlongside", "converting alongside");
        break;
    case EConversionState::None:
        break;
    }
    if (item.RetryWait().IsWaiting())
        return RetryWaitText(item.RetryWait(), Text("Status.Retrying", "Retrying in %1 s (try %2 of %3): %4"));
    if (item.DownloadState() == KDownloading)
        return TransferStatusText(item);
    return StateWord(item);
}

QString TDownloadListModel::StateWord(const TDownloadItem& item) const
{
    switch (item.Conversion) {
    case EConversionState::Converting:
        return Text("Status.Converting", "Converting");
    case EConversionState::Failed:
        return Text("Status.ConversionFailed", "Conversion failed");
    case EConversionState::Alongside:
    case EConversionState::None:
        break;
    }
    switch (item.DownloadState()) {
    case KReady:
        return Text("Status.Ready", "Ready");
    case KBeforeConnecting:
        return Text("Status.Connecting", "Connecting");
    case KDownloading:
        return Text("Status.Downloading", "Downloading");
    case KFinished:
        return Text("Status.Finished", "Finished");
    case KFailed:
        return Text("Status.Failed", "Failed");
    default:
        return QString();
    }
}

QString TDownloadListModel::AccessibleText(const TDownloadItem& item) const
{
    const QString state = StateWord(item);
    QStringList parts{item.Record.Title, state};
    const QString status = StatusText(item);
    // The progress, speed or a retry's countdown; a failure is never read without its reason.
    const bool failed = item.DownloadState() == KFailed || item.Conversion == EConversionState::Failed;
    // Example: a failed task reads "Title, Failed, <reason>", while a ready one reads just "Title,
    // Ready".
    const QString detail = status != state ? status : failed ? ToolTip(item) : QString();
    if (!detail.isEmpty())
        parts.append(detail);
    return parts.join(QStringLiteral(", "));
}

QString TDownloadListModel::TransferStatusText(const TDownloadItem& item) const
{
    // When SpeedText gives nothing, the result is the percent if there is one, else the
    // downloading word. Otherwise it is the percent, or the bytes so far, followed by the speed
    // text.
    const TProgressWords words = TProgressWords::FromLanguage(FAppString);
    const QString speed = SpeedText(item.Speed(), item.SecondsLeft(), words);
    if (speed.isEmpty()) {
        if (item.ProgressPercent > 0)
            return QStringLiteral("%1%").arg(item.ProgressPercent);
        return Text("Status.Downloading", "Downloading");
    }
    // Without a length there is no percentage: the bytes so far take its place.
    const QString done =
        item.TotalSize() > 0 ? QStringLiteral("%1%").arg(item.ProgressPercent) : SizeText(item.BytesReaded(), words);
    return done + QStringLiteral(", ") + speed;
}

bool TDownloadListModel::HidesProgress(const TDownloadItem& item) const
{
    // Used by the progress role: converting and conversion-failed rows show no bar, whatever the
    // download percent.
    return item.Conversion == EConversionState::Converting || item.Conversion == EConversionState::Failed;
}

int TDownloadListModel::PictureOf(const TDownloadItem& item) const
{
    // The conversion state comes first: converting shares picture 0 with downloading and a failed
    // conversion shares picture 1 with failure. Only otherwise does the download state decide.
    switch (item.Conversion) {
    case EConversionState::Converting:
        return 0;
    case EConversionState::Failed:
        return 1;
    case EConversionState::Alongside:
    case EConversionState::None:
        break;
    }
    return PictureOfState(item.DownloadState());
}

QString TDownloadListModel::ToolTip(const TDownloadItem& item) const
{
    // "Failed" is never all a user learns: the reason goes with it.
    if (item.Conversion == EConversionState::Failed)
        return ConversionErrorLine(item.ConversionError);
    if (item.DownloadState() == KFailed)
        return item.LastError().Text;
    if (item.RetryWait().IsWaiting())
        return StatusText(item);
    if (item.DownloadState() == KDownloading && item.BytesReaded() > 0)
        return TransferProgressText(item.BytesReaded(), item.TotalSize(), item.Speed(), item.SecondsLeft(),
                                    TProgressWords::FromLanguage(FAppString));
    return item.Record.SavePath;
}

bool TDownloadListModel::IsFileWritten(int row) const
{
    const TDownloadItem* item = row < FRowCount ? FSession.Task(row) : nullptr;
    // An Alongside task that has finished still counts as not written, because only the None
    // conversion state qualifies.
    return item && item->DownloadState() == KFinished && item->Conversion == EConversionState::None;
}

bool TDownloadListModel::IsFailed(int row) const
{
    const TDownloadItem* item = row < FRowCount ? FSession.Task(row) : nullptr;
    return item && (item->DownloadState() == KFailed || item->Conversion == EConversionState::Failed);
}

void TDownloadListModel::TaskChanged(int row)
{
    // Rows outside the current count are ignored.
    if (row < 0 || row >= FRowCount)
        return;
    FChangedRows.insert(row);
    if (!FBatch.isActive())
        FBatch.start();
    // The tick starts only for a live row, so a finished task's last change never starts it.
    if (!FTick.isActive() && IsLive(*FSession.Task(row)))
        FTick.start();
}

bool TDownloadListModel::IsLive(const TDownloadItem& item) const
{
    return item.DownloadState() == KDownloading || item.RetryWait().IsWaiting();
}

void TDownloadListModel::Tick()
{
    // Each live row is re-marked on every tick, which also restarts FBatch. The first pass that
    // finds none stops the tick, and Ticked is emitted on that pass too.
    bool live = false;
    for (int row = 0; row < FRowCount; ++row) {
        if (IsLive(*FSession.Task(row))) {
            live = true;
            TaskChanged(row);
        }
    }
    if (!live)
        FTick.stop();
    emit Ticked();
}

void TDownloadListModel::FlushChanges()
{
    // Stopping the timer first means a flush made before a structural change is not followed by a
    // second, empty one.
    FBatch.stop();
    if (FChangedRows.isEmpty())
        return;
    // One signal for the span of changed rows: the view repaints them together.
    const auto [low, high] = std::minmax_element(FChangedRows.cbegin(), FChangedRows.cend());
    // Everything between the lowest and highest changed row is repainted: rows 2 and 7 repaint 2
    // through 7.
    const int first = *low;
    // The top is clamped to the current count. If every pending row lies past it, first exceeds
    // last and nothing is sent.
    const int last = std::min(*high, FRowCount - 1);
    FChangedRows.clear();
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, KColumnCount - 1));
}
