/*
 * Builds the lists of forms, links and fields on the given frame, fills them from the page
 * inspection and hands what is picked to the script editor. The constructor lays out the controls
 * and makes the connections; after that everything runs on signals. Mouse and keys share their
 * handlers: a double-click and its keys run the same lambda, and both ways of asking for a menu
 * end in offerOptions.
 */
#include "shell/PageListsArea.h"

#include "authoring/ScriptAuthoring.h"
#include "shell/KeyboardAccess.h"
#include "shell/WindowLayout.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

using namespace WindowLayout;

namespace {

QTreeView* linkListView(QWidget* parent, LinkList& links)
{
    auto* view = place(new QTreeView(parent), QStringLiteral("List4"), QRect(4080, 2010, 3975, 1275));
    view->setFont(textFont());
    view->setModel(&links.model());
    // Has to follow setModel: Qt gives a view a fresh selection model with each new model and
    // refuses one that works on a different model.
    view->setSelectionModel(&links.selection());
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Rows of one height and columns of fixed width: thousands of links are laid out at once.
    view->setUniformRowHeights(true);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    view->header()->setStretchLastSection(true);
    // Reads the view's width, so it comes after place: with 300 pixels this column gets 200, and
    // the last section stretches over the rest.
    view->setColumnWidth(LinkListModel::LinkColumn, view->width() * 2 / 3);
    return view;
}

} // namespace

PageListsArea::PageListsArea(ScriptAuthoring& authoring, QWidget* frame)
    : QObject(frame), m_authoring(authoring)
{
    PageInspection& inspection = authoring.inspection;
    Label3 =
        caption(frame, QStringLiteral("Label3"), QStringLiteral("Forms:"), QRect(90, 1770, 1575, 225), true);
    List2 = listBox(frame, QStringLiteral("List2"), QRect(90, 2010, 3960, 1290), inspection.forms());
    Label9 = caption(frame, QStringLiteral("Label9"), QStringLiteral("Links:"), QRect(4080, 1770, 1575, 225),
                     true);
    List4 = linkListView(frame, inspection.links());
    Label4 = caption(frame, QStringLiteral("Label4"), QStringLiteral("Items:"), QRect(8100, 1770, 1575, 225),
                     true);
    List1 = listBox(frame, QStringLiteral("List1"), QRect(8100, 2010, 6570, 1290), inspection.fields());
    // Without this policy Qt does not emit customContextMenuRequested for a right-click, and the
    // mouse would not reach offerOptions.
    List1->setContextMenuPolicy(Qt::CustomContextMenu);
    Label8 = caption(frame, QStringLiteral("Label8"), QStringLiteral("Form Nr.:"), QRect(90, 3300, 1455, 330),
                     true);
    Text4 = textBox(frame, QStringLiteral("Text4"), QRect(90, 3525, 825, 330));
    Command12 = button(frame, QStringLiteral("Command12"), QStringLiteral("Read by nr."),
                       QRect(930, 3540, 1200, 315));

    KeyboardAccess::nameAfter(Label3, List2);
    KeyboardAccess::nameAfter(Label9, List4);
    KeyboardAccess::nameAfter(Label4, List1);
    KeyboardAccess::nameAfter(Label8, Text4);

    // Selecting a form in "Forms:" lists its fields: page inspection follows the list's selection.
    const auto pickField = [this] { m_authoring.editor.pickField(m_authoring.inspection.fields()); };
    const auto pickLink = [this] { m_authoring.editor.pickLink(m_authoring.inspection.links()); };
    connect(List1, &QListView::doubleClicked, this, pickField);
    connect(List4, &QTreeView::doubleClicked, this, pickLink);
    KeyboardAccess::pickOnKeys(List1, pickField);
    KeyboardAccess::pickOnKeys(List4, pickLink);
    KeyboardAccess::contextMenuOnKeys(List1);
    connect(List1, &QListView::customContextMenuRequested, this, &PageListsArea::offerOptions);
    connect(Command12, &QPushButton::clicked, this,
            [this] { m_authoring.inspection.pickFormByNumber(Text4->text()); });
}

// Shows the options of the selected field as a menu and passes the chosen one to the editor. `at`
// only places the menu; which field is meant comes from the selection.
void PageListsArea::offerOptions(const QPoint& at)
{
    const ListBox& fields = m_authoring.inspection.fields();
    if (fields.selected() < 0)
        return;
    const QString entry = fields.entry(fields.selected());
    const auto options = m_authoring.editor.optionsOf(entry);
    if (!options || options->isEmpty())
        return;
    QMenu menu(List1);
    for (int position = 0; position < options->size(); ++position) {
        QString text = options->at(position);
        // An option's "&" is text, not the mark of a shortcut key.
        QAction* action = menu.addAction(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        // The position, not the shown text, leads back to the option: "R&D" at position 1 goes
        // into the menu as "R&&D", and options->at(1) still yields "R&D".
        action->setData(position);
    }
    // exec waits until the menu closes and returns null when nothing was chosen. `at` is in the
    // viewport's coordinates, so the viewport maps it to the screen.
    if (const QAction* chosen = menu.exec(List1->viewport()->mapToGlobal(at))) {
        const int position = chosen->data().toInt();
        m_authoring.editor.pickOption(entry, position, options->at(position));
    }
}
