// GLFW 3.3's gamepad calls on the page's Gamepad API (see glfw_web.h).
// A pad in the browser's "standard" mapping is a gamepad: its buttons
// 0-3 A B X Y, 4-5 bumpers, 6-7 analog triggers, 8 back, 9 start, 10-11
// stick presses, 12-15 d-pad up down left right, 16 guide; its axes left
// x y, right x y. GLFW's gamepad state orders them differently:
// kButtons[i] is the standard button read as GLFW gamepad button i.
mergeInto(LibraryManager.library, {
  $hwGamepad: function (jid) {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pad = pads[jid];
    return pad && pad.connected && pad.mapping === 'standard' ? pad : null;
  },
  glfwJoystickIsGamepad__deps: ['$hwGamepad'],
  glfwJoystickIsGamepad: function (jid) { return hwGamepad(jid) ? 1 : 0; },
  glfwGetGamepadState__deps: ['$hwGamepad'],
  glfwGetGamepadState: function (jid, state) {
    var pad = hwGamepad(jid);
    if (!pad) return 0;
    var kButtons = [0, 1, 2, 3, 4, 5, 8, 9, 16, 10, 11, 12, 15, 13, 14];
    for (var i = 0; i < 15; i++) {
      var b = pad.buttons[kButtons[i]];
      HEAPU8[state + i] = b && b.pressed ? 1 : 0;
    }
    // Axes after the 15 buttons and one byte of padding.
    var axes = (state + 16) >> 2;
    for (var a = 0; a < 4; a++) HEAPF32[axes + a] = pad.axes[a] || 0;
    for (var t = 0; t < 2; t++) {
      var trigger = pad.buttons[6 + t];
      HEAPF32[axes + 4 + t] = (trigger ? trigger.value : 0) * 2 - 1;
    }
    return 1;
  },
});
