#pragma once

#include "execution/page/FormKey.h"
#include "execution/page/SentForm.h"

#include <QString>
#include <QStringList>

#include <optional>

/// The JavaScript of every page operation, one builder per operation.
///
/// Each builder returns the source of a function expression that is called at once with its arguments
/// as one JSON object, so values reach the page only as JSON and never as script source. The answer is
/// a plain object: {ok: true, ...} on success, {ok: false, error: "<why>", missing, quietMs, requests,
/// nextTimerMs} when the form, element, option or link is missing or the element refuses the
/// operation; `missing` is true when the form, element or link is not on the page, `quietMs` says how
/// long the page has made no change (-1 when it cannot tell), `requests` how many of its own requests
/// are in flight, and `nextTimerMs` in how long its next timer is due (-1: none, or it cannot tell).
///
/// Look-ups: a form by position is document.forms[n], by name document.forms.namedItem(name). An
/// element is form.elements.namedItem(name), the collection read through the prototype so that a
/// control named "elements" cannot hide it; when several controls share the name, radio operations
/// take the button at the given position of that group and every other operation takes the first.
/// Edits raise bubbling "input" and "change" events as a person's edit would; clicks are real DOM clicks.
namespace PageScripts {

/// Not a page operation: installed in the page's own world of every document, before its scripts,
/// where it notes the requests and timers that the page has pending and when its document last changed
/// (its content changed, or it finished loading), for the misses to report; and the animation frames
/// and timeouts that the page asked for, for afterReactions().
QString pendingWatch();

/// Where the page's reactions (animation frames, timeouts) stood for the operation before, see
/// afterReactions().
struct ReactionGate
{
    std::optional<double> mark; ///< the reactionMark that the previous operation on the document answered
    std::optional<double> upTo; ///< the upTo of a try that found reactions due
    int withinMs = 0;           ///< timeouts due later than this are not waited for
};
/// Runs `operation` (one of the operations below) once the animation frames and timeouts that the
/// page asked for since `mark`, due within `withinMs`, have run: until then it answers {ok: false,
/// reactionDue: true, upTo}, to be tried again with that `upTo`. Its answer gets reactionMark, to pass
/// on to the next operation on the same document (null when the page cannot tell).
QString afterReactions(const QString& operation, const ReactionGate& gate);

/// {ok, names: [string]}: the name attribute of every form, "" when it has none.
QString formNames();
/// {ok, elements: [{type, name}]}: the controls of the form in document order, with its image buttons
/// (which the form's own collection leaves out). An image button is listed as the submit button it is.
QString formElements(const FormKey& form);
/// {ok, links: [string]}: the absolute address of every link of the page.
QString links();
/// {ok, json}: `json` is the JSON text of {forms?: [string], types?: [string], names?: [string],
/// links?: [string]}, the form names, the type and name of each control of the first form (as
/// formElements() lists them), and the links; a part that cannot be read is left out (types and names when
/// there is no form).
QString inventory();
/// {ok, texts: [string]}: the text of each option of a list, as the page shows it.
QString optionTexts(const FormKey& form, const QString& element);

QString setValue(const FormKey& form, const QString& element, const QString& value);
/// Fails unless the element is a check box or radio button.
QString setChecked(const FormKey& form, const QString& element, bool checked);
/// Chooses the last option whose text equals `text` exactly; when none does, the option at `position`
/// when that is in range; otherwise fails and leaves the selection alone.
QString selectOne(const FormKey& form, const QString& element, const QString& text,
                  std::optional<int> position);
/// Chooses the option at `position`; fails when there is none there.
QString setSelectedIndex(const FormKey& form, const QString& element, int position);
/// Adds the option at `position` to the selection; the others stay as they are.
QString selectMultiple(const FormKey& form, const QString& element, int position);
/// Clicks the button at `position` of the group; a lone button is position 0.
QString clickRadio(const FormKey& form, const QString& element, int position);
/// Clicks the form's submit control (button, or input of type submit or image) named `button`; without
/// one, its control named "submit" (a click that fails still counts as sent); otherwise submits the
/// form directly. With `buttonRequired` and a button named, a form without that button is missing as
/// an element is, and nothing is sent. From then on it notes the addresses of the page's own requests
/// (fetch, XMLHttpRequest, beacon) that have been answered. Answers {ok, form: {name, id, action}}.
QString submitForm(const FormKey& form, const QString& button, bool buttonRequired);
/// {ok, refused, words}: see Browser::readRefusal(); {ok, refused: false, marksInvalid: true} when
/// `errorMarks` is no valid list of selectors.
QString refusal(const SentForm& form, const QStringList& filledFields, const QString& errorMarks);
/// {ok, names: [string]}: the addresses noted since the last submitForm(), in the order answered.
QString answeredRequests();
QString clickLink(int position);

} // namespace PageScripts
