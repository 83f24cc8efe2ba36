// A refresh of 10,000 snippets (50 pages) from the stand-in service on
// loopback, against a bare fetch of the same 50 pages with the same client,
// and the cost of one test decryption. Prints the ratio of medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "cache.h"
#include "stand_in_service.h"
#include "state.h"
#include "vault.h"

namespace {

using namespace quorvane;

// The token, salt and password set up the account, and the same password and salt derive the key
// the client decrypts with.
constexpr const char* TOKEN = "bench-token";
constexpr const char* SALT = "YmVuY2gtc2FsdC0xMjM0NQ==";
constexpr const char* PASSWORD = "bench password";
// With 50 pages this is 200 snippets per page.
constexpr int SNIPPETS = 10'000;

// Built once, with a service that holds all the snippets, a client state already signed in, and
// the page addresses of one full refresh.
struct Fixture {
    standin::StandInService service;
    std::unique_ptr<AppState> state;
    std::vector<std::string> page_urls;

    Fixture() {
        service.add_account(TOKEN, SALT, PASSWORD);
        for (int i = 0; i < SNIPPETS; ++i) {
            // Snippets of a few dozen to a few hundred characters, like real ones.
            const std::string content = "Snippet " + std::to_string(i) + ": " + std::string(40 + (i * 37) % 400, 'x');
            // Every third snippet gets a shortcut and the rest have none.
            service.add_snippet(TOKEN, {"Title " + std::to_string(i), content, {"tag", "other"},
                                        i % 3 == 0 ? std::optional<std::string>("s" + std::to_string(i))
                                                   : std::nullopt});
        }
        // The client is told to accept the service's own certificate authority, so HTTPS works
        // over loopback.
        state = new_app_state({.extra_ca_pem = service.ca_pem()});
        state->device_token.replace(std::string(TOKEN));
        state->vault_key.replace(derive_vault_key(PASSWORD, SALT).value());
        // One refresh tells the page addresses that the bare fetch replays.
        if (!refresh_snippets(*state, service.base_url())) std::abort();
        const std::string origin = "https://localhost:" + std::to_string(service.port());
        // Every request the service has logged so far becomes a replayed URL, so the count check
        // below relies on the refresh being the only traffic.
        for (const auto& request : service.requests()) page_urls.push_back(origin + request.target);
        if (page_urls.size() != 50) std::abort();
    }
};

// A function-local static builds the fixture on first use and shares it among all three
// benchmarks.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Refresh(benchmark::State& st) {
    auto& f = fixture();
    for (auto _ : st) {
        if (!refresh_snippets(*f.state, f.service.base_url())) st.SkipWithError("refresh failed");
    }
    // Reports how many records the last refresh left in the state.
    st.counters["snippets"] = static_cast<double>(f.state->snippets.copy().size());
}

void BM_BareFetch(benchmark::State& st) {
    auto& f = fixture();
    // Sends the same bearer token the refresh uses.
    const std::vector<HttpHeader> headers{{"Authorization", std::string("Bearer ") + TOKEN}};
    for (auto _ : st) {
        std::size_t bytes = 0;
        for (const auto& url : f.page_urls) {
            // The callback accepts every status, so any response body is counted.
            auto response = f.state->http_client->get(url, headers, [](int) { return true; });
            if (!response || !response->body) st.SkipWithError("fetch failed");
            bytes += response->body->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// Cycles through the records that the fixture's refresh left in the state, one decryption per
// iteration.
void BM_TestDecryption(benchmark::State& st) {
    auto& f = fixture();
    const auto list = f.state->snippets.copy();
    const VaultKey key = f.state->vault_key.copy().value();
    std::size_t i = 0;
    for (auto _ : st) {
        // The index wraps with modulo, so any iteration count stays within the list.
        const auto& record = list[i++ % list.size()];
        auto text = decrypt_snippet(key, record.cipher, record.iv);
        benchmark::DoNotOptimize(text);
    }
}

// Fifteen repetitions produce the median aggregates the reporter keeps.
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(15);
BENCHMARK(BM_BareFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(15);
// Not repeated, so it has no median and takes no part in the ratio.
BENCHMARK(BM_TestDecryption)->Unit(benchmark::kMicrosecond);

// Keeps the median of each repeated benchmark for the ratio.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Times are kept in their reported unit. Both repeated benchmarks use milliseconds, so
            // the ratio has no unit.
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto refresh = reporter.medians.find("BM_Refresh");
    const auto bare = reporter.medians.find("BM_BareFetch");
    // The ratio is printed only when both medians were reported, for example when a filter runs
    // both.
    if (refresh != reporter.medians.end() && bare != reporter.medians.end()) {
        std::printf("refresh / bare fetch, ratio of medians: %.3f (%.1f ms / %.1f ms)\n",
                    refresh->second / bare->second, refresh->second, bare->second);
    }
    benchmark::Shutdown();
    return 0;
}
