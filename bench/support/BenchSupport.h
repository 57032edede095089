#pragma once

#include <sys/types.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "ScratchDataFolders.h"
#include "download/DownloadListFile.h"
#include "search/uUrlInfo.h"

// What the benchmarks share: the demo site as a program of its own (so only the client's
// work lands on each side's CPU figure), curl processes and the measures beside them.
namespace BenchSupport
{
struct TMeasure
{
    bool Ok = false;
    double Wall = 0; // seconds
    double Cpu = 0;  // user + system seconds
};

// CPU time of this process so far, in seconds.
double SelfCpu();
// Keeps the fastest of the rounds: the machine is shared, the best run is the least
// disturbed. A failed round fails the whole measure.
void Keep(TMeasure& best, const TMeasure& m, bool first);

// Starts a program (looked up in PATH) with this process's environment; with an output
// file, its stdout and stderr go there. 0 when it could not start.
pid_t StartProgram(const QStringList& args, const QString& outputFile = QString());
// Waits for a program started by StartProgram and adds its CPU time; true when it exited with 0.
bool WaitProgram(pid_t pid, double& cpu);

// Starts `curl -s -o file url`; 0 when it could not start.
pid_t StartCurl(const QString& url, const QString& file);
// Waits for a curl started by StartCurl and adds its CPU time; true when it succeeded.
bool WaitCurl(pid_t pid, double& cpu);

// varnelo-demo-site beside the running benchmark.
QString DefaultSiteProgram();

// The demo site program on a free port, killed when this object goes: the short media by
// default, or the full-length songs kept in cacheDir (made on the first start, which takes
// minutes).
class TBenchSite final
{
public:
    explicit TBenchSite(const QString& program, bool fullLength = false, const QString& cacheDir = QString())
        : FProgram(program), FFullLength(fullLength), FCacheDir(cacheDir)
    {}
    ~TBenchSite() { Stop(); }
    Q_DISABLE_COPY_MOVE(TBenchSite)

    // KiB/s of each media stream (the program's --pace); 0: as fast as it goes.
    int Pace = 0;

    // Starts it and waits for its port; reports on stderr when it could not.
    bool Start();
    void Stop();
    // "http://127.0.0.1:<port>".
    QString BaseUrl() const { return FBaseUrl; }

private:
    QString FProgram;
    bool FFullLength = false;
    QString FCacheDir;
    QProcess FProcess;
    QString FBaseUrl;
};


// The record of song number i as the program keeps it for a task downloading into folder.
TUrlInfo SongRecord(const QString& folder, int i);
// That song's finished task as the saved list keeps it.
TDownloadListRecord SongListRecord(const QString& folder, int i);

} // namespace BenchSupport
