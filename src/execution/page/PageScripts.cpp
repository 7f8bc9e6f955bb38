#include "execution/page/PageScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Helpers shared by every script. A miss throws a short reason, which the wrapper turns into
// {ok: false}. A control named like a form property (name, submit, elements) shadows that property on
// the form object, so forms are read only through attributes, collections and prototype methods.
const char* const Helpers = R"JS(
function findForm() {
  var f = ('formName' in args) ? document.forms.namedItem(args.formName) : document.forms[args.formPosition];
  if (!f) throw 'no such form';
  return f;
}
function controlsOf(f) {
  return Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'elements').get.call(f);
}
// The form's controls with its image buttons, which the form's own collection leaves out, in
// document order.
function controlsAndImagesOf(f) {
  var controls = Array.from(controlsOf(f));
  var images = Array.from(document.querySelectorAll('input[type=image i]')).filter(function (i) {
    return i.form === f;
  });
  if (images.length === 0) return controls;
  return controls.concat(images).sort(function (a, b) {
    return (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) ? -1 : 1;
  });
}
function findControl() {
  var c = controlsOf(findForm()).namedItem(args.element);
  if (!c) throw 'no such element';
  return c;
}
function first(c) { return (c instanceof RadioNodeList) ? c[0] : c; }
// Where the form goes, as the browser resolves it: a form without an action goes to the document's own
// address.
function actionOf(f) {
  var action = f.getAttribute('action');
  try {
    var url = new URL(action ? action : document.URL, document.baseURI);
    url.hash = '';
    return url.href;
  } catch (e) {
    return '';
  }
}
function findList() {
  var el = first(findControl());
  if (!(el instanceof HTMLSelectElement)) throw 'not a list';
  return el;
}
function typeOf(el) {
  if (typeof el.type !== 'string') return '';
  return (el instanceof HTMLInputElement && el.type === 'image') ? 'submit' : el.type;
}
function edited(el) {
  el.dispatchEvent(new Event('input', {bubbles: true}));
  el.dispatchEvent(new Event('change', {bubbles: true}));
  return {ok: true};
}
)JS";

const char* const FormNames = R"JS(
return {ok: true, names: Array.from(document.forms, function (f) { return f.getAttribute('name') || ''; })};
)JS";

const char* const FormElements = R"JS(
return {ok: true, elements: controlsAndImagesOf(findForm()).map(function (el) {
  return {type: typeOf(el), name: el.getAttribute('name') || ''};
})};
)JS";

// One JSON text rather than arrays: a page with ten thousand controls crosses into C++ several times
// faster so. Each part fails on its own.
const char* const Inventory = R"JS(
var parts = {};
try {
  parts.forms = Array.from(document.forms, function (f) { return f.getAttribute('name') || ''; });
} catch (e) {}
try {
  var form = document.forms[0];
  if (form) {
    var controls = controlsAndImagesOf(form), types = [], names = [];
    for (var i = 0; i < controls.length; ++i) {
      types.push(typeOf(controls[i]));
      names.push(controls[i].getAttribute('name') || '');
    }
    parts.types = types;
    parts.names = names;
  }
} catch (e) {}
try {
  parts.links = Array.from(document.links, function (a) { return a.href; });
} catch (e) {}
return {ok: true, json: JSON.stringify(parts)};
)JS";

const char* const OptionTexts = R"JS(
return {ok: true, texts: Array.from(findList().options, function (o) { return o.text; })};
)JS";

const char* const SetSelectedIndex = R"JS(
var el = findList();
if (!(args.position >= 0 && args.position < el.options.length)) throw 'no such option';
el.selectedIndex = args.position;
return edited(el);
)JS";

const char* const Links = R"JS(
return {ok: true, links: Array.from(document.links, function (a) { return a.href; })};
)JS";

const char* const SetValue = R"JS(
var el = first(findControl());
if (!('value' in el)) throw 'element has no value';
el.value = args.value;
return edited(el);
)JS";

const char* const SetChecked = R"JS(
var el = first(findControl());
if (!(el instanceof HTMLInputElement) || (el.type !== 'checkbox' && el.type !== 'radio'))
  throw 'not a check box';
el.checked = args.checked;
return edited(el);
)JS";

const char* const SelectOne = R"JS(
var el = findList();
var chosen = -1;
for (var i = 0; i < el.options.length; ++i) {
  if (el.options[i].text === args.text) chosen = i;
}
if (chosen < 0 && 'position' in args && args.position >= 0 && args.position < el.options.length)
  chosen = args.position;
if (chosen < 0) throw 'no such option';
el.selectedIndex = chosen;
return edited(el);
)JS";

const char* const SelectMultiple = R"JS(
var el = findList();
var option = el.options[args.position];
if (!option) throw 'no such option';
option.selected = true;
return edited(el);
)JS";

const char* const ClickRadio = R"JS(
var c = findControl();
var button = (c instanceof RadioNodeList) ? c[args.position] : (args.position === 0 ? c : null);
if (!button) throw 'no such button';
button.click();
return {ok: true};
)JS";

// Before the form goes out, every answer that the page's own requests get from then on is noted in
// this world, where page scripts cannot reach it. Answers are reported once the body has arrived.
const char* const SubmitForm = R"JS(
var f = findForm();
var control = null;
if (args.button) {
  control = controlsAndImagesOf(f).find(function (c) {
    return c.getAttribute('name') === args.button && typeOf(c) === 'submit' &&
      (c instanceof HTMLButtonElement || c instanceof HTMLInputElement);
  });
  if (!control && args.buttonRequired) throw 'no such element';
}
if (window.quillanRequestObserver) window.quillanRequestObserver.disconnect();
var answered = window.quillanAnswered = [];
try {
  window.quillanRequestObserver = new PerformanceObserver(function (list) {
    list.getEntries().forEach(function (e) {
      if (/^(fetch|xmlhttprequest|beacon)$/.test(e.initiatorType)) answered.push(e.name);
    });
  });
  window.quillanRequestObserver.observe({type: 'resource'});
} catch (e) {}
var sent = {name: f.getAttribute('name') || '', id: f.getAttribute('id') || '', action: actionOf(f)};
if (!control) {
  control = f.elements.namedItem('submit');
  if (control) control = first(control);
}
if (control) {
  try { control.click(); } catch (e) {}
} else {
  HTMLFormElement.prototype.submit.call(f);
}
return {ok: true, form: sent};
)JS";

// A site that refuses what a form sent commonly shows the same form again, the values in it, with its
// error beside the field or above the form. Only the innermost marks count, so that a row marked as
// wrong gives the message inside it; messages beside one field come before notices about the form.
const char* const Refusal = R"JS(
var sent = args.form;
var shown = Array.from(document.forms).some(function (f) {
  var same = (sent.name !== '' && f.getAttribute('name') === sent.name) ||
    (sent.id !== '' && f.getAttribute('id') === sent.id) || (sent.action !== '' && actionOf(f) === sent.action);
  if (!same) return false;
  var controls = controlsOf(f);
  return args.fields.every(function (name) { return controls.namedItem(name) !== null; });
});
if (!shown) return {ok: true, refused: false};
var marks;
try {
  marks = Array.from(document.querySelectorAll(args.marks));
} catch (e) {
  return {ok: true, refused: false, marksInvalid: true};
}
var isControl = function (el) {
  return el instanceof HTMLInputElement || el instanceof HTMLSelectElement || el instanceof HTMLTextAreaElement;
};
var textOf = function (el) { return (el.innerText || '').replace(/\s+/g, ' ').trim(); };
var visible = function (el) {
  return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
};
marks = marks.filter(function (el) { return visible(el) && (isControl(el) || textOf(el) !== ''); });
marks = marks.filter(function (el) {
  return !marks.some(function (other) { return other !== el && el.contains(other); });
});
if (marks.length === 0) return {ok: true, refused: false};
var controlsIn = function (el) {
  return el.querySelectorAll('input:not([type=hidden]):not([type=submit]):not([type=image]), select, textarea').length;
};
var beside = [], about = [], fields = [];
marks.forEach(function (el) {
  if (isControl(el)) {
    var message = document.getElementById(el.getAttribute('aria-errormessage') || '');
    var words = message ? textOf(message) : '';
    fields.push(words !== '' ? words : 'the field "' + (el.getAttribute('name') || el.id) + '" is marked as wrong');
    return;
  }
  var box = el.parentElement;
  while (box && controlsIn(box) === 0) box = box.parentElement;
  (box && controlsIn(box) === 1 ? beside : about).push(textOf(el));
});
var said = beside.length > 0 ? beside : (about.length > 0 ? about : fields);
return {ok: true, refused: true, words: said.filter(function (w, i) { return said.indexOf(w) === i; }).join(' ')};
)JS";

const char* const AnsweredRequests = R"JS(
return {ok: true, names: window.quillanAnswered || []};
)JS";

const char* const ClickLink = R"JS(
var a = document.links[args.position];
if (!a) throw 'no such link';
a.click();
return {ok: true};
)JS";

// A miss says whether what the operation looks for is not there (yet), how long the page has been
// still and what it is still waiting for, so that a caller can tell a page still being built from one
// that is done. The page's own world answers the question as one text, when its watch is there.
const char* const Miss = R"JS(
var why = String(e), pending = {};
try {
  var heard = function (ev) { if (typeof ev.detail === 'string') pending = JSON.parse(ev.detail); };
  document.addEventListener('quillan-pending', heard);
  document.dispatchEvent(new CustomEvent('quillan-pending-ask'));
  document.removeEventListener('quillan-pending', heard);
} catch (x) {}
return {ok: false, error: why, missing: /^no such (form|element|link)$/.test(why),
        quietMs: typeof pending.quietMs === 'number' ? pending.quietMs : -1,
        requests: typeof pending.requests === 'number' ? pending.requests : 0,
        nextTimerMs: typeof pending.nextTimerMs === 'number' ? pending.nextTimerMs : -1};
)JS";

// A page that reacts to an edit a moment later, in its next animation frame or a timeout (a
// suggestion written into the next field, a mask applied), must have done so before the next edit, as
// it always has with a person: otherwise it writes over the value that came after. Only what was asked
// for since the previous operation on the document began is waited for, only what the first try
// found, and only what is due within `withinMs`: a page that draws in every frame or polls on a timer
// holds each operation up by one round at most.
const char* const AfterReactions = R"JS(
var told = null;
try {
  var heard = function (ev) { if (typeof ev.detail === 'string') told = ev.detail.split('|'); };
  document.addEventListener('quillan-reactions', heard);
  document.dispatchEvent(new CustomEvent('quillan-reactions-ask'));
  document.removeEventListener('quillan-reactions', heard);
} catch (x) {}
var seq = told && told.length === 2 ? +told[0] : null;
if (seq !== null && typeof gate.mark === 'number' && seq > gate.mark) {
  var upTo = typeof gate.upTo === 'number' ? gate.upTo : seq;
  var due = told[1].split(',').some(function (r) {
    var parts = r.split(':'), asked = +parts[0];
    return parts.length === 2 && asked > gate.mark && asked <= upTo && +parts[1] <= gate.withinMs;
  });
  if (due) return {ok: false, reactionDue: true, upTo: upTo};
}
var result = operation();
if (result && typeof result === 'object') result.reactionMark = seq;
return result;
)JS";

QString call(const char* body, const QJsonObject& args)
{
    return QStringLiteral("(function (args) {'use strict';") + QLatin1String(Helpers) +
           QStringLiteral("try {") + QLatin1String(body) + QStringLiteral("} catch (e) {") +
           QLatin1String(Miss) + QStringLiteral("}})(") +
           QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) + QLatin1Char(')');
}

QJsonObject formArgs(const FormKey& form)
{
    if (form.byPosition)
        return {{QStringLiteral("formPosition"), form.position}};
    return {{QStringLiteral("formName"), form.name}};
}

QJsonObject elementArgs(const FormKey& form, const QString& element)
{
    QJsonObject args = formArgs(form);
    args.insert(QStringLiteral("element"), element);
    return args;
}

} // namespace

QString PageScripts::afterReactions(const QString& operation, const ReactionGate& gate)
{
    QJsonObject args{{QStringLiteral("withinMs"), gate.withinMs}};
    if (gate.mark)
        args.insert(QStringLiteral("mark"), *gate.mark);
    if (gate.upTo)
        args.insert(QStringLiteral("upTo"), *gate.upTo);
    return QStringLiteral("(function (gate) {'use strict'; var operation = function () { return ") +
           operation + QStringLiteral("; };") + QLatin1String(AfterReactions) + QStringLiteral("})(") +
           QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) + QLatin1Char(')');
}

QString PageScripts::pendingWatch()
{
    // Kept in a file of its own, so that its syntax is checked like any script's; read once.
    static const QString watch = [] {
        QFile file(QStringLiteral(":/page/PendingWatch.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the page watch is not among the program's resources");
        return QString::fromUtf8(file.readAll());
    }();
    return watch;
}

QString PageScripts::formNames()
{
    return call(FormNames, {});
}

QString PageScripts::formElements(const FormKey& form)
{
    return call(FormElements, formArgs(form));
}

QString PageScripts::links()
{
    return call(Links, {});
}

QString PageScripts::setValue(const FormKey& form, const QString& element, const QString& value)
{
    QJsonObject args = elementArgs(form, element);
    args.insert(QStringLiteral("value"), value);
    return call(SetValue, args);
}

QString PageScripts::setChecked(const FormKey& form, const QString& element, bool checked)
{
    QJsonObject args = elementArgs(form, element);
    args.insert(QStringLiteral("checked"), checked);
    return call(SetChecked, args);
}

QString PageScripts::selectOne(const FormKey& form, const QString& element, const QString& text,
                               std::optional<int> position)
{
    QJsonObject args = elementArgs(form, element);
    args.insert(QStringLiteral("text"), text);
    if (position)
        args.insert(QStringLiteral("position"), *position);
    return call(SelectOne, args);
}

QString PageScripts::selectMultiple(const FormKey& form, const QString& element, int position)
{
    QJsonObject args = elementArgs(form, element);
    args.insert(QStringLiteral("position"), position);
    return call(SelectMultiple, args);
}

QString PageScripts::clickRadio(const FormKey& form, const QString& element, int position)
{
    QJsonObject args = elementArgs(form, element);
    args.insert(QStringLiteral("position"), position);
    return call(ClickRadio, args);
}

QString PageScripts::submitForm(const FormKey& form, const QString& button, bool buttonRequired)
{
    QJsonObject args = formArgs(form);
    args.insert(QStringLiteral("button"), button);
    args.insert(QStringLiteral("buttonRequired"), buttonRequired);
    return call(SubmitForm, args);
}

QString PageScripts::refusal(const SentForm& form, const QStringList& filledFields, const QString& errorMarks)
{
    const QJsonObject sent{{QStringLiteral("name"), form.name},
                           {QStringLiteral("id"), form.id},
                           {QStringLiteral("action"), form.action}};
    return call(Refusal, {{QStringLiteral("form"), sent},
                          {QStringLiteral("fields"), QJsonArray::fromStringList(filledFields)},
                          {QStringLiteral("marks"), errorMarks}});
}

QString PageScripts::answeredRequests()
{
    return call(AnsweredRequests, {});
}

QString PageScripts::clickLink(int position)
{
    return call(ClickLink, {{QStringLiteral("position"), position}});
}

QString PageScripts::inventory()
{
    return call(Inventory, {});
}

QString PageScripts::optionTexts(const FormKey& form, const QString& element)
{
    return call(OptionTexts, elementArgs(form, element));
}

QString PageScripts::setSelectedIndex(const FormKey& form, const QString& element, int position)
{
    QJsonObject args = elementArgs(form, element);
    args.insert(QStringLiteral("position"), position);
    return call(SetSelectedIndex, args);
}
