// Notes what the person does in the page, as the steps a script takes, for the recording mode of the
// script-creation area. It runs in a world of its own, so that the page's scripts neither see it nor
// reach the console it reports through, and it notes only events the browser marks as the person's own
// (isTrusted): a value the page's script puts into a field, or a click it makes, is never a step.
(function () {
  'use strict';
  if (window.quillanRecorder) {
    window.quillanRecorder.on = true;
    return;
  }
  var recorder = window.quillanRecorder = {on: true};

  // At once, while the event runs: a click that sends the form is noted before the page goes.
  var mark = QUILLAN_MARK;
  var send = function (step) {
    if (recorder.on) console.log(mark + JSON.stringify(step));
  };

  // The form as page inspection lists it: its name when that finds it, else its position.
  var formOf = function (el) {
    var form = el.form;
    if (!form) return null;
    var name = form.getAttribute('name') || '';
    return {
      name: name,
      nameFindsIt: name !== '' && document.forms.namedItem(name) === form,
      position: Array.prototype.indexOf.call(document.forms, form)
    };
  };
  var typeOf = function (el) {
    if (typeof el.type !== 'string') return '';
    return (el instanceof HTMLInputElement && el.type === 'image') ? 'submit' : el.type;
  };
  var stepOf = function (el, kind) {
    return {kind: kind, form: formOf(el), type: typeOf(el), name: el.getAttribute('name') || ''};
  };

  // A line of a multiple-choice list adds one option to what is chosen: a change notes the options
  // chosen since the list was entered or last changed, not again those chosen before.
  var chosenBefore = new WeakMap();
  var chosenOf = function (select) {
    var chosen = [];
    for (var i = 0; i < select.options.length; ++i) {
      if (select.options[i].selected) chosen.push(i);
    }
    return chosen;
  };
  document.addEventListener('focusin', function (event) {
    var el = event.target;
    if (el instanceof HTMLSelectElement && el.multiple && !chosenBefore.has(el))
      chosenBefore.set(el, chosenOf(el));
  }, true);

  document.addEventListener('change', function (event) {
    var el = event.target;
    if (!event.isTrusted || !el || !el.form) return;
    var type = typeOf(el);
    var step;
    if (el instanceof HTMLSelectElement) {
      step = stepOf(el, 'list');
      step.options = [];
      var before = el.multiple ? (chosenBefore.get(el) || []) : [];
      for (var i = 0; i < el.options.length; ++i) {
        if (el.options[i].selected && before.indexOf(i) < 0)
          step.options.push({position: i, text: el.options[i].text});
      }
      if (el.multiple) chosenBefore.set(el, chosenOf(el));
      if (step.options.length === 0) return;
    } else if (type === 'checkbox') {
      step = stepOf(el, 'checkbox');
      step.checked = el.checked;
    } else if (type === 'radio') {
      step = stepOf(el, 'radio');
      var group = el.form.elements.namedItem(el.getAttribute('name') || '');
      step.position = (group && typeof group.length === 'number')
          ? Array.prototype.indexOf.call(group, el) : 0;
      if (!el.checked) return;
    } else if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) {
      if (type === 'submit' || type === 'button' || type === 'reset' || type === 'file') return;
      step = stepOf(el, 'value');
      step.value = el.value;
    } else {
      return;
    }
    send(step);
  }, true);

  document.addEventListener('click', function (event) {
    if (!event.isTrusted || !(event.target instanceof Element)) return;
    var el = event.target.closest('button, input, a[href], area[href]');
    if (!el) return;
    if ((el instanceof HTMLButtonElement && el.type === 'submit') ||
        (el instanceof HTMLInputElement && (el.type === 'submit' || el.type === 'image'))) {
      if (el.form) send(stepOf(el, 'submit'));
      return;
    }
    if (el instanceof HTMLAnchorElement || el instanceof HTMLAreaElement) {
      send({kind: 'link', position: Array.prototype.indexOf.call(document.links, el)});
    }
  }, true);
})();
