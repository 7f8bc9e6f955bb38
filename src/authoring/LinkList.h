#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QStringList>

/// The links of a page as a table of two columns: "Link", the link's address, and "nr", the link line
/// of a script without its closing ";" (";href;" and the link's position among the page's links).
class LinkListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { LinkColumn, NrColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    /// Replaces all links at once (one reset, whatever their number).
    void setLinks(const QStringList& addresses);
    static QString nrText(int position);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_addresses;
};

/// The links list and its selected row, shared by page inspection, the script editor and the view.
class LinkList
{
public:
    LinkList() : m_selection(&m_model) {}
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;

    LinkListModel& model() { return m_model; }
    QItemSelectionModel& selection() { return m_selection; }

    int count() const { return m_model.rowCount(); }
    /// The selected row, -1 when none is.
    int selected() const;
    void select(int row);

private:
    LinkListModel m_model;
    QItemSelectionModel m_selection;
};
