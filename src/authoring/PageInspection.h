#pragma once

#include "authoring/LinkList.h"
#include "authoring/ListBox.h"

#include <QObject>

class BrowserSession;
struct FormKey;
struct PageElement;

/// Turns the document in the browser into the lists from which scripts are built: the forms list, the
/// fields list (one field entry "form key;type;name;" per control of one form) and the links list.
///
/// Every completed document refreshes them, unless a script runs, before the wait that the document
/// ends returns to its caller: the generator reads the fields list right after its wait. Selecting an
/// entry of the forms list lists that form's fields.
class PageInspection : public QObject
{
    Q_OBJECT
public:
    explicit PageInspection(BrowserSession& session, QObject* parent = nullptr);

    ListBox& forms() { return m_forms; }
    ListBox& fields() { return m_fields; }
    LinkList& links() { return m_links; }
    /// The address of the document that completed last.
    const QString& address() const { return m_address; }

    /// The page refresh of a completed document (called for every one).
    void refresh();
    /// Lists the fields of the form with that name, with the name as form key ("Forms:" list).
    void pickFormByName(const QString& name);
    /// Lists the fields of the form that `key` designates, a number being a zero-based position, with
    /// `key` unchanged as form key ("Read by nr.").
    void pickFormByNumber(const QString& key);
    /// Opens the address as typed into the address bar; the completed document refreshes the lists.
    void navigate(const QString& typed);

Q_SIGNALS:
    /// A document completed; `address` is where it is.
    void addressChanged(const QString& address);

private:
    void onFormSelected();
    /// Lists the controls under `formKey`, the key that the runner reads as `form`.
    void listFields(const QString& formKey, const FormKey& form, const QList<PageElement>& elements);

    BrowserSession& m_session;
    ListBox m_forms;
    ListBox m_fields;
    LinkList m_links;
    QString m_address;
    /// Counts refreshes and picks: one that started while another waited for the page supersedes it.
    quint64 m_generation = 0;
};
