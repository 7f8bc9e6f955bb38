#pragma once

#include <QItemSelectionModel>
#include <QStringList>
#include <QStringListModel>

/// The entries of a list box and its selected position, shared by the logic that fills and reads the
/// list and the view that shows it (the view is given both models). At most one entry is selected.
class ListBox
{
public:
    ListBox();
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    QStringListModel& model() { return m_model; }
    QItemSelectionModel& selection() { return m_selection; }

    int count() const { return m_model.rowCount(); }
    QString entry(int row) const;
    QStringList entries() const { return m_model.stringList(); }

    /// The selected position, -1 when no entry is selected.
    int selected() const;
    /// Selects the entry at `row` alone; any other row clears the selection.
    void select(int row);
    void clearSelection();

    /// Replaces all entries at once (one reset, whatever their number); no entry is selected afterwards.
    void setEntries(const QStringList& entries);
    void append(const QString& entry);
    /// Inserts before `row` (at the end when `row` is the count).
    void insert(int row, const QString& entry);
    void replace(int row, const QString& entry);
    void remove(int row);
    void clear() { setEntries({}); }

private:
    QStringListModel m_model;
    QItemSelectionModel m_selection;
};
