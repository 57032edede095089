// The Debian package itself: what dpkg reads before it unpacks anything.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "ReleaseTrees.h"
#include "TestSupport.h"

namespace
{
QString Field(const QString& package, const QString& name)
{
    return QString::fromUtf8(
               TestSupport::RunProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package, name}).Out)
        .trimmed();
}

TEST(ReleasePackage, TheControlFieldsNameTheLibrariesTheProgramsLoadAndThereAreNoScripts)
{
    const QString package = PackageFile();
    ASSERT_FALSE(package.isEmpty()) << "run the test through ctest: the fixture release_trees makes the package";
    EXPECT_EQ(Field(package, QStringLiteral("Package")), QStringLiteral("varnelo"));
    EXPECT_EQ(Field(package, QStringLiteral("Version")), QStringLiteral(VARNELO_PROJECT_VERSION));
    // Read off the programs by dpkg-shlibdeps, and what they load without linking it: the
    // browser engine's helper process and Qt's SVG plug-ins.
    const QString depends = Field(package, QStringLiteral("Depends"));
    for (const char* library : {"libqt6webenginewidgets6", "libqt6webenginecore6-bin", "libqt6svg6", "libavcodec",
                                "libswresample", "libcurl4", "libpcre2-8-0", "libtag1v5"})
        EXPECT_TRUE(depends.contains(QLatin1String(library))) << library << " in " << depends.toStdString();

    QTemporaryDir control;
    ASSERT_EQ(
        TestSupport::RunProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), package, control.path()}).ExitCode,
        0);
    EXPECT_EQ(QDir(control.path()).entryList(QDir::Files, QDir::Name), QStringList({"control", "md5sums"}));

    // Everything under /usr, nothing under /usr/local.
    const QString contents = QString::fromUtf8(
        TestSupport::RunProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), package}).Out);
    for (const QString& line : contents.split(u'\n', Qt::SkipEmptyParts)) {
        const QString path = line.section(u' ', -1);
        EXPECT_TRUE(path == u"./" ||
                    (path.startsWith(QLatin1String("./usr/")) && !path.startsWith(QLatin1String("./usr/local"))))
            << path.toStdString();
    }
}
} // namespace
