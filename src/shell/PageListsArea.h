#pragma once

#include <QObject>
#include <QPoint>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;
class QWidget;
struct ScriptAuthoring;

/// The page's lists in the script-creation area: "Forms:", "Links:" and "Items:", the form-number box
/// with "Read by nr.". Double-clicks turn fields and links into script lines; the right mouse button on
/// a list field offers its options. Its controls sit on the frame they are given.
class PageListsArea : public QObject
{
    Q_OBJECT
public:
    PageListsArea(ScriptAuthoring& authoring, QWidget* frame);

private:
    void offerOptions(const QPoint& at);

    ScriptAuthoring& m_authoring;
    QLabel* Label3 = nullptr;
    QListView* List2 = nullptr;
    QLabel* Label9 = nullptr;
    QTreeView* List4 = nullptr;
    QLabel* Label4 = nullptr;
    QListView* List1 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Text4 = nullptr;
    QPushButton* Command12 = nullptr;
};
