// Where F1 leads: the installed README's first steps, else the manual page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "app/uFirstSteps.h"

TEST(FirstSteps, TheInstalledReadmeElseTheManualPage)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString data = prefix.filePath(QStringLiteral("share/varnelo/"));
    ASSERT_TRUE(QDir().mkpath(data));
    // A build tree, or a package without its documentation.
    EXPECT_EQ(FirstStepsAddress(data), QStringLiteral("man:varnelo(1)"));

    const QString readme = prefix.filePath(QStringLiteral("share/doc/varnelo/README.md"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(readme).path()));
    // A folder of that name is no README.
    ASSERT_TRUE(QDir().mkpath(readme));
    EXPECT_EQ(FirstStepsAddress(data), QStringLiteral("man:varnelo(1)"));
    ASSERT_TRUE(QDir().rmdir(readme));

    QFile file(readme);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl address(FirstStepsAddress(data));
    EXPECT_EQ(address.toLocalFile(), readme);
    EXPECT_EQ(address.fragment(), QStringLiteral("first-steps"));
}
