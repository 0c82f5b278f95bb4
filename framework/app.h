// The app module: the application object, the delegate that turns host
// events into device work and application hooks, display modes, and the
// bb_app_ functions (update rate, device size, saved state, date, ending).
//
// Ownership. One c_App exists (bb_app__app); its constructor creates the
// one c_GameDelegate (bb_app__delegate) and installs it in the host. The
// delegate creates the devices in StartGame and keeps them for the whole
// run. Every delegate operation runs on the main thread inside one of the
// host's guarded wrappers (host/game.h).
//
// Hook order: p_OnCreate once (inside StartGame); then per loop pass
// p_OnRender and zero to four p_OnUpdate; p_OnResume after each resume.
#pragma once

#include "host/game.h"
#include "support/map.h"
#include "support/stack.h"

class gxtkGraphics;   // devices/gxtkgraphics.h
class gxtkAudio;      // devices/gxtkaudio.h
class c_InputDevice;  // framework/input.h

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

// The application object a game derives from; override the four hooks.
class c_App : public Object {
 public:
  // Raises "App has already been created" on a second creation; otherwise
  // becomes bb_app__app and installs a new delegate in the host.
  c_App* m_new();

  virtual int p_OnCreate();  // once, after the devices exist
  virtual int p_OnResume();  // after focus returns
  virtual int p_OnUpdate();  // 60 times a second once the rate is set
  virtual int p_OnRender();  // once per loop pass

  int p_OnLoading();  // 0
  int p_OnResize();   // 0
  int p_OnSuspend();  // 0
  int p_OnClose();    // ends the application
  int p_OnBack();     // ends the application
};

// Receives the host's events; see the delegate operations in app.cpp.
class c_GameDelegate : public BBGameDelegate {
 public:
  gc_ref<gxtkGraphics> m__graphics;  // from StartGame on
  gc_ref<gxtkAudio> m__audio;        // from StartGame on
  gc_ref<c_InputDevice> m__input;    // from StartGame on

  c_GameDelegate* m_new();
  void mark() override;

  void StartGame() override;
  void SuspendGame() override;
  void ResumeGame() override;
  void UpdateGame() override;
  void RenderGame() override;
  void KeyEvent(int event, int data) override;
  void MouseEvent(int event, int data, float x, float y) override;
  void TouchEvent(int event, int data, float x, float y) override;
  void MotionEvent(int event, int data, float x, float y, float z) override;
  void DiscardGraphics() override;
};

class c_DisplayMode : public Object {
 public:
  int m__width = 0;   // pixels
  int m__height = 0;  // pixels

  c_DisplayMode* m_new(int width, int height);
  c_DisplayMode* m_new2();
  int p_Width();
  int p_Height();
};

// The host's event codes under their script names; never instantiated.
class c_BBGameEvent : public Object {
 public:
  static const int KeyDown = BB_KeyDown;
  static const int KeyUp = BB_KeyUp;
  static const int KeyChar = BB_KeyChar;
  static const int MouseDown = BB_MouseDown;
  static const int MouseUp = BB_MouseUp;
  static const int MouseMove = BB_MouseMove;
  static const int TouchDown = BB_TouchDown;
  static const int TouchUp = BB_TouchUp;
  static const int TouchMove = BB_TouchMove;
  static const int MotionAccel = BB_MotionAccel;
};

// The stack of display modes used by the enumeration.
class c_Stack : public BBStack<c_DisplayMode*> {
 public:
  c_Stack* m_new() { return this; }
  c_Stack* m_new2(Array<c_DisplayMode*> values) {
    PushRange(values, 0, values.Length());
    return this;
  }
  void p_Push(c_DisplayMode* value) { Push(value); }
  void p_Push2(Array<c_DisplayMode*> values, int offset, int count) {
    PushRange(values, offset, count);
  }
  void p_Push3(Array<c_DisplayMode*> values, int offset) {
    PushRange(values, offset, values.Length() - offset);
  }
  Array<c_DisplayMode*> p_ToArray() { return ToArray(); }
  int p_Length2() { return m_length; }
};

// Display modes by int key, and its ascending-key subclass.
typedef BBMapNode<c_DisplayMode> c_Node;
class c_Map : public BBMap<c_DisplayMode> {
 public:
  c_Map* m_new() { return this; }
};
class c_IntMap : public c_Map {
 public:
  c_IntMap* m_new() {
    c_Map::m_new();
    return this;
  }
  int p_Compare(int lhs, int rhs) override { return lhs < rhs ? -1 : lhs > rhs ? 1 : 0; }
};

// ---------------------------------------------------------------------------
// Globals (initial values in app.cpp's Init)
// ---------------------------------------------------------------------------

extern gc_ref<c_App> bb_app__app;                   // null: the one application
extern gc_ref<c_GameDelegate> bb_app__delegate;     // null: its delegate
extern BBGame* bb_app__game;                        // the host (BBGame::_game)
extern int bb_app__devWidth;                        // 0: device size at the last refresh
extern int bb_app__devHeight;                       // 0
extern Array<c_DisplayMode*> bb_app__displayModes;  // empty: distinct modes, first listing order
extern gc_ref<c_DisplayMode> bb_app__desktopMode;   // null until enumerated
extern int bb_app__updateRate;                      // 0: last rate set

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int bb_app_SetUpdateRate(int hertz);
int bb_app_UpdateRate();
int bb_app_Millisecs();
int bb_app_DeviceWidth();   // as of the last refresh, not a fresh query
int bb_app_DeviceHeight();
int bb_app_ValidateDeviceWindow(bool notifyApp);  // refreshes the cached size; flag ignored
int bb_app_SetDeviceWindow(int width, int height, int flags);
int bb_app_EnumDisplayModes();
Array<c_DisplayMode*> bb_app_DisplayModes();
c_DisplayMode* bb_app_DesktopMode();
String bb_app_LoadState();
int bb_app_SaveState(String state);  // the host's result is dropped
int bb_app_GetDate(Array<int> date);
Array<int> bb_app_GetDate2();        // a new 7-element array
[[noreturn]] void bb_app_EndApp();   // bbError(""): exit status 0
