#pragma once

#include "execution/page/FormKey.h"

#include <QString>

#include <optional>

/// One change that a run makes to the page: a field set, a list chosen, a form sent, a link clicked. The
/// same as the synchronous operations of Browser of the same names.
struct PageAction
{
    enum class Kind {
        SetValue,
        SetChecked,
        SelectOne,
        SetSelectedIndex,
        SelectMultiple,
        ClickRadio,
        SubmitForm,
        ClickLink
    };

    static PageAction setValue(const FormKey& form, const QString& element, const QString& value);
    static PageAction setChecked(const FormKey& form, const QString& element, bool checked);
    static PageAction selectOne(const FormKey& form, const QString& element, const QString& text,
                                std::optional<int> position);
    static PageAction setSelectedIndex(const FormKey& form, const QString& element, int position);
    static PageAction selectMultiple(const FormKey& form, const QString& element, int position);
    static PageAction clickRadio(const FormKey& form, const QString& element, int position);
    /// `element` is the button. With `buttonRequired` a form without that button is not sent at all.
    static PageAction submitForm(const FormKey& form, const QString& button, bool buttonRequired = false);
    static PageAction clickLink(int position);

    Kind kind = Kind::SetValue;
    FormKey form;
    QString element;
    QString text; ///< the value, or the option's text
    std::optional<int> position;
    bool checked = false;
    /// A submit line that names a button the form lacks may name another form than the one meant.
    bool buttonRequired = false;
};
