#include "authoring/PageInspection.h"

#include "execution/page/Browser.h"
#include "execution/page/FormKey.h"
#include "execution/page/PageWaiter.h"
#include "execution/run/BrowserSession.h"
#include "execution/script/ScriptLine.h"

PageInspection::PageInspection(BrowserSession& session, QObject* parent) : QObject(parent), m_session(session)
{
    // The waiter has cleared pageLoading before it emits this, so every completed document ends a wait
    // whatever happens here; and the wait returns only after this handler, lists filled.
    connect(&session.waiter(), &PageWaiter::documentCompleted, this, &PageInspection::refresh);
    connect(&m_forms.selection(), &QItemSelectionModel::selectionChanged, this,
            &PageInspection::onFormSelected);
}

void PageInspection::refresh()
{
    const quint64 generation = ++m_generation;
    m_address = m_session.browser().locationUrl();
    Q_EMIT addressChanged(m_address);
    // While a script runs the lists keep what the user was working with.
    if (m_session.runner().scriptRunning())
        return;

    // The page answers while events go on; a newer document that completed meanwhile has listed itself.
    const PageInventory inventory = m_session.browser().inspectPage();
    if (generation != m_generation)
        return;
    // One reset per list, whatever the number of entries; a part the page could not give stays empty.
    listFields(QString(), FormKey::atPosition(0), inventory.firstFormElements.value_or(QList<PageElement>()));
    m_forms.setEntries(inventory.formNames.value_or(QStringList()));
    m_links.model().setLinks(inventory.links.value_or(QStringList()));
}

void PageInspection::pickFormByName(const QString& name)
{
    const quint64 generation = ++m_generation;
    m_fields.clear();
    const auto elements = m_session.browser().formElements(FormKey::named(name));
    if (elements && generation == m_generation)
        listFields(name, FormKey::named(name), *elements);
}

void PageInspection::pickFormByNumber(const QString& key)
{
    const quint64 generation = ++m_generation;
    m_fields.clear();
    // Read as the runner reads the key that it becomes, so the listed form is the one a script fills.
    // Nothing typed names no form.
    if (key.isEmpty())
        return;
    const auto elements = m_session.browser().formElements(FormKey::fromText(key));
    if (elements && generation == m_generation)
        listFields(key, FormKey::fromText(key), *elements);
}

void PageInspection::navigate(const QString& typed)
{
    m_session.browser().navigate(typed);
}

void PageInspection::onFormSelected()
{
    const int row = m_forms.selected();
    if (row >= 0)
        pickFormByName(m_forms.entry(row));
}

void PageInspection::listFields(const QString& formKey, const FormKey& form,
                                const QList<PageElement>& elements)
{
    // Only what a script can name is listed: a form whose name the runner would read as a number or
    // without its blanks, or an element whose name the script format cannot carry, would have its
    // lines fill another form or element, or none.
    QStringList entries;
    if (FormKey::fromText(formKey) == form) {
        entries.reserve(elements.size());
        for (const PageElement& element : elements) {
            if (const auto entry = ScriptLine::fieldEntry(formKey, element.type, element.name))
                entries.append(*entry);
        }
    }
    m_fields.setEntries(entries);
}
