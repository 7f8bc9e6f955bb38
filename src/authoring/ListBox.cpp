/*
 * Keeps a string list and a selection model together, so that edits by row and the single selected
 * position refer to the same entries.
 */
#include "authoring/ListBox.h"

ListBox::ListBox() : m_selection(&m_model) {}

QString ListBox::entry(int row) const
{
    // A row outside the list gives empty text.
    return m_model.data(m_model.index(row), Qt::DisplayRole).toString();
}

int ListBox::selected() const
{
    const QModelIndexList rows = m_selection.selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListBox::select(int row)
{
    if (row < 0 || row >= count()) {
        clearSelection();
        return;
    }
    m_selection.setCurrentIndex(m_model.index(row), QItemSelectionModel::ClearAndSelect);
}

void ListBox::clearSelection()
{
    m_selection.clear();
}

void ListBox::setEntries(const QStringList& entries)
{
    m_model.setStringList(entries);
}

void ListBox::append(const QString& entry)
{
    insert(count(), entry);
}

void ListBox::insert(int row, const QString& entry)
{
    // A row equal to the count is allowed, which is how append() works; the new row is empty until
    // setData fills it.
    if (row < 0 || row > count() || !m_model.insertRows(row, 1))
        return;
    m_model.setData(m_model.index(row), entry);
}

void ListBox::replace(int row, const QString& entry)
{
    m_model.setData(m_model.index(row), entry);
}

void ListBox::remove(int row)
{
    m_model.removeRows(row, 1);
}
