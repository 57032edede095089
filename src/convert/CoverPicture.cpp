/*
 * Tells a cover picture's type from its leading bytes and gives the first reason it cannot be a
 * cover, checking the size before the type.
 */
#include "convert/CoverPicture.h"

QByteArray CoverMimeType(const QByteArray& picture)
{
    if (picture.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return QByteArrayLiteral("image/jpeg");
    if (picture.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        return QByteArrayLiteral("image/png");
    return {};
}

QString CoverProblem(const QByteArray& picture)
{
    // A picture of exactly KMaxCoverSize bytes still passes.
    if (picture.size() > KMaxCoverSize)
        return QStringLiteral("the picture is larger than %1 bytes").arg(KMaxCoverSize);
    if (CoverMimeType(picture).isEmpty())
        return QStringLiteral("the picture is not a JPEG or PNG picture");
    return {};
}
