-- An empty game: it draws nothing and quits after BENCH_SECONDS (10).
local seconds = tonumber(os.getenv("BENCH_SECONDS") or "10")
function love.update()
  if love.timer.getTime() > seconds then love.event.quit() end
end
