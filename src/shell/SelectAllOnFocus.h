#pragma once

#include <QObject>

class QLineEdit;

/// Selects the whole text of a text box whenever it receives the focus, so that typing replaces it.
class SelectAllOnFocus : public QObject
{
    Q_OBJECT
public:
    /// Installs itself on `edit`, which owns it.
    static void install(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SelectAllOnFocus(QLineEdit* edit);
    QLineEdit* m_edit;
};
