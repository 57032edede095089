/*
 * Derives which download-list actions are enabled from the row count, the selected row's state and
 * the unfinished count. Row actions stay off without a valid selection.
 */
#include "app/uDownloadListActions.h"

#include "app/uDownloadListModel.h"

TListActionStates ListActionStates(const TDownloadListModel& model, int selectedRow, int unfinishedTasks)
{
    TListActionStates states;
    const int rows = model.rowCount();
    if (selectedRow >= 0 && selectedRow < rows) {
        // Only a complete MP3 opens: not while it converts, not after its conversion failed.
        states.OpenFile = model.IsFileWritten(selectedRow);
        states.OpenContainingFolder = true;
        states.RemoveTask = true;
        states.MoveUp = rows >= 2 && selectedRow > 0;
        states.MoveDown = rows >= 2 && selectedRow < rows - 1;
        states.Restart = model.IsFailed(selectedRow);
    }
    states.ClearAll = rows > 0;
    // Finished rows are all rows minus the unfinished ones: 5 rows with 2 unfinished gives 3, so
    // the action is on.
    states.ClearFinishedTask = rows - unfinishedTasks > 0;
    return states;
}
