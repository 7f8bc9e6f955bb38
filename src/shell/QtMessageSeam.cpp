#include "shell/QtMessageSeam.h"

#include <QMessageBox>
#include <QPointer>

void QtMessageSeam::showError(QWidget* owner, const QString& title, const QString& text)
{
    // On the heap with a guard: the owner may go away while the box's loop runs, and takes the box
    // with it.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
    box->exec();
    delete box;
}
