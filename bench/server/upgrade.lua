-- wrk script: attribute upgrades, spread over the accounts listed one per
-- line (uid=…&session=…&time=…) in the file given after "--". Counts the
-- upgrades that were paid, i.e. the writes the server committed.
accounts = {}
paid = 0
local n = 0
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  for line in io.lines(args[1]) do
    if #line > 0 then accounts[#accounts + 1] = line end
  end
end

function request()
  n = n + 1
  local account = accounts[(n % #accounts) + 1]
  local id = (math.floor(n / #accounts) % 5) + 1
  return wrk.format("GET", "/vekt/liantixiuling?" .. account .. "&id=" .. id)
end

function response(status, headers, body)
  if status == 200 and string.find(body, '"success":"success"', 1, true) then
    paid = paid + 1
  end
end

function done(summary, latency, requests)
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("paid") end
  local seconds = summary.duration / 1e6
  io.write(string.format("paid upgrades: %d in %.2f s\n", total, seconds))
  io.write(string.format("WRITES_PER_SECOND %.0f\n", total / seconds))
end
