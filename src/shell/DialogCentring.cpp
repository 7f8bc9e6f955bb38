#include "shell/DialogCentring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {
/// Acts on the first show of the dialog it watches and then removes itself, so the user can move the
/// dialog freely afterwards.
class FirstShowCentring : public QObject
{
public:
    FirstShowCentring(QWidget* dialog, QWidget* owner, bool centerOnOwner)
        : QObject(dialog), m_dialog(dialog), m_owner(owner), m_centerOnOwner(centerOnOwner)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the dialog's own show handling, which would otherwise place it by its own rule.
        if (watched == m_dialog && event->type() == QEvent::Show) {
            m_dialog->removeEventFilter(this);
            const QRect area = DialogCentring::centringArea(m_owner, m_centerOnOwner && m_owner);
            m_dialog->move(DialogCentring::centredPosition(area, m_dialog->frameGeometry().size()));
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_dialog;
    QPointer<QWidget> m_owner;
    bool m_centerOnOwner;
};
} // namespace

QPoint DialogCentring::centredPosition(const QRect& area, const QSize& dialog)
{
    // The default rounding mode sends an exact half to the even neighbour.
    const double x = area.left() + area.width() / 2.0 - dialog.width() / 2.0;
    const double y = area.top() + area.height() / 2.0 - dialog.height() / 2.0;
    return QPoint(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y)));
}

QRect DialogCentring::centringArea(const QWidget* owner, bool centerOnOwner)
{
    if (centerOnOwner && owner) {
        if (owner->isWindow())
            return owner->frameGeometry();
        return QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return {};
}

void DialogCentring::centreWhenFirstShown(QWidget* dialog, QWidget* owner, bool centerOnOwner)
{
    if (dialog)
        new FirstShowCentring(dialog, owner, centerOnOwner);
}
