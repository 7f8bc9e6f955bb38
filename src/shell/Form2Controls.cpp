// The controls of the schedule window as they were laid out, in twips; those inside a frame are placed
// relative to it.

#include "shell/Form2.h"
#include "shell/KeyboardAccess.h"
#include "shell/WindowLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using WindowLayout::place;
using WindowLayout::windowFont;

namespace {

const QString IntervalToolTip = QStringLiteral("Each x minutes y records will be added to the WebForm");

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& twips)
{
    auto* command = place(new QPushButton(caption, parent), name, twips);
    // No button is pressed by the Enter key: in an input box it must not clear a list unasked.
    command->setAutoDefault(false);
    return command;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, const QRect& twips)
{
    auto* box = place(new QGroupBox(caption, parent), name, twips);
    box->setFont(WindowLayout::captionFont());
    return box;
}

// The bold caption font stays with the frame: its controls get the window's font, or their own.
void giveControlsTheirFont(QGroupBox* box)
{
    for (auto* control : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->testAttribute(Qt::WA_SetFont))
            control->setFont(windowFont());
    }
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QString& text, const QRect& twips)
{
    auto* box = WindowLayout::textBox(parent, name, twips);
    box->setText(text);
    return box;
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption, const QRect& twips)
{
    // Transparent: the frame shows through.
    auto* text = place(new QLabel(caption, parent), name, twips);
    text->setAutoFillBackground(false);
    return text;
}

int captionWidth(const QLabel* label)
{
    return label->fontMetrics().horizontalAdvance(label->text());
}

// The captions stay readable where the system puts a wider font in place of the one the window was
// laid out with: a label whose caption runs under the control it names moves left, so that the caption
// ends where that control begins, but not past `leftLimit`.
void fitLeftOf(QLabel* label, const QWidget* named, int leftLimit)
{
    const int visible = named->x() - label->x();
    if (captionWidth(label) <= visible)
        return;
    const int left = qMax(leftLimit, named->x() - captionWidth(label));
    label->setGeometry(left, label->y(), label->x() + label->width() - left, label->height());
}

QTreeWidget* listView(QWidget* parent, const QString& name, const QStringList& columns,
                      const QList<int>& widthsInTwips, const QRect& twips)
{
    auto* list = place(new QTreeWidget(parent), name, twips);
    list->setColumnCount(int(columns.size()));
    list->setHeaderLabels(columns);
    for (int column = 0; column < widthsInTwips.size(); ++column)
        list->setColumnWidth(column, Twips::toPixels(widthsInTwips.at(column)));
    // A plain list in report style: no tree lines, one row chosen at a time.
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->header()->setSectionsMovable(false);
    return list;
}

} // namespace

void Form2::createControls()
{
    createIntervalFrame();
    createHotFolderFrame();
    Command5 = button(this, QStringLiteral("Command5"), QStringLiteral("OK"), QRect(45, 7860, 1125, 315));
    // Beside "OK": who runs the schedules when this program does not.
    OwnerLabel = label(this, QStringLiteral("OwnerLabel"), QString(), QRect(1260, 7890, 5490, 255));
}

void Form2::createIntervalFrame()
{
    Frame1 = frame(this, QStringLiteral("Frame1"), QStringLiteral("Interval"), QRect(30, 0, 6765, 4875));
    // Labels first, so that the boxes they reach under stay on top.
    Label3 = label(Frame1, QStringLiteral("Label3"), QStringLiteral("Day:"), QRect(1290, 3870, 1275, 285));
    Label4 = label(Frame1, QStringLiteral("Label4"), QStringLiteral("Interval / min.:"),
                   QRect(2760, 3900, 1275, 285));
    Label5 = label(Frame1, QStringLiteral("Label5"), QStringLiteral("Data records:"),
                   QRect(4830, 3900, 1275, 285));
    Label2 =
        label(Frame1, QStringLiteral("Label2"), QStringLiteral("Script path:"), QRect(90, 3930, 915, 285));

    Check1 = place(new QCheckBox(QStringLiteral("Activate"), Frame1), QStringLiteral("Check1"),
                   QRect(5670, 120, 1005, 255));
    Check1->setToolTip(QStringLiteral("Activate interval schedule"));
    List1 = listView(Frame1, QStringLiteral("List1"),
                     {QStringLiteral("Script Path"), QStringLiteral("Interval"), QStringLiteral("Day"),
                      QStringLiteral("Data records")},
                     {3300, 900, 600, 1300}, QRect(90, 390, 6585, 2985));
    Command4 =
        button(Frame1, QStringLiteral("Command4"), QStringLiteral("Clear"), QRect(4020, 3420, 1305, 315));
    Command3 =
        button(Frame1, QStringLiteral("Command3"), QStringLiteral("Add"), QRect(5370, 3420, 1305, 315));
    Co = place(new QComboBox(Frame1), QStringLiteral("Co"), QRect(1650, 3810, 795, 315));
    Co->setEditable(false);
    Text3 = textBox(Frame1, QStringLiteral("Text3"), QStringLiteral("60"), QRect(3810, 3810, 825, 300));
    Text4 = textBox(Frame1, QStringLiteral("Text4"), QStringLiteral("1"), QRect(5850, 3810, 825, 300));
    for (QLineEdit* box : {Text3, Text4}) {
        box->setAlignment(Qt::AlignCenter);
        box->setToolTip(IntervalToolTip);
    }
    Text2 = textBox(Frame1, QStringLiteral("Text2"), QString(), QRect(90, 4140, 6585, 330));
    Command2 =
        button(Frame1, QStringLiteral("Command2"), QStringLiteral("Open"), QRect(5550, 4500, 1125, 315));
    giveControlsTheirFont(Frame1);
    KeyboardAccess::nameAfter(Label2, Text2);
    KeyboardAccess::nameAfter(Label3, Co);
    KeyboardAccess::nameAfter(Label4, Text3);
    KeyboardAccess::nameAfter(Label5, Text4);
    // The lists have no caption of their own: their frames' captions name them.
    List1->setAccessibleName(Frame1->title());

    // "Script path:" names the box below it: it may grow to the right, up to "Day:".
    Label2->resize(qBound(Label2->width(), captionWidth(Label2), Label3->x() - Label2->x()),
                   Label2->height());
    fitLeftOf(Label3, Co, Label2->x() + captionWidth(Label2));
    fitLeftOf(Label4, Text3, Co->geometry().right() + 1);
    fitLeftOf(Label5, Text4, Text3->geometry().right() + 1);
}

void Form2::createHotFolderFrame()
{
    Frame2 = frame(this, QStringLiteral("Frame2"), QStringLiteral("Hotfolder"), QRect(30, 4920, 6765, 2910));
    Check2 = place(new QCheckBox(QStringLiteral("Activate"), Frame2), QStringLiteral("Check2"),
                   QRect(5685, 180, 1020, 255));
    List2 = listView(Frame2, QStringLiteral("List2"), {QStringLiteral("HotFolder Path")}, {6300},
                     QRect(75, 450, 6585, 2040));
    Command1 =
        button(Frame2, QStringLiteral("Command1"), QStringLiteral("Clear"), QRect(4005, 2535, 1305, 315));
    Command6 =
        button(Frame2, QStringLiteral("Command6"), QStringLiteral("Add"), QRect(5355, 2535, 1305, 315));
    giveControlsTheirFont(Frame2);
    List2->setAccessibleName(Frame2->title());
}
