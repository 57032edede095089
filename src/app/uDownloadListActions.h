#pragma once

class TDownloadListModel;

// Which of the list's actions apply, by the tasks' states (never by the status text, which
// the language decides).
struct TListActionStates
{
    bool OpenFile = false;
    bool OpenContainingFolder = false;
    bool Restart = false;
    bool RemoveTask = false;
    bool MoveUp = false;
    bool MoveDown = false;
    bool ClearFinishedTask = false;
    bool ClearAll = false;
};

// selectedRow is -1 without a selection; unfinishedTasks is the scheduler's count.
TListActionStates ListActionStates(const TDownloadListModel& model, int selectedRow, int unfinishedTasks);
