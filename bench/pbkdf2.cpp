// derive_vault_key against OpenSSL's PKCS5_PBKDF2_HMAC on the same inputs
// (200,000 iterations, 32 bytes). Prints the median of each and their ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base64.h"
#include "vault.h"

namespace {

// The same password and salt feed both implementations, so their keys must be equal.
constexpr std::string_view PASSWORD = "correct horse battery staple";
constexpr std::string_view SALT_B64 = "3q2+7wABAgMEBQYHCAkKCw==";  // 16 bytes
// An odd repetition count makes the median one measured run, not an average of two.
constexpr int REPETITIONS = 21;

// The Base64 salt is decoded to the raw bytes the OpenSSL call takes.
std::vector<std::uint8_t> salt_bytes() { return quorvane::base64_decode(SALT_B64).value(); }

// Uses SHA-256 and the library's iteration count, and the output length is the size of VaultKey.
quorvane::VaultKey openssl_key(const std::vector<std::uint8_t>& salt) {
    quorvane::VaultKey key{};
    PKCS5_PBKDF2_HMAC(PASSWORD.data(), static_cast<int>(PASSWORD.size()), salt.data(), static_cast<int>(salt.size()),
                      static_cast<int>(quorvane::PBKDF2_ITERATIONS), EVP_sha256(), static_cast<int>(key.size()),
                      key.data());
    return key;
}

// The salt is passed as Base64, so its decoding is part of each timed derivation here.
void BM_DeriveVaultKey(benchmark::State& state) {
    for (auto _ : state) {
        auto key = quorvane::derive_vault_key(PASSWORD, SALT_B64);
        benchmark::DoNotOptimize(key);
    }
}

void BM_OpenSslPbkdf2(benchmark::State& state) {
    // Decoding happens once, outside the loop, so only the derivation itself is timed.
    const auto salt = salt_bytes();
    for (auto _ : state) {
        auto key = openssl_key(salt);
        benchmark::DoNotOptimize(key);
    }
}

// One derivation per repetition, repeated 21 times, yields the median aggregate in real time.
BENCHMARK(BM_DeriveVaultKey)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(REPETITIONS)->UseRealTime();
BENCHMARK(BM_OpenSslPbkdf2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(REPETITIONS)->UseRealTime();

// Prints as usual and keeps the median real time of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians_ms;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
                // Converts the reported unit to milliseconds. A unit not listed here is taken as
                // seconds, giving 1e3.
                const double per_ms = run.time_unit == benchmark::kMillisecond ? 1.0
                                      : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                      : run.time_unit == benchmark::kNanosecond ? 1e-6
                                                                                 : 1e3;
                medians_ms[run.run_name.function_name] = run.GetAdjustedRealTime() * per_ms;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Timing starts only after both keys are shown to match, so the ratio compares equal work.
    if (quorvane::derive_vault_key(PASSWORD, SALT_B64).value() != openssl_key(salt_bytes())) {
        std::fprintf(stderr, "derive_vault_key and PKCS5_PBKDF2_HMAC disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ours = reporter.medians_ms.find("BM_DeriveVaultKey");
    const auto theirs = reporter.medians_ms.find("BM_OpenSslPbkdf2");
    const bool both = ours != reporter.medians_ms.end() && theirs != reporter.medians_ms.end();
    if (ours != reporter.medians_ms.end()) std::printf("median derive_vault_key: %.3f ms\n", ours->second);
    if (theirs != reporter.medians_ms.end()) std::printf("median PKCS5_PBKDF2_HMAC: %.3f ms\n", theirs->second);
    // A ratio above 1 means derive_vault_key is slower than OpenSSL.
    if (both) std::printf("ratio of medians: %.3f\n", ours->second / theirs->second);
    return 0;
}
