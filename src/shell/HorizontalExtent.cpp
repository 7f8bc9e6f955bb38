/*
 * Widens the entries of a list view to a fixed pixel width through an item delegate that keeps the
 * usual height.
 */
#include "shell/HorizontalExtent.h"

#include <QListView>
#include <QStyledItemDelegate>

namespace {

class ExtentDelegate : public QStyledItemDelegate
{
public:
    ExtentDelegate(int pixels, QObject* parent) : QStyledItemDelegate(parent), m_pixels(pixels) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(m_pixels, QStyledItemDelegate::sizeHint(option, index).height());
    }

private:
    int m_pixels;
};

} // namespace

void HorizontalExtent::set(QListView* list, int pixels)
{
    // The view does not own its delegate, so the list is made its parent and deletes it.
    list->setItemDelegate(new ExtentDelegate(pixels, list));
}
