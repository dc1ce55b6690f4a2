-- Shared by the load scripts: Base64 (the protocol's body encoding), the
-- check of each answer, and the summary line that server_load.sh reads.
-- An answer counts as a success only when it is a 200 whose Base64 body
-- decodes to a message with "status":"ok": the server answers a refusal such
-- as an unknown account with 200 and "status":"error".
local bit = require("bit")
local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

function base64(text)
  local out = {}
  for i = 1, #text, 3 do
    local a, b, c = text:byte(i, i + 2)
    local group = bit.bor(bit.lshift(a, 16), bit.lshift(b or 0, 8), c or 0)
    local function at(shift) local n = bit.band(bit.rshift(group, shift), 63) + 1; return alphabet:sub(n, n) end
    out[#out + 1] = at(18) .. at(12) .. (b and at(6) or "=") .. (c and at(0) or "=")
  end
  return table.concat(out)
end

local values = {}
for i = 1, #alphabet do values[alphabet:byte(i)] = i - 1 end

function unbase64(text)
  local out = {}
  for i = 1, #text - 3, 4 do
    local a, b, c, d = text:byte(i, i + 3)
    a, b, c, d = values[a], values[b], values[c], values[d]
    if a == nil or b == nil then return nil end
    local group = bit.bor(bit.lshift(a, 18), bit.lshift(b, 12), bit.lshift(c or 0, 6), d or 0)
    out[#out + 1] = string.char(bit.band(bit.rshift(group, 16), 255))
    if c then out[#out + 1] = string.char(bit.band(bit.rshift(group, 8), 255)) end
    if d then out[#out + 1] = string.char(bit.band(group, 255)) end
  end
  return table.concat(out)
end

-- Each wrk thread counts the answers that were not successes; done() adds them up.
local threads = {}
function setup(thread)
  threads[#threads + 1] = thread
  if setup_thread then setup_thread(thread) end
end

refused = 0
function response(status, headers, body)
  if status ~= 200 then return end  -- wrk counts these itself (non2xx)
  local message = unbase64(body or "")
  if not message or not message:find('"status":"ok"', 1, true) then refused = refused + 1 end
end

function summary_line(summary, latency)
  local refusals = 0
  for _, thread in ipairs(threads) do refusals = refusals + (thread:get("refused") or 0) end
  local errors = summary.errors.connect + summary.errors.read + summary.errors.write +
                 summary.errors.timeout + summary.errors.status + refusals
  local successes = summary.requests - errors
  io.write(string.format("RESULT requests=%d successes=%d seconds=%.2f rps=%.0f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f errors=%d non2xx=%d refused=%d timeouts=%d\n",
    summary.requests, successes, summary.duration / 1e6, successes / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000,
    errors, summary.errors.status, refusals, summary.errors.timeout))
end
