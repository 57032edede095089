#pragma once

#include <ostream>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ProgramRun.h"

// The trees the fixture release_trees made (see MakeReleaseTrees.cmake).
struct TReleaseTree
{
    const char* Name;
    const char* Prefix; // under VARNELO_RELEASE_TREES_DIR: what /usr is to an installed package
};
void PrintTo(const TReleaseTree& tree, std::ostream* os);

inline constexpr TReleaseTree KReleaseTrees[] = {
    {"installed", "prefix"},
    {"package", "package-root/usr"},
};

// The full path of a file of the tree.
QString TreePath(const TReleaseTree& tree, const QString& relative);
// The package file CPack made.
QString PackageFile();

// A new user of a tree: a home and runtime folder of their own, none of the test harness's
// folder redirections, and the all-users folder out of reach, so the programs keep their
// data where a desktop user's goes: $HOME/.local/share/<configuration word>/.
class TFreshUser final
{
public:
    TFreshUser();
    Q_DISABLE_COPY_MOVE(TFreshUser)

    QProcessEnvironment Environment() const;
    QString DataHome() const { return FRoot.path() + QStringLiteral("/home/.local/share"); }
    QString Path(const QString& relative) const { return FRoot.path() + u'/' + relative; }
    // Runs a program of the tree as this user.
    TestSupport::TProgramRun Run(const TReleaseTree& tree, const QString& program, const QStringList& args) const;

private:
    QTemporaryDir FRoot;
};
