#pragma once

#include <QString>

#include "common/NameValueList.h"
#include "search/uUrlInfo.h"

// What a command of the player page asks the program to do.
enum class EPlayerStep
{
    None,         // unknown command or nothing to do
    PlayIndex,    // preview entry Index of the result list
    Stop,         // send "Stop"
    Download,     // open the download dialog for the song being previewed
    RepeatMode,   // the main window's repeat action Index (1 off, 2 one, 3 all)
    DownloadList, // show the download list
};

struct TPlayerStep
{
    EPlayerStep Step = EPlayerStep::None;
    int Index = 0;

    friend bool operator==(const TPlayerStep&, const TPlayerStep&) = default;
};

// The player page's command table. pid is the entry previewed last (-1 since the search),
// count the result list's "VCOUNT", hasPreview whether a preview was ever started.
// Command and argument are compared exactly.
TPlayerStep DecidePlayerCommand(const QString& command, const QString& args, int pid, int count, bool hasPreview);

// Where Play(index) lands: below 0 and past the list's end both give 0, so stepping past the
// last entry wraps to the first.
int PlayerIndexInList(int index, int count);

// The action record of entry index of a result list, over the fields of base: its
// identifier, its title unescaped, its running time in seconds, UA_PLAY and the index.
TUrlInfo PlayerEntryInfo(const TNameValueList& searchResult, int index, TUrlInfo base);
