/*
 * Keeps a fixed list of horizontal header captions: it answers display requests by section and
 * replaces a caption on an edit or display request. Vertical headers, other roles and sections out
 * of range get nothing.
 */
#include "app/ColumnCaptions.h"

QVariant TColumnCaptions::Header(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= FCaptions.size())
        return {};
    return FCaptions.at(section);
}

bool TColumnCaptions::SetHeader(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 ||
        section >= FCaptions.size())
        return false;
    FCaptions[section] = value.toString();
    return true;
}
