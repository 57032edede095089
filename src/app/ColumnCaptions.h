#pragma once

#include <QStringList>
#include <QVariant>

// The column captions of a list model. A language pack replaces them through the model's
// setHeaderData, as it does for a tree view's header.
class TColumnCaptions final
{
public:
    explicit TColumnCaptions(QStringList captions) : FCaptions(std::move(captions)) {}

    // What headerData answers.
    QVariant Header(int section, Qt::Orientation orientation, int role) const;
    // True when value became the caption of section; the model then tells its views.
    bool SetHeader(int section, Qt::Orientation orientation, const QVariant& value, int role);

private:
    QStringList FCaptions;
};
