-- The sprite benchmark's window: the same size as the other peers', no
-- vsync, and only the modules the workload needs.
function love.conf(t)
  t.identity = "gfxbench"
  t.window.title = "gfx bench"
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.window.msaa = 0
  t.window.depth = nil
  t.window.stencil = nil
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
  t.modules.touch = false
  t.modules.mouse = false
  t.modules.keyboard = false
  t.modules.thread = false
end
