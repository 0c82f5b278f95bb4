// The page's side of the web build, run before the program starts.
//
// Saved state: the program starts in /save, a folder kept in the browser's
// storage (IndexedDB) for this page's origin. It is loaded before main()
// runs, and copied back after every save (Module.hwSaveFolder, called by
// web.cpp once the save's atomic sequence is done in memory). One copy
// runs at a time; a save during a copy asks for one more after it.
// Module.hwSavesStored counts finished copies (the browser test waits on it).
//
// Score service: the page's own server, which the score service is when it
// serves the page (--web): the game's score host becomes the page's host
// and port, and its socket a WebSocket to it (wss:// on an https page).
//
// Focus: the browser's GLFW never reports focus, so its window's focus
// attribute follows the page: lost on blur or when the tab is hidden,
// back on focus or when shown. The host suspends and resumes on it as on
// the desktop.
//
// Only in a page: the unit tests run the same program under node, in
// Emscripten's in-memory file system alone.
if (typeof window === 'object') {
Module['preRun'] = Module['preRun'] || [];
if (location.hostname) {
  Module['websocket'] = { url: location.protocol === 'https:' ? 'wss://' : 'ws://' };
}
Module['preRun'].push(function () {
  if (location.hostname) {
    var port = location.port || (location.protocol === 'https:' ? '443' : '80');
    ENV['HUDDLEWICK_SCORE_HOST'] = location.hostname + ':' + port;
  }
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  FS.chdir('/save');
  addRunDependency('hw-save-folder');
  FS.syncfs(true, function (err) {
    if (err) console.log('saved state could not be loaded: ' + err);
    removeRunDependency('hw-save-folder');
  });
});

Module['hwSavesStored'] = 0;
(function () {
  var copying = false;
  var again = false;
  function copy() {
    copying = true;
    again = false;
    FS.syncfs(false, function (err) {
      copying = false;
      if (err) console.log('saved state could not be stored: ' + err);
      else Module['hwSavesStored']++;
      if (again) copy();
    });
  }
  Module['hwSaveFolder'] = function () {
    if (copying) again = true;
    else copy();
  };
})();

(function () {
  var GLFW_FOCUSED = 0x00020001;
  function setFocus(focused) {
    if (typeof GLFW === 'undefined' || !GLFW.windows) return;
    GLFW.windows.forEach(function (win) {
      if (win) win.attributes[GLFW_FOCUSED] = focused ? 1 : 0;
    });
  }
  function follow() { setFocus(document.visibilityState === 'visible' && document.hasFocus()); }
  window.addEventListener('focus', follow);
  window.addEventListener('blur', follow);
  document.addEventListener('visibilitychange', follow);
  // A window made while the page has focus starts focused.
  Module['postRun'] = Module['postRun'] || [];
  Module['postRun'].push(follow);
  Module['hwFollowFocus'] = follow;
})();
}
