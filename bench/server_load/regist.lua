-- Registrations, each with a key never used before.
package.path = package.path .. ";" .. os.getenv("LOAD_DIR") .. "/?.lua"
require("common")
local thread_counter = 0
function setup_thread(thread)
  thread_counter = thread_counter + 1
  thread:set("prefix", string.format("t%d-%d", thread_counter, os.time()))
end
local n = 0
function request()
  n = n + 1
  local body = base64(string.format('{"userkey":"%s-%d@example.com.g","platformid":1}', prefix, n))
  return wrk.format("POST", nil, {["Content-Type"] = "application/json"}, body)
end
function done(summary, latency, requests) summary_line(summary, latency) end
