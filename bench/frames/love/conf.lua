-- The memory peer: an empty LOVE game with its default modules (audio
-- included, as our game has it) in a window of our first window's size.
function love.conf(t)
  t.identity = "framesbench"
  t.window.title = "frames bench"
  t.window.width = 640
  t.window.height = 480
end
