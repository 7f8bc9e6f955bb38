/*
 * Builds the PageAction values that describe one change to the page. Nothing is done or checked
 * here: each function sets the kind and the members that this kind uses, and the rest keep their
 * defaults. Whoever carries out an action must therefore look at `kind` first.
 */
#include "execution/page/PageAction.h"

PageAction PageAction::setValue(const FormKey& form, const QString& element, const QString& value)
{
    PageAction action;
    action.kind = Kind::SetValue;
    action.form = form;
    action.element = element;
    action.text = value;
    return action;
}

PageAction PageAction::setChecked(const FormKey& form, const QString& element, bool checked)
{
    PageAction action;
    action.kind = Kind::SetChecked;
    action.form = form;
    action.element = element;
    action.checked = checked;
    return action;
}

// Both ways of choosing travel together: the text is tried first, and `position` may be empty,
// which leaves no fallback.
PageAction PageAction::selectOne(const FormKey& form, const QString& element, const QString& text,
                                 std::optional<int> position)
{
    PageAction action;
    action.kind = Kind::SelectOne;
    action.form = form;
    action.element = element;
    action.text = text;
    action.position = position;
    return action;
}

PageAction PageAction::setSelectedIndex(const FormKey& form, const QString& element, int position)
{
    PageAction action;
    action.kind = Kind::SetSelectedIndex;
    action.form = form;
    action.element = element;
    action.position = position;
    return action;
}

// Carries the same members as setSelectedIndex(); only the kind tells adding to a selection from
// replacing it.
PageAction PageAction::selectMultiple(const FormKey& form, const QString& element, int position)
{
    PageAction action;
    action.kind = Kind::SelectMultiple;
    action.form = form;
    action.element = element;
    action.position = position;
    return action;
}

PageAction PageAction::clickRadio(const FormKey& form, const QString& element, int position)
{
    PageAction action;
    action.kind = Kind::ClickRadio;
    action.form = form;
    action.element = element;
    action.position = position;
    return action;
}

PageAction PageAction::submitForm(const FormKey& form, const QString& button, bool buttonRequired)
{
    PageAction action;
    action.kind = Kind::SubmitForm;
    action.form = form;
    // The button's name travels in `element`, as a field's name does for the other kinds. It may
    // be empty, which asks for no particular button.
    action.element = button;
    action.buttonRequired = buttonRequired;
    return action;
}

// Links are counted over the whole document, so `form` keeps its default (position 0) and means
// nothing here.
PageAction PageAction::clickLink(int position)
{
    PageAction action;
    action.kind = Kind::ClickLink;
    action.position = position;
    return action;
}
