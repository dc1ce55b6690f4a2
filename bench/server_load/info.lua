-- User-information requests for one registered key (server_load.sh registers it).
package.path = package.path .. ";" .. os.getenv("LOAD_DIR") .. "/?.lua"
require("common")
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = base64('{"userkey":"load-test@example.com.g","platformid":1}')
function done(summary, latency, requests) summary_line(summary, latency) end
