// Runs in the page's own world before its scripts: notes the requests (fetch, XMLHttpRequest) that the
// page has in flight, the timers and animation frames it has asked for and when its document last
// changed, and tells them when asked. The page must not be able to tell: each function keeps the original's
// behaviour, name, length and source text, and everything used later was taken before any script of the page
// ran. Nothing of ours runs in the application world until an operation asks: a world set up in every
// document costs each page load a millisecond or two, mostly on pages that no operation ever touches.
(function () {
  'use strict';
  var apply = Reflect.apply, defineProperty = Object.defineProperty, create = Object.create;
  var weakGet = WeakMap.prototype.get, weakSet = WeakMap.prototype.set;
  var nowOf = Performance.prototype.now, clock = performance, stringify = JSON.stringify;
  var listen = EventTarget.prototype.addEventListener, unlisten = EventTarget.prototype.removeEventListener;
  var dispatch = EventTarget.prototype.dispatchEvent, NativeCustomEvent = CustomEvent;
  var NativeObserver = PerformanceObserver, observe = PerformanceObserver.prototype.observe;
  var entriesOf = PerformanceObserverEntryList.prototype.getEntries;
  var NativeMutationObserver = MutationObserver, observeMutations = MutationObserver.prototype.observe;
  var readyStateOf = Object.getOwnPropertyDescriptor(Document.prototype, 'readyState').get;
  var initiatorOf = Object.getOwnPropertyDescriptor(PerformanceResourceTiming.prototype, 'initiatorType').get;
  var now = function () { return apply(nowOf, clock, []); };
  var originals = new WeakMap();
  var disguise = function (wrapper, original) {
    defineProperty(wrapper, 'name', {value: original.name});
    defineProperty(wrapper, 'length', {value: original.length});
    apply(weakSet, originals, [wrapper, original]);
    return wrapper;
  };
  var nativeToString = Function.prototype.toString;
  var wrappers = {
    toString() {
      var original = apply(weakGet, originals, [this]);
      return apply(nativeToString, original === undefined ? this : original, arguments);
    }
  };
  Function.prototype.toString = disguise(wrappers.toString, nativeToString);

  // Requests: XMLHttpRequest ends with loadend; a fetch with its entry in the resource timeline, which
  // a failed one never gets, so a fetch counts for FetchCapMs at most.
  var FetchCapMs = 30000, fetches = create(null), first = 0, end = 0, xhrs = 0, timeouts = create(null), intervals = create(null);
  var delayOf = function (timeout) {
    var delay = typeof timeout === 'number' ? timeout : (typeof timeout === 'string' ? +timeout : 0);
    return delay > 0 ? delay : 0;
  };
  var observer = new NativeObserver(function (list) {
    var entries = apply(entriesOf, list, []);
    for (var i = 0; i < entries.length; ++i) {
      if (apply(initiatorOf, entries[i], []) === 'fetch' && first < end) delete fetches[first++];
    }
  });
  apply(observe, observer, [{type: 'resource'}]);
  var xhrEnded = function () { --xhrs; apply(unlisten, this, ['loadend', xhrEnded]); };
  var w = window, XhrSend = XMLHttpRequest.prototype.send;
  var nativeSetTimeout = w.setTimeout, nativeSetInterval = w.setInterval;
  var nativeClearTimeout = w.clearTimeout, nativeClearInterval = w.clearInterval, nativeFetch = w.fetch;
  // The page's reactions: animation frames and timeouts asked for and not yet run, each numbered in the
  // order asked, for an operation to let those that the edit before it started run first.
  var nativeRequestFrame = w.requestAnimationFrame, nativeCancelFrame = w.cancelAnimationFrame;
  var asked = 0, frames = create(null), timeoutsAsked = create(null);
  // The arguments with the handler replaced, copied without anything the page can change.
  var withHandler = function (handler, list) {
    var copy = [handler];
    for (var i = 1; i < list.length; ++i) copy[i] = list[i];
    return copy;
  };
  var cleared = function (id) {
    if (typeof id === 'number') { delete timeouts[id]; delete timeoutsAsked[id]; delete intervals[id]; }
  };
  var own = {
    setTimeout(handler, timeout) {
      var seq = ++asked, id;
      var ran = function () {
        delete timeouts[id];
        delete timeoutsAsked[id];
        return apply(handler, this, arguments);
      };
      id = apply(nativeSetTimeout, this, typeof handler === 'function' ? withHandler(ran, arguments) : arguments);
      timeouts[id] = now() + delayOf(timeout);
      timeoutsAsked[id] = seq;
      return id;
    },
    setInterval(handler, timeout) {
      var id = apply(nativeSetInterval, this, arguments);
      intervals[id] = {start: now(), period: delayOf(timeout)};
      return id;
    },
    clearTimeout(id) {
      var result = apply(nativeClearTimeout, this, arguments);
      cleared(id);
      return result;
    },
    clearInterval(id) {
      var result = apply(nativeClearInterval, this, arguments);
      cleared(id);
      return result;
    },
    requestAnimationFrame(callback) {
      var seq = ++asked, id;
      var ran = function () {
        delete frames[id];
        return apply(callback, this, arguments);
      };
      id = apply(nativeRequestFrame, this, typeof callback === 'function' ? [ran] : arguments);
      frames[id] = seq;
      return id;
    },
    cancelAnimationFrame(id) {
      var result = apply(nativeCancelFrame, this, arguments);
      if (typeof id === 'number') delete frames[id];
      return result;
    },
    fetch(input, init) {
      var result = apply(nativeFetch, this, arguments);
      fetches[end++] = now();
      return result;
    },
    send(body) {
      apply(listen, this, ['loadend', xhrEnded]);
      ++xhrs;
      try {
        return apply(XhrSend, this, arguments);
      } catch (e) {
        --xhrs;
        apply(unlisten, this, ['loadend', xhrEnded]);
        throw e;
      }
    }
  };
  w.setTimeout = disguise(own.setTimeout, nativeSetTimeout);
  w.setInterval = disguise(own.setInterval, nativeSetInterval);
  w.clearTimeout = disguise(own.clearTimeout, nativeClearTimeout);
  w.clearInterval = disguise(own.clearInterval, nativeClearInterval);
  w.fetch = disguise(own.fetch, nativeFetch);
  w.requestAnimationFrame = disguise(own.requestAnimationFrame, nativeRequestFrame);
  w.cancelAnimationFrame = disguise(own.cancelAnimationFrame, nativeCancelFrame);
  XMLHttpRequest.prototype.send = disguise(own.send, XhrSend);

  // The document's last change: its content or attributes, or the end of its loading. Watched only
  // once the document is parsed; until then the page is loading anyway.
  var lastChange = now();
  var changed = function () { lastChange = now(); };
  var watchChanges = function () {
    changed();
    var options = create(null);
    options.childList = options.subtree = options.attributes = options.characterData = true;
    apply(observeMutations, new NativeMutationObserver(changed), [document, options]);
  };
  if (apply(readyStateOf, document, []) === 'loading')
    apply(listen, document, ['DOMContentLoaded', watchChanges]);
  else
    watchChanges();
  apply(listen, w, ['load', changed]);

  // A timer past its time has run (or is about to): it stays pending a little beyond it.
  var PastDueMs = 100;
  apply(listen, document, ['quillan-pending-ask', function () {
    var t = now(), next = -1, id, left;
    while (first < end && fetches[first] < t - FetchCapMs) delete fetches[first++];
    for (id in timeouts) {
      left = timeouts[id] - t;
      if (left < -PastDueMs) { delete timeouts[id]; continue; }
      if (left < 0) left = 0;
      if (next < 0 || left < next) next = left;
    }
    for (id in intervals) {
      var period = intervals[id].period;
      left = period > 0 ? period - (t - intervals[id].start) % period : 0;
      if (next < 0 || left < next) next = left;
    }
    var init = create(null);
    init.detail = stringify({requests: end - first + xhrs, nextTimerMs: next, quietMs: t - lastChange});
    apply(dispatch, document, [new NativeCustomEvent('quillan-pending', init)]);
  }]);
  // Asked before every operation, so kept to a short text: "asked|number:due in ms,..." (a frame is
  // due at once); a timeout past its time by PastDueMs is taken to have run.
  apply(listen, document, ['quillan-reactions-ask', function () {
    var t = now(), reactions = '', id;
    for (id in frames) reactions += ',' + frames[id] + ':0';
    for (id in timeoutsAsked) {
      if (!(id in timeouts) || timeouts[id] - t < -PastDueMs) { delete timeoutsAsked[id]; continue; }
      reactions += ',' + timeoutsAsked[id] + ':' + (timeouts[id] > t ? timeouts[id] - t : 0);
    }
    var init = create(null);
    init.detail = asked + '|' + reactions;
    apply(dispatch, document, [new NativeCustomEvent('quillan-reactions', init)]);
  }]);
})();
