/*
 * Turns the player page's commands into steps for the main window, keeps play indexes inside the
 * result list, and builds a play action from the result list's "ID", "TITLE" and "DURATION" lines
 * for one entry number.
 */
#include "search/uPlayerCommands.h"

#include "common/UrlFunctions.h"
#include "search/uCenterViewScraping.h"

TPlayerStep DecidePlayerCommand(const QString& command, const QString& args, int pid, int count, bool hasPreview)
{
    // A download happens only for the argument "CURRENT" and only after some preview has started;
    // anything else does nothing.
    if (command == u"DOWNLOAD")
        return args == u"CURRENT" && hasPreview ? TPlayerStep{EPlayerStep::Download} : TPlayerStep{};
    if (command == u"REPEATMODE") {
        if (args == u"1" || args == u"2" || args == u"3")
            return {EPlayerStep::RepeatMode, args.toInt()};
        return {};
    }
    if (command == u"DOWNLOADLIST")
        return {EPlayerStep::DownloadList};
    if (command != u"PLAY")
        return {};
    // NEXT does not check count: with pid 4 and count 5 it asks for index 5, which
    // PlayerIndexInList turns into 0.
    if (args == u"NEXT")
        return {EPlayerStep::PlayIndex, pid + 1};
    // With count 5, pid 4 gives Stop and pid 3 gives PlayIndex 4.
    if (args == u"NEXTTOEND")
        return pid + 1 >= count ? TPlayerStep{EPlayerStep::Stop} : TPlayerStep{EPlayerStep::PlayIndex, pid + 1};
    if (args == u"PREV")
        return pid > 0 ? TPlayerStep{EPlayerStep::PlayIndex, pid - 1} : TPlayerStep{};
    // PLAYNOW starts entry 0 only while nothing has been previewed (pid -1); otherwise it does
    // nothing.
    if (args == u"PLAYNOW")
        return pid < 0 ? TPlayerStep{EPlayerStep::PlayIndex, 0} : TPlayerStep{};
    return {};
}

int PlayerIndexInList(int index, int count)
{
    // With count 5, index 5 or -1 gives 0; with count 0 every index gives 0.
    return index < 0 || index >= count ? 0 : index;
}

TUrlInfo PlayerEntryInfo(const TNameValueList& searchResult, int index, TUrlInfo base)
{
    // For index 3 the lines read are "ID3", "TITLE3" and "DURATION3".
    const QString n = QString::number(index);
    base.Id = searchResult.Values(QStringLiteral("ID") + n);
    // As a page link carries it: markup removed, every character reference decoded once.
    base.Title = DecodeHTMLEntities(StripTags(searchResult.Values(QStringLiteral("TITLE") + n)), EEntityMode::Lenient);
    // QString::toInt gives 0 when the running time's text is not a number.
    base.Long = GetRuntimeLong(searchResult.Values(QStringLiteral("DURATION") + n)).toInt();
    base.Action = UA_PLAY;
    base.PId = index;
    return base;
}
