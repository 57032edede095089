#include "download/TaskRecordLines.h"

namespace
{
void Put(TNameValueList& list, const char* name, const QString& value)
{
    if (!value.isEmpty())
        list.SetValue(QLatin1String(name), value);
}
} // namespace

TNameValueList TaskComment(const TUrlInfo& info)
{
    TNameValueList comment;
    Put(comment, "Action", QString::number(info.Action));
    Put(comment, "Id", info.Id);
    Put(comment, "SC_Key", info.SC_Key);
    Put(comment, "Title", info.Title);
    Put(comment, "Long", QString::number(info.Long));
    Put(comment, "SavePath", info.SavePath);
    Put(comment, "Page", QString::number(info.Page));
    Put(comment, "ConvertType", info.ConvertType);
    Put(comment, "Popularity", info.Popularity);
    Put(comment, "PId", QString::number(info.PId));
    Put(comment, "TempPath", info.TempPath);
    Put(comment, "Artist", info.Artist);
    Put(comment, "Album", info.Album);
    Put(comment, "Bitrate", QString::number(info.Bitrate));
    return comment;
}

TUrlInfo UrlInfoOfComment(const TNameValueList& comment)
{
    const auto text = [&](const char* name) { return comment.Values(QLatin1String(name)); };
    const auto number = [&](const char* name) { return text(name).toInt(); };
    TUrlInfo info;
    info.Action = static_cast<EURLACTION>(number("Action"));
    info.Id = text("Id");
    info.SC_Key = text("SC_Key");
    info.Title = text("Title");
    info.Long = number("Long");
    info.SavePath = text("SavePath");
    info.Page = number("Page");
    info.ConvertType = text("ConvertType");
    info.Popularity = text("Popularity");
    info.PId = number("PId");
    info.TempPath = text("TempPath");
    info.Artist = text("Artist");
    info.Album = text("Album");
    info.Bitrate = number("Bitrate");
    return info;
}
