#pragma once

#include <QString>
#include <QStringList>

#include "search/uUrlInfo.h"

// The tasks the save-loop helper writes, known to the test that reads them back.
constexpr int KSaveLoopTasks = 300;

inline QString SaveLoopUrl(int i)
{
    return QStringLiteral("http://127.0.0.1:9/watch?v=task%1").arg(i);
}

inline QString SaveLoopFileName(int i)
{
    return QStringLiteral("/tmp/Downloading/Song %1.mp3.mtd").arg(i);
}

inline TUrlInfo SaveLoopRecord(int i)
{
    TUrlInfo record;
    record.Action = UA_DOWNLOAD;
    record.Id = QStringLiteral("task%1").arg(i);
    record.Title = QStringLiteral("Song, \"number\" %1").arg(i);
    record.SavePath = QStringLiteral("/home/u/Music/Song %1.mp3").arg(i);
    record.TempPath = QString(400, QChar(u'a' + i % 26));
    return record;
}
