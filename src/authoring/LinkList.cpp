/*
 * Presents a page's link addresses as a two-column table, deriving the second column from the row
 * number on request, and keeps the selected row in a selection model beside it.
 */
#include "authoring/LinkList.h"

#include "execution/script/ScriptLine.h"

void LinkListModel::setLinks(const QStringList& addresses)
{
    beginResetModel();
    m_addresses = addresses;
    endResetModel();
}

QString LinkListModel::nrText(int position)
{
    // Position 3 gives ";href;3;", and dropping the last character leaves ";href;3".
    return ScriptLine::linkLine(position).chopped(1);
}

int LinkListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a cell has no rows below it.
    return parent.isValid() ? 0 : int(m_addresses.size());
}

int LinkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return index.column() == LinkColumn ? m_addresses.at(index.row()) : nrText(index.row());
}

QVariant LinkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == LinkColumn)
        return QStringLiteral("Link");
    if (section == NrColumn)
        return QStringLiteral("nr");
    return {};
}

int LinkList::selected() const
{
    const QModelIndexList rows = m_selection.selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void LinkList::select(int row)
{
    if (row < 0 || row >= count()) {
        m_selection.clear();
        return;
    }
    // The Rows flag selects both columns; selectedRows() reports only rows selected in full, so
    // without it selected() would answer -1.
    m_selection.setCurrentIndex(m_model.index(row, LinkListModel::LinkColumn),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
