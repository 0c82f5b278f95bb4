-- wrk script for the score service's throughput runs: every request is one
-- raw score submission on a new connection ("Connection: close"; the server
-- closes after its reply and wrk connects again). The request targets come
-- from the file named after "--", one per line, each thread starting at its
-- own place in it and wrapping around.
--
--   wrk -t2 -c64 -d30s -s submit.lua http://127.0.0.1:8504 -- requests.txt
--
-- done() prints one machine line:
--   RESULT requests=.. per_second=.. non2xx=.. errors=.. p99_ms=..

local threads = {}
local requests = {}
local count = 0
local at = 0

function setup(thread)
  thread:set("index", #threads)
  table.insert(threads, thread)
end

function init(args)
  for line in io.lines(args[1]) do
    if #line > 0 then
      count = count + 1
      requests[count] = "GET " .. line .. " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
    end
  end
  at = (index * 7919) % count
end

function request()
  at = at % count + 1
  return requests[at]
end

function done(summary, latency, _)
  local e = summary.errors
  local seconds = summary.duration / 1e6
  io.write(string.format("RESULT requests=%d per_second=%.0f non2xx=%d errors=%d p99_ms=%.2f\n",
    summary.requests, summary.requests / seconds, e.status,
    e.connect + e.read + e.write + e.timeout, latency:percentile(99) / 1000))
end
