/*
 * Locates the release trees and the Debian package under VARNELO_RELEASE_TREES_DIR, and runs the
 * shipped programs as a user with nothing set up. TreePath joins that folder, a tree's Prefix and
 * a relative path. PackageFile finds the package. TFreshUser prepares its folders when
 * constructed, and Run starts a tree's program in the environment Environment builds from them.
 */
#include "ReleaseTrees.h"

#include <QDir>
#include <QFile>

#include "TestSupport.h"

// Lets GoogleTest print a tree parameter by its Name instead of raw bytes.
void PrintTo(const TReleaseTree& tree, std::ostream* os)
{
    *os << tree.Name;
}

QString TreePath(const TReleaseTree& tree, const QString& relative)
{
    return QStringLiteral(VARNELO_RELEASE_TREES_DIR "/") + QLatin1String(tree.Prefix) + u'/' + relative;
}

// Returns an empty string when the folder holds no .deb file or more than one, so a stale second
// package is never picked silently.
QString PackageFile()
{
    const QDir folder(QStringLiteral(VARNELO_RELEASE_TREES_DIR "/package"));
    const QStringList packages = folder.entryList({QStringLiteral("*.deb")}, QDir::Files);
    return packages.size() == 1 ? folder.filePath(packages.first()) : QString();
}

TFreshUser::TFreshUser()
{
    QDir().mkpath(Path(QStringLiteral("home")));
    QDir().mkpath(Path(QStringLiteral("run")));
    // Owner-only rights, as the XDG spec asks of a runtime folder.
    QFile::setPermissions(Path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A folder below a plain file can never be made.
    TestSupport::WriteFile(Path(QStringLiteral("blocker")), "x");
}

QProcessEnvironment TFreshUser::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Strips every VARNELO_ and XDG_ variable of the caller, so the host's own folders and
    // settings never reach the program.
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("VARNELO_")) || name.startsWith(QLatin1String("XDG_")))
            env.remove(name);
    env.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("run")));
    // As root /var/lib could be written; a test never touches the machine's folders.
    env.insert(QStringLiteral("VARNELO_COMMON_APPDATA_DIR"), Path(QStringLiteral("blocker/var-lib")));
    return env;
}

TestSupport::TProgramRun TFreshUser::Run(const TReleaseTree& tree, const QString& program,
                                         const QStringList& args) const
{
    return TestSupport::RunProcess(TreePath(tree, QStringLiteral("bin/") + program), args, {Environment(), false});
}
