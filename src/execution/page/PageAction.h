#pragma once

#include "execution/page/FormKey.h"

#include <QString>

#include <optional>

/// One change to the page, done by Browser::act(): a field set, a list chosen, a form sent, a link clicked.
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

    /// Sets the element's value; the element then gets "input" and "change" as after a person's edit.
    static PageAction setValue(const FormKey& form, const QString& element, const QString& value);
    /// Ticks or clears a check box, with "input" and "change".
    static PageAction setChecked(const FormKey& form, const QString& element, bool checked);
    /// Chooses the last option whose text equals `text`; when none does, the option at `position`
    /// (when given and in range). Fails when nothing could be chosen.
    static PageAction selectOne(const FormKey& form, const QString& element, const QString& text,
                                std::optional<int> position);
    /// Chooses the option at `position` of a list, with "input" and "change".
    static PageAction setSelectedIndex(const FormKey& form, const QString& element, int position);
    /// Adds the option at `position` to the selection of a multiple-choice list.
    static PageAction selectMultiple(const FormKey& form, const QString& element, int position);
    /// Clicks the radio button at `position` within the group named `element`.
    static PageAction clickRadio(const FormKey& form, const QString& element, int position);
    /// Sends the form by the button a person would press: its submit control (a button or an input of
    /// type submit or image) whose name is `button`, so that the button's name and value go with the
    /// form; without one, its control named "submit"; without that, the form is submitted directly.
    /// With `buttonRequired` a form without that button is not sent at all. From then on the requests
    /// that the page sends by itself are watched (Browser::pageRequestAnswered()).
    static PageAction submitForm(const FormKey& form, const QString& button, bool buttonRequired = false);
    /// Clicks the link at `position` among the page's links.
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
