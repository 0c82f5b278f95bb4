// The app module: application object, delegate, display modes, bb_app_.
#include "framework/app.h"

#include "devices/gxtkaudio.h"
#include "devices/gxtkgraphics.h"
#include "framework/audio.h"
#include "framework/graphics.h"
#include "framework/input.h"
#include "runtime/debug.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

gc_ref<c_App> bb_app__app;
gc_ref<c_GameDelegate> bb_app__delegate;
BBGame* bb_app__game = nullptr;
int bb_app__devWidth = 0;
int bb_app__devHeight = 0;
Array<c_DisplayMode*> bb_app__displayModes;
gc_ref<c_DisplayMode> bb_app__desktopMode;
int bb_app__updateRate = 0;

// Resets every module global to its starting state; the host pointer is copied from BBGame::_game,
// so the host must exist before this runs.
static void Init() {
  bb_app__app = nullptr;
  bb_app__delegate = nullptr;
  bb_app__game = BBGame::_game;
  bb_app__devWidth = 0;
  bb_app__devHeight = 0;
  bb_app__displayModes = Array<c_DisplayMode*>();
  bb_app__desktopMode = nullptr;
  bb_app__updateRate = 0;
}

// Marks the collected globals so the application, its delegate, the display mode list and the
// desktop mode stay alive; the host pointer and the two sizes are plain values and need no
// marking.
static void Roots() {
  gc_mark_q(bb_app__app.get());
  gc_mark_q(bb_app__delegate.get());
  gc_mark_q(bb_app__displayModes);
  gc_mark_q(bb_app__desktopMode.get());
}

BB_MODULE(app, BB_LAYER_FRAMEWORK, Init, Roots);

// ---------------------------------------------------------------------------
// c_App
// ---------------------------------------------------------------------------

c_App* c_App::m_new() {
  // A second c_App raises the error before any global is touched, so the first application and its
  // delegate stay installed.
  if (bb_app__app) bbError("App has already been created");
  bb_app__app = this;
  // The delegate is held in a rooted global before the host receives it, so Roots marks it on
  // every collection.
  bb_app__delegate = (new c_GameDelegate)->m_new();
  bb_app__game->SetDelegate(bb_app__delegate);
  return this;
}

int c_App::p_OnCreate() { return 0; }
int c_App::p_OnResume() { return 0; }
int c_App::p_OnUpdate() { return 0; }
int c_App::p_OnRender() { return 0; }
int c_App::p_OnLoading() { return 0; }
int c_App::p_OnResize() { return 0; }
int c_App::p_OnSuspend() { return 0; }
// bb_app_EndApp never returns, so these two hooks end the program instead of returning a value.
int c_App::p_OnClose() { bb_app_EndApp(); }
int c_App::p_OnBack() { bb_app_EndApp(); }

// ---------------------------------------------------------------------------
// c_GameDelegate
// ---------------------------------------------------------------------------
//
// Each operation runs inside one of the host's guarded wrappers. The
// devices exist from StartGame on and are never replaced.

c_GameDelegate* c_GameDelegate::m_new() { return this; }

// Marks the three devices so they live as long as the delegate; the references stay null until
// StartGame fills them.
void c_GameDelegate::mark() {
  gc_mark_q(m__graphics.get());
  gc_mark_q(m__audio.get());
  gc_mark_q(m__input.get());
}

// The steps run in the numbered order; p_OnCreate comes last so the application sees all three
// devices, a refreshed device size and the display mode list.
void c_GameDelegate::StartGame() {
  // 1. Graphics device (sized from the current window), 2. default font.
  m__graphics = new gxtkGraphics();
  bb_graphics_SetGraphicsDevice(m__graphics);
  bb_graphics_SetFont(nullptr, 32);
  // 3. Audio device: without a sound card it prints why and stays mute.
  m__audio = new gxtkAudio();
  bb_audio_SetAudioDevice(m__audio);
  // 4. Input device.
  m__input = (new c_InputDevice)->m_new();
  bb_input_SetInputDevice(m__input);
  // 5. Device size, display modes, then the application.
  bb_app_ValidateDeviceWindow(false);
  // When the host gives no desktop mode, the enumeration takes the cached device size, so it needs
  // the refresh just above.
  bb_app_EnumDisplayModes();
  bb_app__app->p_OnCreate();
}

void c_GameDelegate::SuspendGame() {
  m__audio->Suspend();  // pauses the playing channels
}

void c_GameDelegate::ResumeGame() {
  m__audio->Resume();  // restarts the channels Suspend paused
  bb_app__app->p_OnResume();
}

void c_GameDelegate::UpdateGame() {
  // The cached size is refreshed before each update and each render, so bb_app_DeviceWidth and
  // bb_app_DeviceHeight hold the window size as of this pass.
  bb_app_ValidateDeviceWindow(true);
  m__input->p_BeginUpdate();
  bb_app__app->p_OnUpdate();
  m__input->p_EndUpdate();  // hits and characters last one update
  m__audio->UpdateMusic();  // the streamed tune stays a few hundred ms ahead
}

void c_GameDelegate::RenderGame() {
  bb_app_ValidateDeviceWindow(true);
  m__graphics->BeginRender();  // always 1 on the desktop
  bb_graphics_BeginRender();
  bb_app__app->p_OnRender();
  // The framework's EndRender runs before the device's, so the device flushes its batch only after
  // every drawing call of the frame.
  bb_graphics_EndRender();
  m__graphics->EndRender();  // flushes the pending batch
}

// The back and close keys end the application once the input device has
// recorded them.
void c_GameDelegate::KeyEvent(int event, int data) {
  // The key reaches the input device first, so the press is recorded even when it then ends the
  // application.
  m__input->p_KeyEvent(event, data);
  if (event == BB_KeyDown && (data == KEY_BACK || data == KEY_CLOSE)) bb_app_EndApp();
}

void c_GameDelegate::MouseEvent(int event, int data, float x, float y) {
  m__input->p_MouseEvent(event, data, x, y);
}

void c_GameDelegate::TouchEvent(int event, int data, float x, float y) {
  m__input->p_TouchEvent(event, data, x, y);
}

void c_GameDelegate::MotionEvent(int event, int data, float x, float y, float z) {
  m__input->p_MotionEvent(event, data, x, y, z);
}

void c_GameDelegate::DiscardGraphics() {
  m__graphics->DiscardGraphics();
}

// ---------------------------------------------------------------------------
// c_DisplayMode
// ---------------------------------------------------------------------------

c_DisplayMode* c_DisplayMode::m_new(int width, int height) {
  m__width = width;
  m__height = height;
  return this;
}
c_DisplayMode* c_DisplayMode::m_new2() { return this; }
int c_DisplayMode::p_Width() { return m__width; }
int c_DisplayMode::p_Height() { return m__height; }

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int bb_app_SetUpdateRate(int hertz) {
  // The rate is cached here, so bb_app_UpdateRate reports it without asking the host.
  bb_app__updateRate = hertz;
  bb_app__game->SetUpdateRate(hertz);
  return 0;
}

int bb_app_UpdateRate() { return bb_app__updateRate; }
int bb_app_Millisecs() { return bb_app__game->Millisecs(); }
int bb_app_DeviceWidth() { return bb_app__devWidth; }
int bb_app_DeviceHeight() { return bb_app__devHeight; }

// Only copies the host's current size into the two globals; the flag is ignored and the
// application is not told of a change, so bb_app_DeviceWidth returns the size of the last refresh.
int bb_app_ValidateDeviceWindow(bool) {
  int w = bb_app__game->GetDeviceWidth();
  int h = bb_app__game->GetDeviceHeight();
  if (w != bb_app__devWidth || h != bb_app__devHeight) {
    bb_app__devWidth = w;
    bb_app__devHeight = h;
  }
  return 0;
}

int bb_app_SetDeviceWindow(int width, int height, int flags) {
  bb_app__game->SetDeviceWindow(width, height, flags);
  bb_app_ValidateDeviceWindow(false);
  return 0;
}

// Distinct sizes in the order of their first listing (a size listed at
// several refresh rates appears once).
int bb_app_EnumDisplayModes() {
  Array<BBDisplayMode*> modes = bb_app__game->GetDisplayModes();
  c_IntMap* seen = (new c_IntMap)->m_new();
  c_Stack* distinct = (new c_Stack)->m_new();
  for (int i = 0; i < modes.Length(); ++i) {
    BBDisplayMode* mode = modes[i];
    // Width goes in the upper 16 bits and height in the lower: 1920x1080 gives 1920*65536+1080 =
    // 125830200. The map only answers whether a size was seen; the stack keeps the order of first
    // listing.
    int key = (mode->width << 16) | mode->height;
    if (seen->p_Contains(key)) continue;
    c_DisplayMode* dm = (new c_DisplayMode)->m_new(mode->width, mode->height);
    seen->p_Insert(key, dm);
    distinct->p_Push(dm);
  }
  bb_app__displayModes = distinct->p_ToArray();
  BBDisplayMode* desktop = bb_app__game->GetDesktopMode();
  // Without a host desktop mode the cached device size is used, which is 0x0 if no refresh has run
  // yet.
  bb_app__desktopMode = desktop ? (new c_DisplayMode)->m_new(desktop->width, desktop->height)
                                : (new c_DisplayMode)->m_new(bb_app__devWidth, bb_app__devHeight);
  return 0;
}

Array<c_DisplayMode*> bb_app_DisplayModes() { return bb_app__displayModes; }
c_DisplayMode* bb_app_DesktopMode() { return bb_app__desktopMode; }
String bb_app_LoadState() { return bb_app__game->LoadState(); }

int bb_app_SaveState(String state) {
  bb_app__game->SaveState(state);
  return 0;
}

int bb_app_GetDate(Array<int> date) {
  bb_app__game->GetDate(date);
  return 0;
}

Array<int> bb_app_GetDate2() {
  // Seven entries, all written by the host; what each entry holds is decided by GetDate.
  Array<int> date(7);
  bb_app__game->GetDate(date);
  return date;
}

// An error with an empty message is the way the application ends; the header gives its exit status
// as 0.
void bb_app_EndApp() { bbError(""); }
