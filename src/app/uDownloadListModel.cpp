#include "app/uDownloadListModel.h"

#include <algorithm>

#include "download/DownloadList.h"

namespace
{
QString LengthText(const QString& seconds)
{
    bool ok = false;
    const int total = std::max(0, seconds.toInt(&ok));
    return QStringLiteral("%1:%2")
        .arg(ok ? total / 60 : 0, 2, 10, QChar(u'0'))
        .arg(ok ? total % 60 : 0, 2, 10, QChar(u'0'));
}

int PictureOf(EDownloadState state)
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

TDownloadListModel::TDownloadListModel(const TDownloadList& list, std::function<QString(const QString& name)> appString,
                                       QObject* parent)
    : QAbstractTableModel(parent), FList(list), FAppString(std::move(appString))
{
    FBatch.setSingleShot(true);
    FBatch.setInterval(KBatchMilliseconds);
    connect(&FBatch, &QTimer::timeout, this, &TDownloadListModel::FlushChanges);
}

int TDownloadListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FList.ItemCount();
}

int TDownloadListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : KColumnCount;
}

QVariant TDownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const names[] = {"Column.Title", "Column.SaveLocation", "Column.Length", "Column.Status"};
    static const char* const english[] = {"Title", "Save Location", "Length", "Status"};
    if (section < 0 || section >= KColumnCount)
        return {};
    const QString text = FAppString ? FAppString(QLatin1String(names[section])) : QString();
    return text.isEmpty() ? QString::fromLatin1(english[section]) : text;
}

QVariant TDownloadListModel::data(const QModelIndex& index, int role) const
{
    const TDownloadItem* item = index.isValid() ? FList.Items(index.row()) : nullptr;
    if (!item)
        return {};
    if (role == KPictureRole)
        return PictureOf(item->DownloadState());
    if (role == Qt::ToolTipRole)
        return ToolTip(*item);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case KTitle:
        return item->Comment.Values(QStringLiteral("Title"));
    case KSaveLocation:
        return item->Comment.Values(QStringLiteral("SavePath"));
    case KLength:
        return LengthText(item->Comment.Values(QStringLiteral("Long")));
    case KStatus:
        return StatusText(*item);
    default:
        return {};
    }
}

QString TDownloadListModel::StatusText(const TDownloadItem& item) const
{
    if (const auto note = FNotes.constFind(&item); note != FNotes.cend())
        return note->Status;
    const auto text = [this](const char* name) { return FAppString ? FAppString(QLatin1String(name)) : QString(); };
    switch (item.DownloadState()) {
    case KReady:
        return text("Status.Ready");
    case KBeforeConnecting:
        return text("Status.Connecting");
    case KDownloading:
        return item.ProgressPercent > 0 ? QStringLiteral("%1%").arg(item.ProgressPercent) : text("Status.Downloading");
    case KFinished:
        return text("Status.Finished");
    case KFailed:
        return text("Status.Failed");
    default:
        return QString();
    }
}

QString TDownloadListModel::ToolTip(const TDownloadItem& item) const
{
    // "Failed" is never all a user learns: the reason goes with it.
    if (const auto note = FNotes.constFind(&item); note != FNotes.cend() && !note->Detail.isEmpty())
        return note->Detail;
    if (item.DownloadState() == KFailed)
        return item.LastError().Text;
    return item.Comment.Values(QStringLiteral("SavePath"));
}

void TDownloadListModel::Refresh()
{
    FBatch.stop();
    FChangedRows.clear();
    // Notes of tasks that left the list go with them.
    QSet<const TDownloadItem*> present;
    for (int i = 0; i < FList.ItemCount(); ++i)
        present.insert(FList.Items(i));
    for (auto it = FNotes.begin(); it != FNotes.end();)
        it = present.contains(it.key()) ? std::next(it) : FNotes.erase(it);
    beginResetModel();
    endResetModel();
}

void TDownloadListModel::TaskChanged(int row)
{
    if (row < 0 || row >= FList.ItemCount())
        return;
    FChangedRows.insert(row);
    if (!FBatch.isActive())
        FBatch.start();
}

void TDownloadListModel::SetTaskNote(const TDownloadItem* item, const QString& status, const QString& detail)
{
    if (status.isEmpty())
        FNotes.remove(item);
    else
        FNotes.insert(item, {status, detail});
    const int row = FList.IndexOf(item);
    if (row >= 0)
        TaskChanged(row);
}

void TDownloadListModel::FlushChanges()
{
    FBatch.stop();
    if (FChangedRows.isEmpty())
        return;
    // One signal for the span of changed rows: the view repaints them together.
    const auto [low, high] = std::minmax_element(FChangedRows.cbegin(), FChangedRows.cend());
    const int first = *low;
    const int last = std::min(*high, FList.ItemCount() - 1);
    FChangedRows.clear();
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, KColumnCount - 1));
}
