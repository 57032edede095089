#pragma once

#include <QString>

#include "common/SongSpan.h"

// What a page link or a player command asks for.
enum EURLACTION
{
    UA_NONE = 0,
    UA_PLAY = 1,
    UA_DOWNLOAD = 2,
    UA_FLIPPAGE = 4,
    UA_SEARCH = 5,
};

// The record of one result entry or task, passed by value between the page actions, the
// player, the download dialog and the main window.
struct TUrlInfo
{
    EURLACTION Action = UA_NONE;
    QString Id;     // the video identifier on the site
    QString SC_Key; // the keyword of the result page the entry came from
    QString Title;  // becomes the title tag
    int Long = 0;   // running time in seconds
    QString SavePath;
    int Page = 0;
    QString ConvertType;
    QString Popularity;
    int PId = 0; // position of the entry on its result page (page scripts use it)
    QString TempPath;
    QString Artist;
    QString Album;
    int Bitrate = 0;
    TSongSpan Span; // the part of the song the MP3 file keeps

    bool operator==(const TUrlInfo&) const = default;
};
