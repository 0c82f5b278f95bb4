-- The sprite benchmark's workload for the LOVE peer: BENCH_N sprites of one
-- 64x64 texture per frame, each drawn on its own with its own position,
-- rotation, scale, colour and alpha (LOVE batches them automatically).
-- BENCH_CLIP=1 sets a scissor box that no sprite touches. Runs
-- BENCH_WARMUP frames, then measures BENCH_FRAMES frames and prints one
-- RESULT line with CPU and wall time per frame.
local ffi = require("ffi")
ffi.cdef[[
typedef struct { long tv_sec; long tv_nsec; } bench_timespec;
int clock_gettime(int clock, bench_timespec* tp);
]]
local CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID = 1, 2, 3
local ts = ffi.new("bench_timespec")
local function now(clock)
  ffi.C.clock_gettime(clock, ts)
  return tonumber(ts.tv_sec) + tonumber(ts.tv_nsec) * 1e-9
end

local n = tonumber(os.getenv("BENCH_N") or "1000")
local clip = os.getenv("BENCH_CLIP") == "1"
local warmup = tonumber(os.getenv("BENCH_WARMUP") or "60")
local frames = tonumber(os.getenv("BENCH_FRAMES") or "600")

-- The same generator and sprite set as the C peers.
local seed = 12345
local function rnd()
  seed = (seed * 1664525 + 1013904223) % 4294967296
  return math.floor(seed / 256) / 16777216
end

function love.run()
  local W, H = 800, 600
  local data = love.image.newImageData(64, 64)
  data:mapPixel(function(x, y)
    local dx, dy = (x - 31.5) / 32, (y - 31.5) / 32
    local a = 1 - math.sqrt(dx * dx + dy * dy)
    if a < 0 then a = 0 end
    return 1, 1, 1, a
  end)
  local image = love.graphics.newImage(data)

  local sx, sy, rot, spin, scale, cr, cg, cb, ca = {}, {}, {}, {}, {}, {}, {}, {}, {}
  for i = 1, n do
    sx[i] = 100 + rnd() * (W - 200)
    sy[i] = 100 + rnd() * (H - 200)
    rot[i] = rnd() * 360
    spin[i] = rnd() * 4 - 2
    scale[i] = 0.25 + rnd() * 0.75
    cr[i] = rnd() * 255
    cg[i] = rnd() * 255
    cb[i] = rnd() * 255
    ca[i] = 0.25 + rnd() * 0.75
  end

  local frame = 0
  local wall0, proc0, main0
  local rad = math.pi / 180
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 1 end
    end
    if frame == warmup then
      wall0, proc0, main0 = now(CLOCK_MONOTONIC), now(CLOCK_PROCESS_CPUTIME_ID),
                            now(CLOCK_THREAD_CPUTIME_ID)
    end
    if frame == warmup + frames then
      local wall = now(CLOCK_MONOTONIC) - wall0
      local proc = now(CLOCK_PROCESS_CPUTIME_ID) - proc0
      local main = now(CLOCK_THREAD_CPUTIME_ID) - main0
      print(string.format("RESULT peer=love n=%d clip=%d frames=%d wall_ms=%.4f total_cpu_ms=%.4f main_cpu_ms=%.4f draw_calls=-1",
        n, clip and 1 or 0, frames, wall * 1000 / frames, proc * 1000 / frames, main * 1000 / frames))
      io.stdout:flush()
      return 0
    end

    love.graphics.origin()
    love.graphics.setScissor()
    love.graphics.clear(0, 0, 0, 1)
    if clip then love.graphics.setScissor(0, 0, 1, 1) end
    local inv = 1 / 255
    for i = 1, n do
      local r = rot[i] + spin[i]
      rot[i] = r
      local s = scale[i]
      love.graphics.setColor(cr[i] * inv, cg[i] * inv, cb[i] * inv, ca[i])
      love.graphics.draw(image, sx[i], sy[i], r * rad, s, s, 32, 32)
    end
    love.graphics.present()
    frame = frame + 1
  end
end
