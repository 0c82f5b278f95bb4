// xclient: window-manager actions the display tests need and xdotool lacks.
//
//   xclient close <window>   asks the window to close, as its close button
//                            does (WM_PROTOCOLS / WM_DELETE_WINDOW)
//   xclient blur             takes the keyboard focus away from every window
//
// Exit status 0 on success, 1 when the display cannot be opened, 2 on bad
// arguments.
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  if (!strcmp(argv[1], "close") && argc == 3) {
    Window w = strtoul(argv[2], nullptr, 0);
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
  } else if (!strcmp(argv[1], "blur") && argc == 2) {
    XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
  } else {
    XCloseDisplay(dpy);
    return 2;
  }
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return 0;
}
