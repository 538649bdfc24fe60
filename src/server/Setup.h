#pragma once
#include <memory>

#include "server/AccountDatabase.h"
#include "server/Config.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/RequestHandler.h"
#include "server/StoragePool.h"
#include "server/VerifierPool.h"

namespace server {

// The parts' options as the settings give them.
StorageOptions StorageOptionsOf(const Config& config);
// `loops`: the event loops beside the pool (0: none to leave room for).
PoolOptions PoolOptionsOf(const Config& config, int loops = 0);
// The cores this process may run on (its affinity, as taskset or a
// container's CPU set gives it).
int UsableCores();
// The event loops to run: `threads`, at most one per usable core (0: one per core).
int LoopsOf(const Config& c);
// Address and port are left to the caller.
HttpOptions HttpOptionsOf(const Config& config, ServerCounters* counters);
std::unique_ptr<Limits> LimitsOf(const Config& config);
// `program` is the verifier to run when the settings name none.
VerifierOptions VerifierOptionsOf(const Config& config, const std::string& program);

// /metrics alone, for the address that metrics_listen names.
class MetricsEndpoint : public RequestHandler {
public:
    explicit MetricsEndpoint(Metrics& metrics) : metrics_(metrics) {}
    void Handle(const HttpRequest& request, Answer answer) override;
    HttpReply Refuse(int status, std::string_view code) override;

private:
    Metrics& metrics_;
};

}  // namespace server
